// The console end to end: a process running dovmain with the sample tables, queried with
// zevctl, then stopped with SIGTERM.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <system_error>
#include <utility>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zevtest::Child;

const uid_t Nobody = 65534;
const uid_t Daemon = 1;

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            bool captureStderr, uid_t uid = 0) {
    return zevtest::spawnChild(args, env, captureStderr, uid);
}

bool readLine(int fd, std::string& pending, std::string& line, int timeoutMs) {
    return zevtest::readChildLine(fd, pending, line, timeoutMs);
}

sockaddr_un unixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

int waitExit(pid_t pid) { return zevtest::waitChild(pid); }

class ConsoleProcessTest : public ::testing::Test {
protected:
    // The account the agent runs under (0: the test's own).
    virtual uid_t agentUser() const { return 0; }

    void SetUp() override {
        if (geteuid() != 0 && agentUser() != 0) {
            GTEST_SKIP() << "needs root to run the agent as another user";
        }
        char dir[] = "/tmp/zevconsoleXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        socket_ = dir_ + "/zevagent.sock";
        // Other accounts run the agent and zevctl: the build tree may lie below a folder they
        // cannot enter (a home folder, a 0700 temporary folder), so they run copies placed
        // here, in a folder every account can reach.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        agentProgram_ = dir_ + "/zev_framework_test_agent";
        zevctlProgram_ = dir_ + "/zevctl";
        std::error_code copyError;
        for (const auto& [from, to] : {std::pair<const char*, std::string>{ZEV_TEST_AGENT, agentProgram_},
                                       std::pair<const char*, std::string>{ZEV_ZEVCTL, zevctlProgram_}}) {
            std::filesystem::copy_file(from, to, copyError);
            ASSERT_FALSE(copyError) << from << ": " << copyError.message();
            ASSERT_EQ(chmod(to.c_str(), 0755), 0);
        }
        if (agentUser() != 0) {
            ASSERT_EQ(chown(dir_.c_str(), agentUser(), agentUser()), 0);
        }
        // The socket's default place: zevagent.sock in VUAXO_LOG_PATH.
        agent_ = spawn({agentProgram_}, {"VUAXO_LOG_PATH=" + dir_, "ZEV_TRACE=*=0x80,VUAXO=0x81"},
                       true, agentUser());
        ASSERT_GT(agent_.pid, 0) << agent_.error;
        std::string line;
        bool ready = false;
        while (readLine(agent_.out, agentErr_, line, 60000)) {
            if (line.find("console serving " + socket_) != std::string::npos) {
                ready = true;
                break;
            }
        }
        ASSERT_TRUE(ready) << "the agent did not report its console:\n" << agentErr_;
        // Keep draining the agent's trace so it never blocks on a full pipe.
        drain_ = std::thread([this] {
            std::string rest, l;
            while (readLine(agent_.out, rest, l, 120000))
                agentLog_ += l + "\n";
        });
    }
    void TearDown() override {
        if (agent_.pid > 0 && !stopped_) {
            kill(agent_.pid, SIGKILL);
            waitExit(agent_.pid);
        }
        if (drain_.joinable())
            drain_.join();
        if (agent_.out >= 0)
            close(agent_.out);
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }

    // Runs zevctl (as the user `uid`, 0: as the test runs); returns its exit status and fills
    // its output lines.
    int zevctl(const std::vector<std::string>& args, std::vector<std::string>& lines, uid_t uid = 0) {
        return runZevctl(args, uid, zevtest::ChildLaunch::Inherit, lines);
    }

    // Runs zevctl (as the user `uid`, 0: as the test runs) with its standard output and error
    // in one text; returns its exit status.
    int zevctlSays(const std::vector<std::string>& args, std::string& all, uid_t uid = 0) {
        std::vector<std::string> lines;
        const int status = runZevctl(args, uid, zevtest::ChildLaunch::Pipe, lines);  // both into one pipe
        all.clear();
        for (const std::string& line : lines) all += line + "\n";
        return status;
    }

