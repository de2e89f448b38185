// A test's client end of a local stream socket (the agent's console), and reading a peer's
// whole answer on it. Header only; no state.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace zevtest {

// A connection to the socket at `path`, made with the socket's extra `flags` (SOCK_NONBLOCK);
// -1, with errno, when it cannot be made.
inline int connectLocal(const std::string& path, int flags = 0) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A connection to the console at `path` that has sent its request line, as zevctl sends one,
// and reads nothing yet; -1 when it cannot be made or the line cannot be sent.
inline int sendRequestLine(const std::string& path, const std::string& line) {
    const int fd = connectLocal(path);
    if (fd < 0) return -1;
    const std::string text = line + "\n";
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the peer sends on `fd` until it closes the connection, or what came before
// `limit` passed: a peer that hangs shows as a short answer, never as a test that hangs.
inline std::string readUntilClosed(int fd, std::chrono::milliseconds limit) {
    std::string text;
    char buffer[512];
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The last line of an answer, without its line end: where the console says how it ended.
inline std::string lastLine(std::string answer) {
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    const std::size_t start = answer.rfind('\n');
    return start == std::string::npos ? answer : answer.substr(start + 1);
}

}  // namespace zevtest
