// Pipes and child processes, with a real child program built beside the tests.
#include "agent/runtime/ZEVPipe.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* childDirectory() { return ZEV_UTILS_CHILD_DIR; }
const char* childProgram() { return ZEV_UTILS_CHILD_NAME; }

// The first line of a file a child writes whole (by rename), waiting up to 10 s for it.
std::string awaitLine(const std::string& path) {
    std::string text;
    for (int i = 0; i < 1000 && text.empty(); ++i) {
        if (FILE* in = std::fopen(path.c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, in)) text = line;
            std::fclose(in);
        }
        if (text.empty()) usleep(10000);
    }
    return text;
}

// What a watcher of runWatched was told, in words ("it ended with exit status 0").
class TellingWatcher {
public:
    ZEVSystemCommand::Watcher watch() {
        return [this](int waitStatus) {
            std::lock_guard<std::mutex> hold(mutex);
            words.emplace_back(ZEVSystemCommand::describeEnd("it", waitStatus).data());
        };
    }
    std::vector<std::string> told() {
        std::lock_guard<std::mutex> hold(mutex);
        return words;
    }

private:
    std::mutex mutex;
    std::vector<std::string> words;
};

// Waits until every watched child has been reaped and its watcher told (bounded, so that a
// fault fails instead of hanging).
bool watchedReaped() {
    for (int i = 0; i < 3000 && ZEVSystemCommand::watchedRunning() > 0; ++i) usleep(10000);
    return ZEVSystemCommand::watchedRunning() == 0;
}

std::vector<std::string> split(const char* arguments) {
    std::vector<std::string> out;
    for (const RWCString& a : ZEVSystemCommand::splitArguments(arguments))
        out.emplace_back(a.data(), a.length());
    return out;
}

TEST(ZEVSystemCommand, ArgumentSplittingTable) {
    std::string many;
    for (int i = 1; i <= 25; ++i)
        many += (i > 1 ? " t" : "t") + std::to_string(i);
    std::vector<std::string> manyExpected;
    for (int i = 1; i <= 18; ++i)
        manyExpected.push_back("t" + std::to_string(i));
    manyExpected.push_back("t19 t20 t21 t22 t23 t24 t25");

    const struct {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"prog one two", {"prog", "one", "two"}},
        {"prog  two", {"prog", " two"}},
        {"prog one  two three", {"prog", "one", " two three"}},
        {" leading blank", {" leading blank"}},
        {"", {""}},
        {"prog ", {"prog", ""}},
        {"prog\ttab", {"prog\ttab"}},
        {many, manyExpected},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text.c_str()), c.expected) << "'" << c.text << "'";
}

TEST(ZEVSystemCommand, ProgramNamesAreSimpleNames) {
    for (const char* good : {"startServer.sh", "wscp.sh", "a", "name with blank"})
        EXPECT_EQ(ZEVSystemCommand::isValidProgramName(good), 1) << good;
    for (const char* bad : {"", ".", "..", "../bin/sh", "-rf", "a/b", "bad\nname", "tab\tname"})
        EXPECT_EQ(ZEVSystemCommand::isValidProgramName(bad), 0) << bad;
    ZEVSystemCommand refused(childDirectory(), "../zev_utils_child", "x");
    EXPECT_EQ(refused.start(), 43u);
    EXPECT_EQ(refused.stop(), 0u);
}

TEST(ZEVSystemCommand, CapturesOutputErrorAndArguments) {
    std::string arguments = std::string("zevchild echo a b  c d");
    ZEVSystemCommand command(childDirectory(), childProgram(), arguments.c_str());
    ASSERT_EQ(command.start(), 0u);
    EXPECT_GT(command.getProcessId(), 0);
    RWCString out("kept:");
    RWCString err;
    EXPECT_EQ(command.getOutput(&out), 0u);
    EXPECT_EQ(command.getError(&err), 0u);
    EXPECT_EQ(command.stop(), 0u);
    EXPECT_EQ(command.getExitStatus(), 0);
    EXPECT_EQ(command.getProcessId(), 0);
    EXPECT_EQ(std::string(out.data()), "kept:0:[zevchild]\n1:[echo]\n2:[a]\n3:[b]\n4:[ c d]\n");
    EXPECT_EQ(std::string(err.data()), "to stderr\n");

    RWCString more;
    EXPECT_EQ(command.getOutput(&more), 0u);  // everything was handed out already
    EXPECT_TRUE(more.isNull());
}

