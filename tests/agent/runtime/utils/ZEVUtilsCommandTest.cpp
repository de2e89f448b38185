// Pipes and child processes, with a real child program built beside the tests.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVLeftoverOutput.h"
#include "agent/runtime/ZEVPipe.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "platform/services/TAV6.h"
#include "tests/support/RefusedCalls.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToldScriptEnds.h"

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <thread>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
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

using zevtest::ToldScriptEnds;

// Waits until every watched child has been reaped and its watcher told (bounded, so that a
// fault fails instead of hanging).
bool watchedReaped() {
    for (int i = 0; i < 3000 && !ZEVSystemCommand::watched().empty(); ++i) usleep(10000);
    return ZEVSystemCommand::watched().empty();
}

// Waits for a condition for at most `seconds`: far less than the children of a case live, so a
// condition met within it was met before they ended, on any machine.
bool within(int seconds, const std::function<bool()>& condition) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (condition()) return true;
        usleep(10000);
    }
    return condition();
}

// The process id a child wrote into a file, 0 until it has.
pid_t writtenProcess(const std::string& path) {
    const std::string line = awaitLine(path);
    return line.empty() ? 0 : static_cast<pid_t>(std::atoi(line.c_str()));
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
    EXPECT_EQ(command.finish(), 0);
    EXPECT_EQ(command.getProcessId(), 0);
    EXPECT_EQ(std::string(out.data()), "kept:0:[zevchild]\n1:[echo]\n2:[a]\n3:[b]\n4:[ c d]\n");
    EXPECT_EQ(std::string(err.data()), "to stderr\n");
    EXPECT_EQ(std::string(command.lastWords().data()), "to stderr");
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
    ToldScriptEnds watcher;
    const unsigned watched = ZEVSystemCommand::runWatched(leaf.c_str(), childProgram(),
                                                          std::vector<RWCString>{"zevchild", "echo"}, watcher.watcher());
    ASSERT_EQ(chdir(before), 0);
    ASSERT_EQ(command.start(), 0u);
    RWCString out;
    command.getOutput(&out);
    EXPECT_EQ(command.finish(), 0);
    EXPECT_EQ(std::string(out.data()), expected);
    EXPECT_EQ(watched, 0u);
    EXPECT_TRUE(watchedReaped());
    EXPECT_EQ(watcher.told(), std::vector<std::string>{"it ended with exit status 0"});
}

// 1 MiB on standard error first would block a child whose reader waits on standard output
// alone; of each stream only its last bytes are kept, read or not.
TEST(ZEVSystemCommand, BothStreamsDrainTogetherAndOnlyTheirEndsAreKept) {
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "read" : "stopped without reading");
        ZEVSystemCommand command(childDirectory(), childProgram(), "zevchild flood");
        ASSERT_EQ(command.start(), 0u);
        RWCString out, err;
        if (read) {
            EXPECT_EQ(command.getOutput(&out), 0u);
            EXPECT_EQ(command.getError(&err), 0u);
        }
        EXPECT_EQ(command.stop(), 0u);
        EXPECT_EQ(WEXITSTATUS(command.finish()), 3);
        out = RWCString();
        err = RWCString();
        command.getOutput(&out);
        command.getError(&err);
        EXPECT_EQ(std::string(out.data(), out.length()), std::string(ZEVSystemCommand::KeptBytes, 'o'));
        EXPECT_EQ(std::string(err.data(), err.length()), std::string(ZEVSystemCommand::KeptBytes, 'e'));
    }
}