    int runZevctl(const std::vector<std::string>& args, uid_t uid, int stderrTo, std::vector<std::string>& lines) {
        zevtest::ChildLaunch launch;
        launch.args = {zevctlProgram_};
        launch.args.insert(launch.args.end(), args.begin(), args.end());
        launch.env = {"ZEV_CONSOLE_SOCKET=" + socket_};
        launch.uid = uid;
        launch.stderrTo = stderrTo;
        Child child = zevtest::launchChild(launch);
        lines.clear();
        if (child.pid <= 0) {
            ADD_FAILURE() << child.error;
            return -1;
        }
        std::string pending, line;
        while (readLine(child.out, pending, line, 60000))
            lines.push_back(line);
        close(child.out);
        return waitExit(child.pid);
    }

    // Sends raw bytes to the console and returns its answer.
    std::string rawRequest(const std::string& bytes) {
        int fd = connectRaw();
        if (fd < 0)
            return "connect failed";
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);  // a last line without its line end ends at end of input
        std::string answer, pending, line;
        while (readLine(fd, pending, line, 60000))
            answer += line + "\n";
        close(fd);
        return answer;
    }

    // A client in a child process whose peer credentials say `uid` while it still opens the
    // socket file as root (saved user id 0, file-system user id 0). It connects, waits, so a
    // console that closes at once has closed before the request comes, sends the request and
    // answers what it read.
    std::string requestAs(uid_t uid, const std::string& request, int waitMillis) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return "pipe failed";
        pid_t pid = fork();
        if (pid == 0) {
            if (setresuid(uid, uid, 0) != 0)
                _exit(3);
            setfsuid(0);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = unixAddress(socket_);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                _exit(4);
            std::string answer = waitForRefusal(fd, request, waitMillis);
            if (write(pipeFds[1], answer.data(), answer.size()) < 0)
                _exit(5);
            _exit(0);
        }
        close(pipeFds[1]);
        std::string answer, pending, line;
        while (readLine(pipeFds[0], pending, line, 60000))
            answer += line + "\n";
        close(pipeFds[0]);
        EXPECT_EQ(waitExit(pid), 0);
        return answer;
    }

    // On a connected descriptor: waits, sends the request (a failed send is part of the
    // answer) and reads the answer to its end.
    static std::string waitForRefusal(int fd, const std::string& request, int waitMillis) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMillis));
        std::string answer;
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0)
            answer = std::string("send: ") + std::strerror(errno) + "\n";
        std::string pending, line;
        while (readLine(fd, pending, line, 60000))
            answer += line + "\n";
        close(fd);
        return answer;
    }

    int connectRaw() {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = unixAddress(socket_);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    std::string dir_;
    std::string agentProgram_;
    std::string zevctlProgram_;
    std::string socket_;
    Child agent_;
    std::string agentErr_;
    std::string agentLog_;
    std::thread drain_;
    bool stopped_ = false;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

TEST_F(ConsoleProcessTest, ZevctlQueriesTheAgentWhichStopsCleanlyOnSigterm) {
    struct stat st {};
    ASSERT_EQ(lstat(socket_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    std::vector<std::string> out;
    EXPECT_EQ(zevctl({"--help"}, out), 0);
    EXPECT_NE(joined(out).find("QUERY <table>"), std::string::npos);

    EXPECT_EQ(zevctl({"TABLES"}, out), 0);
    EXPECT_NE(joined(out).find("TABLE ZVS.SAMPLE columns=3 rowsize=52\n"
                               "  originnode  CHAR(32) @0\n"),
              std::string::npos)
        << joined(out);
    EXPECT_EQ(out.back(), "OK 2 tables");

    EXPECT_EQ(zevctl({"SUBNODES"}, out), 0);
    EXPECT_EQ(out.front(), "SUBNODE srv1:host:ZEVB product=ZV version=01.30.00");

    EXPECT_EQ(zevctl({"QUERY", "ZVS.SAMPLE", "WHERE", "value", "GE", "20"}, out), 0);
    EXPECT_EQ(out, (std::vector<std::string>{"originnode      name             value",
                                             "srv1:host:ZEVB  beta             20",
                                             "srv1:host:ZEVB  gamma-long-name  300",
                                             "OK 2 rows"}));

    // A command that answers a result other than 0 makes zevctl's exit status say so; the
    // raw MESSAGE line repeats the code and is shown only when asked for.
    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV", "JVMSTAT", "Type=T"}, out), 3);
    EXPECT_EQ(out, (std::vector<std::string>{"RESULT 52", "OK"}));
    EXPECT_EQ(zevctl({"-v", "ACTION", "srv1:host:ZEVB", "admin", "ZV", "JVMSTAT", "Type=T"}, out), 3);
    EXPECT_EQ(out, (std::vector<std::string>{"RESULT 52",
                                             "MESSAGE TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=52;~",
                                             "OK"}));
    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV EMIT done"}, out), 0);
    EXPECT_EQ(out, (std::vector<std::string>{"RESULT 0", "OK"}));
    EXPECT_EQ(zevctl({"--verbose", "ACTION", "srv1:host:ZEVB", "admin", "ZV EMIT done"}, out), 0);
    EXPECT_EQ(out.size(), 3u) << joined(out);
    zevctl({"--help"}, out);
    EXPECT_NE(joined(out).find("3 when an ACTION's\ncommand answered a RESULT code other than 0"), std::string::npos)
        << joined(out);

    // A malformed request gets an error line, and the console keeps serving.
    EXPECT_EQ(zevctl({"QUERY"}, out), 1);
    EXPECT_EQ(out, (std::vector<std::string>{"ERROR a table name is missing"}));
    EXPECT_EQ(rawRequest(std::string("\x01\xff\x00garbage\n", 11)),
              "ERROR control character in request\n");
    EXPECT_EQ(rawRequest(std::string(20000, 'Q')), "ERROR request line too long\n");
    EXPECT_EQ(rawRequest("QUERY ZVS.SAMPLE WHERE value EQ \"x"),
              "ERROR unterminated quoted word\n");
    EXPECT_EQ(zevctl({"QUERY", "SAMPLE", "WHERE", "name", "EQ", "alpha"}, out), 0);
    EXPECT_EQ(out.back(), "OK 1 rows");

    // Streamed rows of the event table: each command makes the agent push one. The head line
    // comes once, with the first row, and is laid out as a QUERY of that row would be; a later
    // row keeps its places, and a wider value pushes only its own line.
    std::vector<std::string> streamArgs{zevctlProgram_, "STREAM", "ZVS.SAMPEVT"};
    Child stream = spawn(streamArgs, {"ZEV_CONSOLE_SOCKET=" + socket_}, false);
    ASSERT_GT(stream.pid, 0) << stream.error;
    std::string pending, line;
    ASSERT_TRUE(readLine(stream.out, pending, line, 60000));
    EXPECT_EQ(line, "STREAMING ZVS.SAMPEVT");
    struct Emitted {
        std::string text;
        std::vector<std::string> lines;
    };
    const Emitted emitted[] = {
        {"hello there", {"originnode      text         severity", "srv1:host:ZEVB  hello there  1"}},
        {"longer, with blanks", {"srv1:host:ZEVB  longer, with blanks  1"}},
        {"short", {"srv1:host:ZEVB  short        1"}},
    };
    for (const Emitted& e : emitted) {
        EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV EMIT " + e.text}, out), 0);
        EXPECT_EQ(out.front(), "RESULT 0");
        for (const std::string& expected : e.lines) {
            ASSERT_TRUE(readLine(stream.out, pending, line, 60000));
            EXPECT_EQ(line, expected);
        }
    }
    kill(stream.pid, SIGTERM);
    waitExit(stream.pid);
    close(stream.out);

    // The agent stops cleanly on SIGTERM and removes its socket.
    ASSERT_EQ(kill(agent_.pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(agent_.pid), 0);
    stopped_ = true;
    EXPECT_NE(lstat(socket_.c_str(), &st), 0);
}

// The processor time a process has used so far, in clock ticks (user and system); -1 when its
// status cannot be read.
long long processorTicks(pid_t pid) {
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file)
        return -1;
    char text[4096];
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    // After the command name's closing parenthesis: state, then fields 4 to 13, then utime and stime.
    const char* at = std::strrchr(text, ')');
    if (!at)
        return -1;
    char state = 0;
    unsigned long long skip[10], user = 0, system = 0;
    if (std::sscanf(at + 1, " %c %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &state, &skip[0],
                    &skip[1], &skip[2], &skip[3], &skip[4], &skip[5], &skip[6], &skip[7], &skip[8], &skip[9], &user,
                    &system) != 13)
        return -1;
    return static_cast<long long>(user + system);
}

// With no descriptor left for the agent, a client that waits and one that has gone leave its
// console idle rather than polling a socket that stays readable; once descriptors are back the
// waiting client is answered. The agent runs out of descriptors as a process at its limit does:
// its limit is lowered under the descriptors it holds.
TEST_F(ConsoleProcessTest, WithNoDescriptorLeftTheConsoleWaitsIdleAndAnswersOnceOneIsBack) {
    // The agent has loaded its tables and served the road once before its descriptors run out:
    // the undefined-behaviour checker of a sanitized build needs a descriptor to look at an
    // object's type the first time it meets one, and takes every type for bad without.
    std::vector<std::string> out;
    ASSERT_EQ(zevctl({"TABLES"}, out), 0);
    ASSERT_EQ(zevctl({"SUBNODES"}, out), 0);
    rlimit before{};
    ASSERT_EQ(prlimit(agent_.pid, RLIMIT_NOFILE, nullptr, &before), 0) << std::strerror(errno);
    // The lowest descriptor the agent has free becomes its limit: every one below is taken. (A
    // limit under the descriptors a poll names would fail the poll itself, which no process at
    // its limit meets.)
    const std::string open = "/proc/" + std::to_string(agent_.pid) + "/fd/";
    rlim_t lowestFree = 0;
    while (access((open + std::to_string(lowestFree)).c_str(), F_OK) == 0)
        ++lowestFree;
    ASSERT_GE(lowestFree, 3u);
    rlimit none = before;
    none.rlim_cur = lowestFree;
    ASSERT_EQ(prlimit(agent_.pid, RLIMIT_NOFILE, &none, nullptr), 0) << std::strerror(errno);
    const int gone = connectRaw();
    ASSERT_GE(gone, 0);
    close(gone);
    const int waiting = connectRaw();
    ASSERT_GE(waiting, 0);
    ASSERT_EQ(send(waiting, "SUBNODES\n", 9, MSG_NOSIGNAL), 9);

    // Under a tenth of a processor over two seconds.
    const long long start = processorTicks(agent_.pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long used = processorTicks(agent_.pid) - start;
    ASSERT_GE(start, 0);
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) * 2 / 10) << "ticks used while no descriptor was left";

    ASSERT_EQ(prlimit(agent_.pid, RLIMIT_NOFILE, &before, nullptr), 0) << std::strerror(errno);
    std::string answer, pending, line;
    while (readLine(waiting, pending, line, 30000))
        answer += line + "\n";
    close(waiting);
    EXPECT_NE(answer.find("SUBNODE srv1:host:ZEVB"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\nOK "), std::string::npos) << answer;
    // The console serves on.
    EXPECT_EQ(zevctl({"SUBNODES"}, out), 0);
}

// What zevctl says when it is called wrongly or finds no agent: each answer names what to do.
TEST_F(ConsoleProcessTest, ZevctlsErrorsTellWhatToDo) {
    const std::string missing = dir_ + "/nosuch.sock";
    // A path through a plain file: no directory, so no agent could serve it.
    const std::string plainFile = dir_ + "/plain-file";
    { std::FILE* f = std::fopen(plainFile.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const std::string noFolder = plainFile + "/zevagent.sock";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> says;  // parts of its output (standard output and error)
        std::vector<std::string> never;
        uid_t uid = 0;                  // run as this account (0: the test's)
    };
    const Case cases[] = {
        {{"--socket"}, 2, {"zevctl: --socket needs a value"}, {"unknown option"}},
        {{"--socket", missing, "TABLES"}, 2,
         {"cannot connect to " + missing, "is zevagent running?", "--socket PATH", "ZEV_CONSOLE_SOCKET"}, {}},
        // Not a path a socket can have: the way to name the right one, no guess why.
        {{"--socket", noFolder, "TABLES"}, 2,
         {"cannot connect to " + noFolder, "--socket PATH", "ZEV_CONSOLE_SOCKET"}, {"is zevagent running?"}},
        // A file that is there but no socket: what it is, and no guess about the agent.
        {{"--socket", plainFile, "TABLES"}, 2,
         {"cannot connect to " + plainFile + ": it is a regular file, not a socket", "--socket PATH",
          "ZEV_CONSOLE_SOCKET"},
         {"is zevagent running?", "Connection refused"}},
        {{"--socket", dir_, "TABLES"}, 2, {"cannot connect to " + dir_ + ": it is a folder, not a socket"},
         {"is zevagent running?", "Connection refused"}},
        {{"QUERY", "NOSUCH"}, 1, {"ERROR unknown table NOSUCH (TABLES lists them)"}, {}},
        {{"QUERY", "ZVS.SAMPLE", "SUBNODE=nope:x:ZEV5"}, 1, {"ERROR unknown subnode nope:x:ZEV5 (SUBNODES lists them)"},
         {}},
        // The right socket, of the agent's user: run as that user, not name another socket.
        {{"TABLES"}, 2,
         {"cannot connect to " + socket_ + ": Permission denied", "the socket belongs to user root (user id 0)",
          "run zevctl as that user"},
         {"--socket PATH", "is zevagent running?"}, Nobody},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown + (c.uid != 0 ? "as another user" : ""));
        if (c.uid != 0 && geteuid() != 0)
            continue;  // only root acts as another user
        std::string all;
        EXPECT_EQ(zevctlSays(c.args, all, c.uid), c.status) << all;
        for (const std::string& part : c.says)
            EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
        for (const std::string& part : c.never)
            EXPECT_EQ(all.find(part), std::string::npos) << part << "\n" << all;
    }
}

// zevctl's own options answer without an agent; the help's examples name the demo's subnode,
// and its ACTION example, the demo's own profiler set, says that Type= replaces the set.
TEST_F(ConsoleProcessTest, ZevctlAnswersHelpAndVersionInEveryForm) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{"--help"},
         {"usage: zevctl", "SUBNODE=shop:demo:ZEV5",
          "ACTION shop:demo:ZEV5 admin JVMSTAT Type=CTMHG   # Type= replaces the set of"}},
        {{"-h"}, {"usage: zevctl"}},
        {{"--version"}, {"zevctl " ZEVCTL_EXPECTED_VERSION "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::string all;
        EXPECT_EQ(zevctlSays(c.args, all), 0) << all;
        for (const std::string& part : c.says)
            EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
        for (const char* never : {"unknown option", "server1:host:ZEVB"})
            EXPECT_EQ(all.find(never), std::string::npos) << never << "\n" << all;
    }
}

TEST_F(ConsoleProcessTest, OtherUsersCannotConnect) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // The socket's directory is reachable for the other user (0755), so only the socket's own
    // mode keeps them out.
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = unixAddress(socket_);
        int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        _exit(rc != 0 && errno == EACCES ? 0 : 4);
    }
    EXPECT_EQ(waitExit(pid), 0);
    std::vector<std::string> out;
    EXPECT_EQ(zevctl({"SUBNODES"}, out), 0);
}

TEST_F(ConsoleProcessTest, ARefusedClientReadsWhyBeforeTheConnectionCloses) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Another user's process: the peer check refuses it, with its reason.
    EXPECT_EQ(requestAs(Nobody, "SUBNODES\n", 300), "ERROR permission denied\n");

    // Every connection busy: the one too many is told so.
    std::vector<int> idle;
    for (int i = 0; i < 32; ++i) {
        idle.push_back(connectRaw());
        ASSERT_GE(idle.back(), 0);
    }
    int extra = connectRaw();
    ASSERT_GE(extra, 0);
    EXPECT_EQ(waitForRefusal(extra, "SUBNODES\n", 300), "ERROR the console is busy\n");
    for (int fd : idle)
        close(fd);
    std::vector<std::string> out;
    EXPECT_EQ(zevctl({"SUBNODES"}, out), 0);
}

