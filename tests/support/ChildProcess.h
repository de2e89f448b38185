// A program run as a child process of a test, its chosen output stream read line by line
// through a pipe. Header only; each object and function is used from one thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zevtest {

struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output, or its standard error when so asked
};

// Starts args[0] with args and extra environment entries, as the user `uid` (0: as the test
// runs); its standard output (or error) comes back on a pipe. pid is -1 when no child could
// be made; a child that cannot take the user ends with status 126.
inline Child spawnChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        bool captureStderr, uid_t uid = 0) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (uid != 0 && (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)) _exit(126);
        dup2(pipeFds[1], captureStderr ? 2 : 1);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return {};
    }
    return Child{pid, pipeFds[0]};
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

// The exit status, or 1000 + the signal that ended the child; -1 when it cannot be waited for.
inline int waitChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace zevtest