// A program that cannot be run is refused before anything runs, the cause told in the
// operator's words; so is one the system refuses to execute after the checks (a script whose
// interpreter is missing).
TEST(ZEVSystemCommand, AProgramThatCannotBeRunIsRefusedWithItsCause) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-unrunnable-");
    ASSERT_FALSE(dir.empty());
    const auto write = [&](const char* name, const char* text, mode_t mode) {
        const std::string path = dir + "/" + name;
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    write("not-executable.sh", "#!/bin/sh\nexit 0\n", 0600);
    write("no-interpreter.sh", "#!/nonexistent-zev-interpreter\nexit 0\n", 0700);
    ASSERT_EQ(mkdir((dir + "/a-folder").c_str(), 0700), 0);
    const struct {
        const char* program;
        const char* cause;  // after the program's path
    } cases[] = {
        {"no-such-program", " could not be run: No such file or directory"},
        {"not-executable.sh", " could not be run: Permission denied"},
        {"a-folder", " could not be run: it is not a regular file"},
        {"no-interpreter.sh", " could not be run: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        for (bool watched : {false, true}) {
            ZEVCommandCause::take();
            ToldScriptEnds watcher;
            if (watched) {
                EXPECT_EQ(ZEVSystemCommand::runWatched(dir.c_str(), c.program, {c.program}, watcher.watcher()), 43u);
            } else {
                ZEVSystemCommand command(dir.c_str(), c.program, std::vector<RWCString>{c.program});
                EXPECT_EQ(command.start(), 43u);
                EXPECT_EQ(command.finish(), -1);
            }
            EXPECT_EQ(ZEVCommandCause::take(), dir + "/" + c.program + c.cause);
            EXPECT_TRUE(watchedReaped());
            EXPECT_TRUE(watcher.told().empty());
        }
    }
    std::system(("rm -rf " + dir).c_str());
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
// reaped it tells the watcher its wait status and its last words, once, whatever it wrote
// meanwhile and however it ended.
TEST(ZEVSystemCommand, AWatchedChildIsReapedAndItsWatcherToldHowItEnded) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-watched-");
    ASSERT_FALSE(dir.empty());
    const std::string go = dir + "/go";
    const struct {
        const char* name;
        std::vector<RWCString> arguments;
        const char* told;
        const char* said;
    } cases[] = {
        {"ends well", {"sh", "-c", ("while [ ! -e " + go + " ]; do sleep 0.02; done").c_str()},
         "it ended with exit status 0", ""},
        {"fails", {"sh", "-c", "echo started; echo 'cannot go on' >&2; echo >&2; exit 3"},
         "it ended with exit status 3", "cannot go on"},
        {"says it on its output", {"sh", "-c", "echo 'Server server1 is already running'; exit 1"},
         "it ended with exit status 1", "Server server1 is already running"},
        {"ended by a signal", {"sh", "-c", "kill -KILL $$"}, "it was ended by signal 9", ""},
    };
    ASSERT_TRUE(watchedReaped());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToldScriptEnds watcher;
        ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", c.arguments, watcher.watcher()), 0u);
        if (std::string(c.name) == "ends well") {
            // Still running: nothing is told until it ends.
            EXPECT_EQ(ZEVSystemCommand::watched().size(), 1u);
            EXPECT_TRUE(watcher.told().empty());
            FILE* created = std::fopen(go.c_str(), "w");
            ASSERT_NE(created, nullptr);
            std::fclose(created);
        }
        EXPECT_TRUE(watchedReaped());
        EXPECT_EQ(watcher.told(), std::vector<std::string>{c.told});
        EXPECT_EQ(watcher.said(), std::vector<std::string>{c.said});
    }
    std::system(("rm -rf " + dir).c_str());
}