TEST_F(ConsoleProcessTest, ZevctlSendsNothingToAConsoleOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // A socket that another user set up at the path the client was given.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    std::string impostor = dir_ + "/impostor.sock";
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    pid_t server = fork();
    if (server == 0) {
        if (setresgid(Daemon, Daemon, Daemon) != 0 || setresuid(Daemon, Daemon, Daemon) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = unixAddress(impostor);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            chmod(impostor.c_str(), 0666) != 0 || listen(fd, 4) != 0)
            _exit(4);
        if (write(ready[1], "r", 1) != 1)
            _exit(5);
        // A client that never comes must not keep the test waiting.
        pollfd incoming{fd, POLLIN, 0};
        if (poll(&incoming, 1, 60000) != 1)
            _exit(7);
        int client = accept(fd, nullptr, nullptr);
        char buffer[256];
        ssize_t n = read(client, buffer, sizeof buffer);
        _exit(n == 0 ? 0 : 6);  // 0: the client sent nothing and hung up
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    std::vector<std::string> argv{zevctlProgram_, "--socket", impostor, "ACTION", "srv1:host:ZEVB", "nobody", "ZV", "JVMSTAT"};
    Child c = spawn(argv, {}, true, Nobody);
    if (c.pid <= 0) {
        kill(server, SIGKILL);
        waitExit(server);
        FAIL() << c.error;
    }
    std::string pending, line, errors;
    while (readLine(c.out, pending, line, 60000))
        errors += line + "\n";
    close(c.out);
    EXPECT_EQ(waitExit(c.pid), 2);
    EXPECT_NE(errors.find("served by user id 1, neither this user nor root: nothing sent"), std::string::npos)
        << errors;
    EXPECT_EQ(waitExit(server), 0);
    unlink(impostor.c_str());
}

// The agent under an account of its own, as it is installed.
class ConsoleOfAnotherUserTest : public ConsoleProcessTest {
protected:
    uid_t agentUser() const override { return Nobody; }
};

TEST_F(ConsoleOfAnotherUserTest, TakeActionRunsAsTheSendersAccountAndOnlyRootNamesAnother) {
    std::vector<std::string> out;
    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "nobody", "ZV", "EMIT", "x"}, out, Nobody), 0);
    EXPECT_EQ(out.back(), "OK");
    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV", "JVMSTAT"}, out, Nobody), 1);
    EXPECT_EQ(out, (std::vector<std::string>{"ERROR only root may run a command as another user: you are nobody"}));
    // Root is served by the agent of any account, and may act for any user.
    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV", "EMIT", "x"}, out), 0);
    EXPECT_EQ(out.back(), "OK");
}

}  // namespace
