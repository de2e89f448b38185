// The leftover reader: the outputs that processes of ended scripts still hold are held for as
// long as the agent has descriptors to spare, however many there are; only where its
// descriptors run out, or no reader can be made, is one closed, and the trace names the script
// and why. Its own program: the reader is made once per process, and the tests change the
// process's descriptor limit.
#include "agent/runtime/ZEVLeftoverOutput.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "platform/services/TAV6.h"
#include "tests/support/RefusedCalls.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

bool within(int seconds, const std::function<bool()>& condition) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (condition())
            return true;
        usleep(10000);
    }
    return condition();
}

int linesOf(const std::string& path) {
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

// The process's soft descriptor limit set for the scope, given back at its end.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t wanted) {
        if (getrlimit(RLIMIT_NOFILE, &before) != 0)
            return;
        struct rlimit set = before;
        set.rlim_cur = wanted < before.rlim_max ? wanted : before.rlim_max;
        ok = setrlimit(RLIMIT_NOFILE, &set) == 0;
    }
    ~DescriptorLimit() {
        if (ok)
            setrlimit(RLIMIT_NOFILE, &before);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool set() const { return ok; }
    rlim_t limit() const {
        struct rlimit now {};
        getrlimit(RLIMIT_NOFILE, &now);
        return now.rlim_cur;
    }

private:
    struct rlimit before {};
    bool ok = false;
};

// A script in a folder of its own that starts a writer holding both its outputs and ends at once.
// The writer waits, without a cost, for the test's lock on the file "lock" to go, then writes to
// both outputs and appends a line to the file "written": a writer whose output was closed dies of
// SIGPIPE before it writes that line.
class LeavesAWriter {
public:
    LeavesAWriter() : dir(zevtest::makeTemporaryFolder("zev-leftovers-")) {
        if (dir.empty())
            return;
        lock = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || flock(lock, LOCK_EX) != 0)
            return;
        std::ofstream(dir + "/" + Script)
            << "#!/bin/sh\n"
               "( flock -s '" +
                   dir +
                   "/lock' true\n"
                   "  echo out; echo err >&2; sleep 0.01; echo out; echo err >&2\n"
                   "  echo written >> '" +
                   dir +
                   "/written' ) &\n"
                   "exit 0\n";
        ready = chmod((dir + "/" + Script).c_str(), 0700) == 0;
    }
    // Every writer writes and ends: the test leaves none behind.
    ~LeavesAWriter() {
        go();
        within(60, [] { return ZEVLeftoverOutput::held() == 0; });
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    LeavesAWriter(const LeavesAWriter&) = delete;
    LeavesAWriter& operator=(const LeavesAWriter&) = delete;

    bool made() const { return ready; }
    std::string path() const { return dir + "/" + Script; }
    // Runs the script to its end; 0, or start's answer.
    unsigned run() const {
        ZEVSystemCommand command(dir.c_str(), Script, std::vector<RWCString>{Script});
        const unsigned rc = command.start();
        if (rc == 0)
            command.finish();
        return rc;
    }
    // Runs the script without waiting for it, as a server's start is run; runWatched's answer.
    unsigned runWatched() const {
        return ZEVSystemCommand::runWatched(dir.c_str(), Script, std::vector<RWCString>{Script}, nullptr);
    }
    void go() {
        if (lock >= 0)
            close(lock);
        lock = -1;
    }
    int written() const { return linesOf(dir + "/written"); }

    static constexpr const char* Script = "leaves-a-writer.sh";
    const std::string dir;

private:
    int lock = -1;
    bool ready = false;
};