TEST(ZEVSystemCommand, AGivenVectorKeepsEachArgumentWhole) {
    ZEVSystemCommand command(childDirectory(), childProgram(),
                             std::vector<RWCString>{"zevchild", "echo", "a b;touch x", "", "-n"});
    ASSERT_EQ(command.start(), 0u);
    RWCString out;
    command.getOutput(&out);
    command.stop();
    EXPECT_EQ(std::string(out.data()), "0:[zevchild]\n1:[echo]\n2:[a b;touch x]\n3:[]\n4:[-n]\n");
}

TEST(ZEVSystemCommand, RunsInItsDirectory) {
    ZEVSystemCommand command(childDirectory(), childProgram(), "zevchild pwd");
    ASSERT_EQ(command.start(), 0u);
    RWCString out;
    command.getOutput(&out);
    command.stop();
    char expected[PATH_MAX];
    ASSERT_NE(realpath(childDirectory(), expected), nullptr);
    EXPECT_EQ(std::string(out.data()), expected);
}

TEST(ZEVSystemCommand, AFolderRelativeToTheAgentsRuns) {
    // Named from the working directory the agent had when it made the command; the child
    // changes into the folder before it runs the program, waited for or watched.
    char expected[PATH_MAX], before[PATH_MAX];
    ASSERT_NE(realpath(childDirectory(), expected), nullptr);
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    std::string full = expected;
    std::string parent = full.substr(0, full.rfind('/')), leaf = full.substr(full.rfind('/') + 1);
    ASSERT_EQ(chdir(parent.c_str()), 0);
    ZEVSystemCommand command(leaf.c_str(), childProgram(), "zevchild pwd");
    TellingWatcher watcher;
    const unsigned watched = ZEVSystemCommand::runWatched(leaf.c_str(), childProgram(),
                                                          std::vector<RWCString>{"zevchild", "echo"}, watcher.watch());
    ASSERT_EQ(chdir(before), 0);
    ASSERT_EQ(command.start(), 0u);
    RWCString out;
    command.getOutput(&out);
    command.stop();
    EXPECT_EQ(std::string(out.data()), expected);
    EXPECT_EQ(command.getExitStatus(), 0);
    EXPECT_EQ(watched, 0u);
    EXPECT_TRUE(watchedReaped());
    EXPECT_EQ(watcher.told(), std::vector<std::string>{"it ended with exit status 0"});
}

TEST(ZEVSystemCommand, BothStreamsDrainTogether) {
    // 1 MiB on standard error first would block a child whose reader waits on standard
    // output alone.
    ZEVSystemCommand command(childDirectory(), childProgram(), "zevchild flood");
    ASSERT_EQ(command.start(), 0u);
    RWCString out, err;
    EXPECT_EQ(command.getOutput(&out), 0u);
    EXPECT_EQ(command.getError(&err), 0u);
    command.stop();
    EXPECT_EQ(out.length(), 1024u * 1024u);
    EXPECT_EQ(err.length(), 1024u * 1024u);
    EXPECT_EQ(command.getExitStatus(), 3);
}

TEST(ZEVSystemCommand, StopWithoutReadingDoesNotHang) {
    ZEVSystemCommand command(childDirectory(), childProgram(), "zevchild flood");
    ASSERT_EQ(command.start(), 0u);
    EXPECT_EQ(command.stop(), 0u);
    EXPECT_EQ(command.getExitStatus(), 3);
    RWCString err;
    command.getError(&err);
    EXPECT_EQ(err.length(), 1024u * 1024u);
}

