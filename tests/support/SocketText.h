// Reading a peer's whole answer on a socket in tests. Header only; no state.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <string>

namespace zevtest {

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

}  // namespace zevtest
