// The console end to end: a process running dovmain with the sample tables, queried with
// zevctl, then stopped with SIGTERM.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output (or error, for the agent)
};

// Starts argv with extra environment entries; the chosen stream of the child comes back on
// a pipe.
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            bool captureStderr) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], captureStderr ? 2 : 1);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    return Child{pid, pipeFds[0]};
}

// Reads one line; false at the end of the stream or after timeoutMs.
bool readLine(int fd, std::string& pending, std::string& line, int timeoutMs) {
    for (;;) {
        std::size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

int waitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class ConsoleProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/zevconsoleXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        socket_ = dir_ + "/zevagent.sock";
        // The socket's default place: zevagent.sock in VUAXO_LOG_PATH.
        agent_ = spawn({ZEV_TEST_AGENT}, {"VUAXO_LOG_PATH=" + dir_, "ZEV_TRACE=*=0x80,VUAXO=0x81"},
                       true);
        ASSERT_GT(agent_.pid, 0);
        std::string line;
        bool ready = false;
        while (readLine(agent_.out, agentErr_, line, 60000)) {
            if (line.find("console serving " + socket_) != std::string::npos) {
                ready = true;
                break;
            }
        }
        ASSERT_TRUE(ready) << "the agent did not report its console";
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
        unlink(socket_.c_str());
        rmdir(dir_.c_str());
    }

    // Runs zevctl; returns its exit status and fills its output lines.
    int zevctl(const std::vector<std::string>& args, std::vector<std::string>& lines) {
        std::vector<std::string> argv{ZEV_ZEVCTL};
        argv.insert(argv.end(), args.begin(), args.end());
        Child c = spawn(argv, {"ZEV_CONSOLE_SOCKET=" + socket_}, false);
        std::string pending, line;
        lines.clear();
        while (readLine(c.out, pending, line, 60000))
            lines.push_back(line);
        close(c.out);
        return waitExit(c.pid);
    }

    // Sends raw bytes to the console and returns its answer.
    std::string rawRequest(const std::string& bytes) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return "connect failed";
        }
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);  // a last line without its line end ends at end of input
        std::string answer, pending, line;
        while (readLine(fd, pending, line, 60000))
            answer += line + "\n";
        close(fd);
        return answer;
    }

    std::string dir_;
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

    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV", "JVMSTAT", "Type=T"}, out), 0);
    EXPECT_EQ(out, (std::vector<std::string>{"RESULT 52",
                                             "MESSAGE TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=52;~",
                                             "OK"}));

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

    // Streamed rows of the event table: a command makes the agent push one.
    std::vector<std::string> streamArgs{ZEV_ZEVCTL, "STREAM", "ZVS.SAMPEVT"};
    Child stream = spawn(streamArgs, {"ZEV_CONSOLE_SOCKET=" + socket_}, false);
    std::string pending, line;
    ASSERT_TRUE(readLine(stream.out, pending, line, 60000));
    EXPECT_EQ(line, "STREAMING ZVS.SAMPEVT");
    EXPECT_EQ(zevctl({"ACTION", "srv1:host:ZEVB", "admin", "ZV EMIT hello there"}, out), 0);
    EXPECT_EQ(out.front(), "RESULT 0");
    ASSERT_TRUE(readLine(stream.out, pending, line, 60000));
    EXPECT_EQ(line, "originnode      text         severity");
    ASSERT_TRUE(readLine(stream.out, pending, line, 60000));
    EXPECT_EQ(line, "srv1:host:ZEVB  hello there  1");
    kill(stream.pid, SIGTERM);
    waitExit(stream.pid);
    close(stream.out);

    // The agent stops cleanly on SIGTERM and removes its socket.
    ASSERT_EQ(kill(agent_.pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(agent_.pid), 0);
    stopped_ = true;
    EXPECT_NE(lstat(socket_.c_str(), &st), 0);
}

TEST_F(ConsoleProcessTest, OtherUsersCannotConnect) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // The socket's directory must be reachable for the other user, so only the socket's own
    // mode keeps them out.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        _exit(rc != 0 && errno == EACCES ? 0 : 4);
    }
    EXPECT_EQ(waitExit(pid), 0);
    std::vector<std::string> out;
    EXPECT_EQ(zevctl({"SUBNODES"}, out), 0);
}

}  // namespace