TEST(ZEVSystemCommand, ExecFailureShowsInErrorAndStatus) {
    ZEVSystemCommand command(childDirectory(), "no-such-program", "no-such-program arg");
    ASSERT_EQ(command.start(), 0u);
    RWCString out, err;
    command.getOutput(&out);
    command.getError(&err);
    command.stop();
    EXPECT_TRUE(out.isNull());
    EXPECT_NE(std::string(err.data()).find("execv failed, errno=2"), std::string::npos) << err.data();
    EXPECT_EQ(command.getExitStatus(), 127);
}

TEST(ZEVSystemCommand, SecondStartAndNeverStarted) {
    ZEVSystemCommand idle(childDirectory(), childProgram(), "zevchild echo");
    EXPECT_EQ(idle.stop(), 0u);
    RWCString out;
    EXPECT_EQ(idle.getOutput(&out), 0u);  // no child: nothing comes, nothing waits
    EXPECT_TRUE(out.isNull());

    ZEVSystemCommand once(childDirectory(), childProgram(), "zevchild echo");
    ASSERT_EQ(once.start(), 0u);
    EXPECT_EQ(once.start(), 43u);
}

// A watched child runs on after runWatched has answered; once it has ended, the thread that
// reaped it tells the watcher its wait status, once, whatever it wrote meanwhile and however it
// ended.
TEST(ZEVSystemCommand, AWatchedChildIsReapedAndItsWatcherToldHowItEnded) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-watched-");
    ASSERT_FALSE(dir.empty());
    const std::string go = dir + "/go";
    const struct {
        const char* name;
        const char* directory;
        const char* program;
        std::vector<RWCString> arguments;
        const char* told;
    } cases[] = {
        {"ends well", "/bin", "sh", {"sh", "-c", ("while [ ! -e " + go + " ]; do sleep 0.02; done").c_str()},
         "it ended with exit status 0"},
        {"fails", "/bin", "sh", {"sh", "-c", "echo started; echo 'cannot go on' >&2; exit 3"},
         "it ended with exit status 3"},
        {"ended by a signal", "/bin", "sh", {"sh", "-c", "kill -KILL $$"}, "it was ended by signal 9"},
        {"a program that cannot run", "/nonexistent-dir-of-zev-tests", "prog", {"prog"},
         "it ended with exit status 127"},
    };
    ASSERT_TRUE(watchedReaped());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TellingWatcher watcher;
        ASSERT_EQ(ZEVSystemCommand::runWatched(c.directory, c.program, c.arguments, watcher.watch()), 0u);
        if (std::string(c.name) == "ends well") {
            // Still running: nothing is told until it ends.
            EXPECT_EQ(ZEVSystemCommand::watchedRunning(), 1);
            EXPECT_TRUE(watcher.told().empty());
            FILE* created = std::fopen(go.c_str(), "w");
            ASSERT_NE(created, nullptr);
            std::fclose(created);
        }
        EXPECT_TRUE(watchedReaped());
        EXPECT_EQ(watcher.told(), std::vector<std::string>{c.told});
    }
    std::system(("rm -rf " + dir).c_str());
}

TEST(ZEVSystemCommand, HowAChildEndedInTheOperatorsWords) {
    const struct {
        int waitStatus;
        const char* words;
    } cases[] = {
        {W_EXITCODE(0, 0), "the start script ended with exit status 0"},
        {W_EXITCODE(1, 0), "the start script ended with exit status 1"},
        // An exit status that a shell would give a child it saw ended by SIGTERM is still one.
        {W_EXITCODE(143, 0), "the start script ended with exit status 143"},
        {SIGTERM, "the start script was ended by signal 15"},
        {SIGSEGV | WCOREFLAG, "the start script was ended by signal 11"},
        {-1, "the start script ended in a way that is not known"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ZEVSystemCommand::describeEnd("the start script", c.waitStatus).data()), c.words)
            << c.waitStatus;
}

