/*
 * Plays the collector's side of a session over loopback TCP with blocking sockets. A peer holds
 * one connection and one listener at most. connectTo and acceptOne close any earlier connection
 * first, while the listener lasts until the peer is destroyed. Sends loop until every byte has
 * gone out. Reads wait in poll under a WaitLimit, so one limit covers all the polls of a single
 * readExactly or seesEndOfStream call. readFrame reads a 4-byte big-endian length and then exactly
 * that many bytes.
 */
#include "tests/support/FakeCollectorPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zevtest {

namespace {

using Clock = std::chrono::steady_clock;

// A wait's limit in milliseconds from now; a negative one has no end.
class WaitLimit {
public:
    // A negative millis means no limit, and the deadline is then never read.
    explicit WaitLimit(int millis)
        : unlimited(millis < 0), deadline(Clock::now() + std::chrono::milliseconds(unlimited ? 0 : millis)) {}
    // What poll is given for the rest of the wait.
    int pollMillis() const {
        if (unlimited) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The clamp to 0 makes an expired limit poll once without waiting. A negative value would
        // make poll wait forever.
        return left < 0 ? 0 : static_cast<int>(left);
    }

private:
    bool unlimited;
    Clock::time_point deadline;
};

// Setting fd to -1 makes later calls harmless, as when the destructor runs after close().
void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

FakeCollectorPeer::~FakeCollectorPeer() {
    close();
    closeQuietly(listener);
}

bool FakeCollectorPeer::connectTo(std::uint16_t port, const char* address) {
    close();
    // SOCK_CLOEXEC keeps the socket out of processes the test spawns.
    connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // inet_pton answers 1 only for valid dotted text. For anything else the half-made socket is
    // closed.
    if (::inet_pton(AF_INET, address, &to.sin_addr) != 1) {
        close();
        return false;
    }
    int rc;
    do {
        rc = ::connect(connection, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close();
        return false;
    }
    return true;
}

bool FakeCollectorPeer::listenOnLoopback() {
    closeQuietly(listener);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a port, and getsockname reads the chosen one back into
    // listenPort.
    at.sin_port = 0;
    socklen_t length = sizeof at;
    // Each step runs only when the one before it succeeded. Any failure closes the listener and
    // leaves listenPort as it was.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        closeQuietly(listener);
        return false;
    }
    listenPort = ntohs(at.sin_port);
    return true;
}

bool FakeCollectorPeer::acceptOne(int timeoutMillis) {
    if (listener < 0) return false;
    pollfd p{listener, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMillis);
    } while (rc < 0 && errno == EINTR);
    // On a time-out the existing connection stays open, because close() runs only once a
    // connection is waiting.
    if (rc <= 0) return false;
    close();
    connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    return connection >= 0;
}

bool FakeCollectorPeer::sendBytes(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of a SIGPIPE
        // that would end the test. Empty bytes succeed with no call.
        ssize_t n = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FakeCollectorPeer::sendInPieces(const Bytes& bytes, std::size_t pieceSize) {
    int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        // The last piece takes what is left: 10 bytes in pieces of 4 go as 4, 4 and 2.
        std::size_t n = bytes.size() - at < pieceSize ? bytes.size() - at : pieceSize;
        if (!sendBytes(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + n))))
            return false;
        // Pacing only: the receiver must cope with any split, this just makes splits likely.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Returns false on time-out, error or end of stream before length bytes have come. Bytes already
// read are then lost.
bool FakeCollectorPeer::readExactly(std::uint8_t* area, std::size_t length, int timeoutMillis) {
    const WaitLimit limit(timeoutMillis);
    std::size_t done = 0;
    while (done < length) {
        pollfd p{connection, POLLIN, 0};
        int rc = ::poll(&p, 1, limit.pollMillis());
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        ssize_t n = ::recv(connection, area + done, length - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<Bytes> FakeCollectorPeer::readFrame(int timeoutMillis) {
    if (connection < 0) return std::nullopt;
    std::uint8_t prefix[4];
    if (!readExactly(prefix, 4, timeoutMillis)) return std::nullopt;
    // Big-endian, so the bytes 00 00 01 02 give 258.
    std::uint32_t length = (std::uint32_t(prefix[0]) << 24) | (std::uint32_t(prefix[1]) << 16) |
                           (std::uint32_t(prefix[2]) << 8) | std::uint32_t(prefix[3]);
    Bytes payload(length);
    // A zero length gives an empty payload without a read. The payload gets a fresh full time
    // limit of its own, apart from the prefix's.
    if (length && !readExactly(payload.data(), length, timeoutMillis)) return std::nullopt;
    return payload;
}

// Any data still arriving is read and thrown away one byte at a time.
bool FakeCollectorPeer::seesEndOfStream(int timeoutMillis) {
    if (connection < 0) return false;
    const WaitLimit limit(timeoutMillis);
    for (;;) {
        pollfd p{connection, POLLIN, 0};
        int rc = ::poll(&p, 1, limit.pollMillis());
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        std::uint8_t byte;
        ssize_t n = ::recv(connection, &byte, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        // A reset counts as the end as well.
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
        // Data still in flight: keep draining until the end shows.
    }
}

void FakeCollectorPeer::closeWrite() {
    // The peer can still read after its sending direction is shut.
    if (connection >= 0) ::shutdown(connection, SHUT_WR);
}

void FakeCollectorPeer::close() { closeQuietly(connection); }

void FakeCollectorPeer::reset() {
    if (connection < 0) return;
    // Linger on with a zero time makes close() send a reset and discard any unsent data.
    linger abortive{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close();
}

}  // namespace zevtest