// 160 scripts run as a server's start is, each leaving a writer on both outputs as a start script
// leaves a server: every output is held, and every writer writes once all the scripts have
// ended, none ended by a closed pipe. The process has room for them under the limit it starts
// with here.
TEST(ZEVLeftoverOutput, TheOutputsOfManyScriptsAreAllHeldWhileDescriptorsLast) {
    DescriptorLimit limit(4096);
    ASSERT_GE(limit.limit(), 1024u) << "the test needs room for 320 outputs and a reserve";
    LeavesAWriter scripts;
    ASSERT_TRUE(scripts.made());
    constexpr int Scripts = 160;
    TAV6_Capture capture;
    for (int i = 0; i < Scripts; ++i)
        ASSERT_EQ(scripts.runWatched(), 0u) << "script " << i;
    EXPECT_TRUE(within(60, [] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_EQ(ZEVLeftoverOutput::held(), 2 * Scripts);
    EXPECT_EQ(capture.count("is closed"), 0u);
    scripts.go();
    EXPECT_TRUE(within(60, [&] { return scripts.written() == Scripts; })) << scripts.written() << " wrote";
    EXPECT_TRUE(within(60, [] { return ZEVLeftoverOutput::held() == 0; }));
}

// Under a low descriptor limit the outputs are held until the agent's free descriptors would fall
// under what it keeps for its own work: then each further one is closed, the trace naming the
// script and why, and the agent still runs every script it is asked to.
TEST(ZEVLeftoverOutput, OutputsAreClosedOnlyWhereTheAgentsDescriptorsRunOut) {
    LeavesAWriter scripts;
    ASSERT_TRUE(scripts.made());
    DescriptorLimit limit(128);
    ASSERT_TRUE(limit.set());
    ASSERT_EQ(limit.limit(), 128u);
    const int reserve = ZEVLeftoverOutput::reserve(128);
    EXPECT_EQ(reserve, ZEVLeftoverOutput::MinReserve);
    int open = 0;
    for (int fd = 0; fd < 128; ++fd)
        open += fcntl(fd, F_GETFD) >= 0;
    constexpr int Scripts = 60;
    ASSERT_GT(2 * Scripts, 128 - reserve - open) << "the scripts leave more outputs than the agent can spare";
    TAV6_Capture capture;
    for (int i = 0; i < Scripts; ++i)
        ASSERT_EQ(scripts.run(), 0u) << "script " << i;
    const int held = ZEVLeftoverOutput::held();
    const std::size_t closed = capture.count("The output of " + scripts.path() + " (process ");
    EXPECT_EQ(held + static_cast<int>(closed), 2 * Scripts);
    // Held up to the reserve, less the few a script's run holds beside them.
    EXPECT_GE(held, 128 - reserve - open - 8);
    EXPECT_LE(held, 128 - reserve - open);
    EXPECT_EQ(capture.count(
                  " is closed while processes it started may still write to it, which then end: the agent "
                  "has "),
              closed);
    EXPECT_EQ(capture.count("free descriptors of its limit of 128, fewer than the " +
                            std::to_string(reserve) + " it keeps for its own work"),
              closed);
}

// With no descriptor to wake its reader, or no thread for it, an output is closed at once: the
// trace names the script and says which of them the system refused and why, each time. Once the
// system gives them, the reader holds outputs as before.
TEST(ZEVLeftoverOutput, AnOutputNoReaderCanBeMadeForIsClosedAndTheTraceSaysWhy) {
    signal(SIGPIPE, SIG_IGN);
    const struct {
        const char* name;
        bool descriptors; // else the thread is refused
        std::string why;
    } cases[] = {
        {"no descriptor", true,
         std::string("no pipe could be made to wake its reader: ") + std::strerror(EMFILE)},
        {"no thread", false, std::string("no thread could be made to read it: ") + std::strerror(EAGAIN)},
    };
    for (const auto& c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(std::string(c.name) + (attempt ? ", again" : ""));
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            TAV6_Capture capture;
            {
                std::unique_ptr<zevtest::NoDescriptors> noDescriptors;
                std::unique_ptr<zevtest::RefusedThreads> noThreads;
                if (c.descriptors) {
                    noDescriptors = std::make_unique<zevtest::NoDescriptors>();
                    ASSERT_TRUE(noDescriptors->refusing());
                } else {
                    noThreads = std::make_unique<zevtest::RefusedThreads>();
                }
                ZEVLeftoverOutput::take(ends[0], "/opt/cell/bin/startServer.sh", 4242);
            }
            EXPECT_EQ(
                capture.count(
                    "The output of /opt/cell/bin/startServer.sh (process 4242) is closed while processes "
                    "it started may still write to it, which then end: " +
                    c.why),
                1u);
            EXPECT_EQ(ZEVLeftoverOutput::held(), 0);
            EXPECT_EQ(write(ends[1], "x", 1), -1) << "the output is closed";
            EXPECT_EQ(errno, EPIPE);
            close(ends[1]);
        }
    }
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ZEVLeftoverOutput::take(ends[0], "/opt/cell/bin/startServer.sh", 4243);
    EXPECT_EQ(ZEVLeftoverOutput::held(), 1);
    EXPECT_EQ(write(ends[1], "x", 1), 1);
    close(ends[1]);
    EXPECT_TRUE(within(60, [] { return ZEVLeftoverOutput::held() == 0; }));
}

} // namespace