// The agent's threads block the stop signals; a program started either way, waited for or
// watched, begins with none blocked, as any program does.
TEST(ZEVSystemCommand, BothStartsHandTheProgramNoBlockedSignal) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-mask-");
    ASSERT_FALSE(dir.empty());
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &before), 0);
    const struct {
        const char* name;
        bool detached;
    } cases[] = {{"start", false}, {"runWatched", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string seen = dir + "/" + c.name;
        // The shell's own status line, read by a builtin so no other program stands between.
        const std::string script = "while read -r key value; do [ \"$key\" = SigBlk: ] && echo $value; done "
                                   "< /proc/self/status > " + seen + ".part; mv " + seen + ".part " + seen;
        ZEVSystemCommand command("/bin", "sh", std::vector<RWCString>{"sh", "-c", script.c_str()});
        if (c.detached) {
            EXPECT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", std::vector<RWCString>{"sh", "-c", script.c_str()},
                                                   nullptr),
                      0u);
        } else {
            ASSERT_EQ(command.start(), 0u);
            EXPECT_EQ(command.stop(), 0u);
            EXPECT_EQ(command.getExitStatus(), 0);
        }
        EXPECT_EQ(awaitLine(seen), "0000000000000000\n");
        EXPECT_TRUE(watchedReaped());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::system(("rm -rf " + dir).c_str());
}

TEST(ZEVSystemCommand, AWatchedProgramNameThatIsRefusedStartsNothingAndTellsNothing) {
    ASSERT_TRUE(watchedReaped());
    TellingWatcher watcher;
    EXPECT_EQ(ZEVSystemCommand::runWatched("/bin", "../sh", std::vector<RWCString>{"sh"}, watcher.watch()), 43u);
    EXPECT_EQ(ZEVSystemCommand::watchedRunning(), 0);
    EXPECT_TRUE(watcher.told().empty());
}

TEST(ZEVPipe, ReadWriteAndClose) {
    ZEVPipe pipe;
    ASSERT_GT(pipe.getReadEnd(), 2);
    ASSERT_GT(pipe.getWriteEnd(), 2);
    RWCString message("hello\0world", 11);
    EXPECT_EQ(pipe.Write(&message), 0u);
    EXPECT_EQ(pipe.closeWriteEnd(), 0u);
    EXPECT_EQ(pipe.getWriteEnd(), 0);
    RWCString text("before:");
    EXPECT_EQ(pipe.Read(&text), 0u);
    EXPECT_EQ(std::string(text.data(), text.length()), std::string("before:hello\0world", 18));
    int end = pipe.getReadEnd();
    EXPECT_EQ(pipe.destroy(&end), 0u);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(pipe.destroy(&end), 0u);  // a closed end is left alone

    ZEVPipe empty;
    empty.closeWriteEnd();
    RWCString unchanged("same");
    EXPECT_EQ(empty.Read(&unchanged), 0u);
    EXPECT_EQ(std::string(unchanged.data()), "same");
    EXPECT_EQ(empty.closeReadEnd(), 0u);
    EXPECT_EQ(empty.closeReadEnd(), 0u);
}

TEST(ZEVPipe, WriteWithoutReaderReportsBrokenPipe) {
    ZEVPipe pipe;
    pipe.closeReadEnd();
    RWCString message("nobody listens");
    EXPECT_EQ(pipe.Write(&message), 44u);  // and the process lives on
    EXPECT_EQ(pipe.Write(&message), 44u);
}

}  // namespace

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "platform/services/TAV6.h"

namespace {

// Failures reach the operator as numbered messages through the environment's log.
TEST(ZEVUtilsMessages, OpenAndSystemCallFailuresAreLogged) {
    ZEVAgentEnvironment environment;
    TAV6_Capture capture;
    {
        ZEVReturnCode rc;
        ZEVPropertiesFile missing("/nonexistent-dir-of-zev-tests", "login.props", rc,
                                  ZEVFile::OpenOutput);
        EXPECT_EQ(static_cast<unsigned>(rc), 79u);
        ZEVSystemCommand refused(childDirectory(), "-x", "x");
        EXPECT_EQ(refused.start(), 43u);
    }
    EXPECT_EQ(capture.count("ZEV0083E The properties file login.props could not be opened."), 1u);
    EXPECT_EQ(capture.count("ZEV0030E Operation failed: execv: errno=22"), 1u);
}

}  // namespace