// What a script last said, for message 72: the last line of its standard error that holds more
// than blanks, else its standard output's, on one line and bounded: a longer line keeps its start
// and its end, cut between characters.
TEST(ZEVSystemCommand, TheLastWordsAreOneBoundedLine) {
    const std::string longLine(150, 'x');
    std::string twoByteLine;
    for (int i = 0; i < 150; ++i)
        twoByteLine += "\xC3\xA9";
    std::string twoByteWords;
    for (int i = 0; i < 49; ++i)
        twoByteWords += "\xC3\xA9";
    twoByteWords += "..." + twoByteWords;
    static_assert(ZEVSystemCommand::KeptBytes == 4096,
                  "the line below is longer than what is kept by an odd count");
    std::string keptLine;
    for (int i = 0; i < 2100; ++i)
        keptLine += "\xC3\xA9";
    const std::string keptWords = twoByteWords.substr(0, twoByteWords.size() - 2) + "y";
    const struct {
        const char* name;
        std::string script;
        std::string said;
    } cases[] = {
        {"standard error first", "echo out; echo 'first' >&2; printf 'last  \\r\\n\\n  \\n' >&2", "last"},
        {"else standard output", "echo 'one'; printf 'two\\tparts\\n'", "two parts"},
        {"nothing", "exit 1", ""},
        {"a line without its end", "printf 'no newline' >&2", "no newline"},
        {"too long", "echo " + longLine + "-" + longLine + " >&2",
         std::string(99, 'x') + "..." + std::string(98, 'x')},
        {"too long in two-byte characters", "printf '" + twoByteLine + "' >&2", twoByteWords},
        // Only the last KeptBytes of a stream are kept: what is kept of this line begins inside a
        // character, which is left out.
        {"longer than what is kept", "printf 'x" + keptLine + "y' >&2", keptWords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZEVSystemCommand command("/bin", "sh", std::vector<RWCString>{"sh", "-c", c.script.c_str()});
        ASSERT_EQ(command.start(), 0u);
        command.finish();
        EXPECT_EQ(std::string(command.lastWords().data()), c.said);
    }
}

// A poll the system fails (short of memory) while a command waits for its child is tried again
// after a pause, not at once for as long as the failure lasts; the child's end is still seen.
TEST(ZEVSystemCommand, AFailedPollIsTriedAgainAfterAPause) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-poll-");
    ASSERT_FALSE(dir.empty());
    const std::string go = dir + "/go";
    ZEVSystemCommand command(
        "/bin", "sh",
        std::vector<RWCString>{"sh", "-c", ("while [ ! -e " + go + " ]; do sleep 0.01; done").c_str()});
    ASSERT_EQ(command.start(), 0u);
    {
        zevtest::RefusedCalls refused(zevtest::RefusedCalls::Poll, ENOMEM);
        const auto began = std::chrono::steady_clock::now();
        std::thread waiter([&command] { command.stop(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int polls = refused.refused();
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                .count();
        // One poll each 100 ms at most, and one at once (the leftover reader's among them).
        EXPECT_LE(polls, spent / 100 + 2) << polls << " polls in " << spent << " ms";
        EXPECT_GE(polls, 1);
        if (FILE* created = std::fopen(go.c_str(), "w"))
            std::fclose(created);
        waiter.join();
    }
    EXPECT_EQ(command.finish(), 0);
    std::system(("rm -rf " + dir).c_str());
}

// A script that leaves a child holding its output ends when it ends: told at once, watched or
// waited for, while the child runs on far longer than the test waits. The child is neither
// blocked nor ended by the agent: what it still writes is read and dropped, and only the end of
// what the script wrote is kept.
TEST(ZEVSystemCommand, AScriptsEndIsToldWhateverItLeavesHoldingItsOutput) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-leftover-");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(watchedReaped());
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "waited for");
        const std::string pidFile = dir + "/child" + (watched ? "-watched" : "-waited");
        const std::string script = "sleep 300 & echo $! > " + pidFile + "; echo 'cannot start' >&2; exit 1";
        const std::vector<RWCString> arguments{"sh", "-c", script.c_str()};
        std::vector<std::string> told;
        if (watched) {
            ToldScriptEnds watcher;
            ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", arguments, watcher.watcher()), 0u);
            EXPECT_TRUE(within(60, [&] { return !watcher.told().empty(); }));
            told = watcher.told();
            if (!told.empty()) {
                EXPECT_EQ(watcher.said(), std::vector<std::string>{"cannot start"});
            }
        } else {
            auto command = std::make_shared<ZEVSystemCommand>("/bin", "sh", arguments);
            ASSERT_EQ(command->start(), 0u);
            auto ended = std::async(std::launch::async, [command] { return command->finish(); });
            if (ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
                told.emplace_back(ZEVSystemCommand::describeEnd("it", ended.get()).data());
            } else {
                kill(writtenProcess(pidFile), SIGKILL);  // lets the command end
            }
        }
        EXPECT_EQ(told, std::vector<std::string>{"it ended with exit status 1"});
        const pid_t child = writtenProcess(pidFile);
        ASSERT_GT(child, 0);
        EXPECT_EQ(kill(child, 0), 0) << "the child ran on";
        EXPECT_GE(ZEVLeftoverOutput::held(), 1);
        kill(child, SIGKILL);
    }
    EXPECT_TRUE(within(60, [] { return ZEVLeftoverOutput::held() == 0; }));

    // 24 MiB written after the script has ended: the writer finishes, neither blocked on a full
    // pipe nor ended by a closed one, and the command keeps only the script's own last bytes.
    const std::string done = dir + "/done";
    const std::string script = "(head -c 25165824 /dev/zero && echo ok > " + done + ") & echo the end; exit 0";
    ZEVSystemCommand command("/bin", "sh", std::vector<RWCString>{"sh", "-c", script.c_str()});
    ASSERT_EQ(command.start(), 0u);
    EXPECT_EQ(command.finish(), 0);
    RWCString out;
    command.getOutput(&out);
    EXPECT_LE(out.length(), ZEVSystemCommand::KeptBytes);
    EXPECT_EQ(awaitLine(done), "ok\n");
    EXPECT_TRUE(within(60, [] { return ZEVLeftoverOutput::held() == 0; }));
    std::system(("rm -rf " + dir).c_str());
}

