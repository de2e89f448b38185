// Programs run as child processes of a test: the one place tests fork and exec. Header
// only; each object and function is used from one thread.
//
// A child that cannot start (the account cannot be taken, the folder cannot be entered, the
// program cannot be run, for instance because that account cannot reach it) is reported at
// once with the reason, never left for the test to wait on: the child writes what failed to
// a pipe that closes by itself when the exec succeeds.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace zevtest {

struct Child {
    pid_t pid = -1;
    int out = -1;       // the pipe of the streams the launch asked to read, or -1
    std::string error;  // why no child runs, when pid is -1
};

// How a child starts. Its standard output and error each go to a descriptor of the caller,
// to the pipe the caller reads (Pipe) or where the test's own go (Inherit).
struct ChildLaunch {
    static constexpr int Pipe = -2;
    static constexpr int Inherit = -1;
    std::vector<std::string> args;  // args[0] is the program's path
    std::vector<std::string> env;   // "NAME=value" entries added to (or replacing) the test's
    uid_t uid = 0;                  // the account (its user and group ids, no other groups); 0: the test's
    std::string cwd;                // empty: the test's
    int stdoutTo = Pipe;
    int stderrTo = Inherit;
    // What SIGHUP does in the child: what the test inherited, its default action, or ignored
    // (as nohup starts a program).
    enum class Hangup { AsInherited, Default, Ignored };
    Hangup hangup = Hangup::AsInherited;
    // The child leads a process group of its own (as a job of an interactive shell does), so a
    // test may signal that group without signalling itself.
    bool ownProcessGroup = false;
};

inline Child launchChild(const ChildLaunch& launch) {
    if (launch.args.empty()) return Child{-1, -1, "nothing to run"};
    // Everything the child needs is made before the fork: after it, in a test with threads,
    // only async-signal-safe calls are sound.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& extra : launch.env) {
            const std::size_t equals = extra.find('=');
            replaced = replaced || (equals != std::string::npos && entry.compare(0, equals + 1, extra, 0, equals + 1) == 0);
        }
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), launch.env.begin(), launch.env.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const bool piped = launch.stdoutTo == ChildLaunch::Pipe || launch.stderrTo == ChildLaunch::Pipe;

    int outPipe[2] = {-1, -1};
    int failure[2];
    if (piped && pipe2(outPipe, O_CLOEXEC) != 0) return Child{-1, -1, std::string("pipe: ") + std::strerror(errno)};
    if (pipe2(failure, O_CLOEXEC) != 0) {
        if (piped) close(outPipe[0]), close(outPipe[1]);
        return Child{-1, -1, std::string("pipe: ") + std::strerror(errno)};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // What failed and its errno, for the parent to word.
        auto fail = [&](char step) {
            const int code = errno;
            char report[1 + sizeof code];
            report[0] = step;
            std::memcpy(report + 1, &code, sizeof code);
            if (write(failure[1], report, sizeof report) < 0) _exit(126);
            _exit(127);
        };
        if (launch.uid != 0 && (setgroups(0, nullptr) != 0 || setresgid(launch.uid, launch.uid, launch.uid) != 0 ||
                                setresuid(launch.uid, launch.uid, launch.uid) != 0))
            fail('u');
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) fail('d');
        if (launch.ownProcessGroup && setpgid(0, 0) != 0) fail('g');
        if (launch.hangup != ChildLaunch::Hangup::AsInherited) {
            struct sigaction action {};
            action.sa_handler = launch.hangup == ChildLaunch::Hangup::Ignored ? SIG_IGN : SIG_DFL;
            sigemptyset(&action.sa_mask);
            if (sigaction(SIGHUP, &action, nullptr) != 0) fail('s');
        }
        const int targets[2] = {launch.stdoutTo, launch.stderrTo};
        for (int stream = 0; stream < 2; ++stream) {
            const int from = targets[stream] == ChildLaunch::Pipe ? outPipe[1] : targets[stream];
            if (from != ChildLaunch::Inherit && dup2(from, stream + 1) < 0) fail('o');
        }
        execve(argv[0], argv.data(), envp.data());
        fail('x');
    }
    close(failure[1]);
    if (piped) close(outPipe[1]);
    if (pid < 0) {
        const std::string reason = std::string("fork: ") + std::strerror(errno);
        close(failure[0]);
        if (piped) close(outPipe[0]);
        return Child{-1, -1, reason};
    }
    char report[1 + sizeof(int)];
    ssize_t n;
    do {
        n = read(failure[0], report, sizeof report);
    } while (n < 0 && errno == EINTR);
    close(failure[0]);
    if (n <= 0) return Child{pid, piped ? outPipe[0] : -1, ""};

    int code = 0;
    std::memcpy(&code, report + 1, sizeof code);
    const std::string& program = launch.args[0];
    std::string step;
    switch (report[0]) {
    case 'u': step = "cannot become user " + std::to_string(launch.uid) + " to run " + program; break;
    case 'd': step = "cannot enter " + launch.cwd + " to run " + program; break;
    case 'o': step = "cannot redirect the output of " + program; break;
    case 's': step = "cannot set SIGHUP's action for " + program; break;
    case 'g': step = "cannot make a process group for " + program; break;
    default: step = "cannot run " + program; break;
    }
    if (launch.uid != 0 && report[0] != 'u') step += " as user " + std::to_string(launch.uid);
    int status = 0;
    waitpid(pid, &status, 0);
    if (piped) close(outPipe[0]);
    return Child{-1, -1, step + ": " + std::strerror(code)};
}

// Starts args[0] with args and extra environment entries, as the user `uid` (0: as the test
// runs); its standard output (or error) comes back on a pipe.
inline Child spawnChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        bool captureStderr, uid_t uid = 0) {
    ChildLaunch launch;
    launch.args = args;
    launch.env = env;
    launch.uid = uid;
    launch.stdoutTo = captureStderr ? ChildLaunch::Inherit : ChildLaunch::Pipe;
    launch.stderrTo = captureStderr ? ChildLaunch::Pipe : ChildLaunch::Inherit;
    return launchChild(launch);
}

// Reads one line; false at the end of the stream or after timeoutMs without one.
inline bool readChildLine(int fd, std::string& pending, std::string& line, int timeoutMs) {
    for (;;) {
        std::size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// The exit status, or 1000 + the signal that ended the child; -1 when it cannot be waited for
// (no child: pid -1).
inline int waitChild(pid_t pid) {
    if (pid <= 0) return -1;  // never "any child"
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace zevtest