// Each program runs in a session of its own, waited for or watched: a signal to the agent's
// process group or the hang-up of its terminal never reaches it.
TEST(ZEVSystemCommand, EachProgramRunsInASessionOfItsOwn) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-session-");
    ASSERT_FALSE(dir.empty());
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "waited for");
        const std::string seen = dir + (watched ? "/watched" : "/waited");
        // Fields 1 and 6 of the shell's own stat line: its process id and its session.
        const std::string script = "set -- $(cat /proc/$$/stat); echo \"$1 $6\" > " + seen + ".part; mv " + seen +
                                   ".part " + seen;
        const std::vector<RWCString> arguments{"sh", "-c", script.c_str()};
        if (watched) {
            ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", arguments, nullptr), 0u);
        } else {
            ZEVSystemCommand command("/bin", "sh", arguments);
            ASSERT_EQ(command.start(), 0u);
            EXPECT_EQ(command.finish(), 0);
        }
        const std::string line = awaitLine(seen);
        int process = 0, session = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &process, &session), 2) << line;
        EXPECT_EQ(session, process) << "it leads a session";
        EXPECT_NE(session, static_cast<int>(getsid(0)));
        EXPECT_TRUE(watchedReaped());
    }
    std::system(("rm -rf " + dir).c_str());
}

// A program holds its standard input, output and error and no other descriptor of the agent's,
// waited for or watched: neither one opened without close-on-exec (as the hosted JVM opens its
// own), a listening or a connected socket, nor the ends of an earlier program's pipes.
TEST(ZEVSystemCommand, AProgramHoldsOnlyItsStandardStreams) {
    int plain[2];
    ASSERT_EQ(pipe(plain), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound to an abstract name of the system's choosing.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(sa_family_t)), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    int connected[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, connected), 0);
    // An earlier program still running: its command holds the read ends of its pipes.
    ZEVSystemCommand earlier("/bin", "sleep", std::vector<RWCString>{"sleep", "30"});
    ASSERT_EQ(earlier.start(), 0u);
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "waited for");
        const std::vector<RWCString> arguments{childProgram(), "held"};
        if (watched) {
            ToldScriptEnds watcher;
            ASSERT_EQ(ZEVSystemCommand::runWatched(childDirectory(), childProgram(), arguments, watcher.watcher()), 0u);
            EXPECT_TRUE(watchedReaped());
            EXPECT_EQ(watcher.said(), std::vector<std::string>{"held:"});
        } else {
            ZEVSystemCommand command(childDirectory(), childProgram(), arguments);
            ASSERT_EQ(command.start(), 0u);
            EXPECT_EQ(command.finish(), 0);
            RWCString out;
            command.getOutput(&out);
            EXPECT_EQ(std::string(out.data()), "held:\n");
        }
    }
    kill(earlier.getProcessId(), SIGKILL);
    earlier.finish();
    for (int fd : {plain[0], plain[1], listening, connected[0], connected[1]}) close(fd);
}

// Nothing is started that cannot be watched or has no pipe: a thread, a fork or descriptors the
// system refuses answer 43 with the cause, start no child and leave nothing to reap; once the
// system gives them again, programs run as before.
TEST(ZEVSystemCommand, AThreadAForkOrDescriptorsRefusedStartNothing) {
    ASSERT_TRUE(watchedReaped());
    const struct {
        const char* name;
        int refused;  // a RefusedCalls::Call, or -1 for descriptors
        const char* cause;  // after "/bin/sh could not "
        const char* logged;
    } cases[] = {
        {"thread", zevtest::RefusedCalls::ThreadCreate, "be watched: no thread could be made for it: ",
         "ZEV0030E Operation failed: pthread_create: errno=11"},
        {"fork", zevtest::RefusedCalls::Fork, "be started: Resource temporarily unavailable",
         "ZEV0030E Operation failed: fork: errno=11"},
        {"descriptors", -1, "be started: no pipe could be made for its output", "ZEV0030E Operation failed: pipe: errno=24"},
    };
    ZEVAgentEnvironment environment;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 2; ++attempt) {
            TAV6_Capture capture;
            ZEVCommandCause::take();
            ToldScriptEnds watcher;
            unsigned rc = 0;
            {
                std::unique_ptr<zevtest::RefusedCalls> refusal;
                std::unique_ptr<zevtest::NoDescriptors> noDescriptors;
                if (c.refused >= 0) {
                    refusal = std::make_unique<zevtest::RefusedCalls>(static_cast<zevtest::RefusedCalls::Call>(c.refused));
                } else {
                    noDescriptors = std::make_unique<zevtest::NoDescriptors>();
                    ASSERT_TRUE(noDescriptors->refusing());
                }
                rc = ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", "exit 0"}, watcher.watcher());
            }
            EXPECT_EQ(rc, 43u);
            EXPECT_EQ(ZEVCommandCause::take().rfind(std::string("/bin/sh could not ") + c.cause, 0), 0u);
            EXPECT_GE(capture.count(c.logged), 1u);
            int status = 0;
            EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "no child was left to reap";
            EXPECT_TRUE(ZEVSystemCommand::watched().empty());
            EXPECT_TRUE(watcher.told().empty());
        }
        ToldScriptEnds watcher;
        ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", "exit 0"}, watcher.watcher()), 0u);
        EXPECT_TRUE(watchedReaped());
        EXPECT_EQ(watcher.told(), std::vector<std::string>{"it ended with exit status 0"});
    }
}

// The agent's shut-down ends the watching: a script that ends afterwards is told to nobody,
// and the trace names each one still running, which is left to run, and each ended one whose
// output processes it started still hold, with those processes, which are left running too.
TEST(ZEVSystemCommand, AtTheShutDownNoWatcherIsToldAndTheTraceSaysWhichScriptsRun) {
    const std::string dir = zevtest::makeTemporaryFolder("zev-shutdown-");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(watchedReaped());
    const std::string go = dir + "/go";
    ToldScriptEnds watcher;
    ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh",
                                           {"sh", "-c", ("while [ ! -e " + go + " ]; do sleep 0.02; done; exit 1").c_str()},
                                           watcher.watcher()),
              0u);
    const std::vector<ZEVSystemCommand::Watched> running = ZEVSystemCommand::watched();
    ASSERT_EQ(running.size(), 1u);
    // A script that has ended, leaving two processes on its output, which it started.
    const std::string held = dir + "/held";
    ZEVSystemCommand ended("/bin", "sh",
                           std::vector<RWCString>{"sh", "-c",
                                                  ("sleep 300 & a=$!; sleep 300 & echo \"$a $!\" > " + held +
                                                   ".part; mv " + held + ".part " + held)
                                                      .c_str()});
    ASSERT_EQ(ended.start(), 0u);
    const int endedId = ended.getProcessId();
    EXPECT_EQ(ended.finish(), 0);
    int first = 0, second = 0;
    ASSERT_EQ(std::sscanf(awaitLine(held).c_str(), "%d %d", &first, &second), 2);
    {
        TAV6_Capture capture;
        ZEVSystemCommand::endWatching();
        EXPECT_EQ(capture.count("/bin/sh (process " + std::to_string(running[0].processId) +
                                ") still runs at the shut-down: it is left running"),
                  1u);
        EXPECT_EQ(capture.count("/bin/sh (process " + std::to_string(endedId) +
                                ") has ended, but processes it started still hold its output: processes " +
                                std::to_string(std::min(first, second)) + ", " +
                                std::to_string(std::max(first, second)) + "; they are left running"),
                  1u);
    }
    EXPECT_EQ(kill(running[0].processId, 0), 0);
    EXPECT_EQ(kill(first, 0), 0);
    kill(first, SIGKILL);
    kill(second, SIGKILL);
    FILE* created = std::fopen(go.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    EXPECT_TRUE(watchedReaped());
    EXPECT_TRUE(watcher.told().empty());
    // A script started after it (another agent in the same process) is watched again.
    ToldScriptEnds next;
    ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", "exit 2"}, next.watcher()), 0u);
    EXPECT_TRUE(watchedReaped());
    EXPECT_EQ(next.told(), std::vector<std::string>{"it ended with exit status 2"});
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
            EXPECT_EQ(command.finish(), 0);
        }
        EXPECT_EQ(awaitLine(seen), "0000000000000000\n");
        EXPECT_TRUE(watchedReaped());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::system(("rm -rf " + dir).c_str());
}

TEST(ZEVSystemCommand, AWatchedProgramNameThatIsRefusedStartsNothingAndTellsNothing) {
    ASSERT_TRUE(watchedReaped());
    ToldScriptEnds watcher;
    EXPECT_EQ(ZEVSystemCommand::runWatched("/bin", "../sh", std::vector<RWCString>{"sh"}, watcher.watcher()), 43u);
    EXPECT_TRUE(ZEVSystemCommand::watched().empty());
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
    // A name refused before any call of the system is said as such.
    EXPECT_EQ(capture.count("ZEV0030E Operation failed: " + std::string(childDirectory()) +
                            "/-x could not be run: it is not a simple program name."),
              1u);
    EXPECT_EQ(capture.count("execv"), 0u);
}

}  // namespace
