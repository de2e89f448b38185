/*
 * Accepts TCP connections from processes on this host and keeps each accepted connection in a list
 * until deleteSocket or destruction frees it. The constructor takes the socket made by the base
 * class, binds it to every local IPv4 address and listens on it. clientAccept waits through
 * waitReadable, accepts, and closes peers that fail admitPeer or that arrive while
 * MaxPendingConnections accepted connections have not yet sent a frame. It appends each admitted
 * connection to the list. Every read or change of the list takes allSocketsLock exclusively.
 */
#include "agent/records/ZEVServerSocket.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// The same trace unit as ZEVSocketConnection.cpp, so trace lines from both classes appear under
// one name.
ZEV_TRACE_UNIT("ZEVCSOCK");

namespace {

using Clock = std::chrono::steady_clock;

// One exclusive hold of the list lock for a scope; released only when it was granted.
class ExclusiveHold {
public:
    // granted is true only when get answered 0, and the destructor releases only then, so a lock
    // that was refused is never released.
    explicit ExclusiveHold(ZEVLock& l) : lock(l), granted(l.get(ZEVExclusive, ZEVWait) == 0) {}
    ~ExclusiveHold() {
        if (granted) lock.release(ZEVExclusive);
    }
    // Copying is forbidden so that one grant cannot be released twice.
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    bool held() const { return granted; }

private:
    ZEVLock& lock;
    bool granted;
};

}  // namespace

ZEVServerSocket::ZEVServerSocket(unsigned short portNumber, const char* serverName, int backlog)
    : ZEVSocketConnection(portNumber, serverName), allSocketsLock("AllSocketsLock") {
    ZEV_ENTRY("ZEVServerSocket::ZEVServerSocket", ZEV_PUBLIC);
    // The base constructor sets usable only when socket() succeeded; otherwise its returnCode is
    // logged below.
    if (usable) {
        ZEV_TRACE_DUMP(TAV6_DETAIL, &address, sizeof address, "SockAddr structure follows:");
        // The base constructor filled in the loopback address; INADDR_ANY replaces it so the port
        // is bound on every local IPv4 address.
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        // A restarted agent must get its port back while old connections sit in TIME_WAIT;
        // on this system the option never lets two listeners share a port.
        int on = 1;
        ::setsockopt(socketDescriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // determineError reads errno, so it runs right after the failing bind or listen, before
        // any other call can change errno.
        if (::bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            usable = 0;
        } else if (::listen(socketDescriptor, backlog) != 0) {
            usable = 0;
        } else if (port == 0) {
            sockaddr_in bound{};
            socklen_t length = sizeof bound;
            if (::getsockname(socketDescriptor, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
                port = ntohs(bound.sin_port);
        }
        if (!usable) returnCode = determineError();
    }
    // This logs either the base constructor's socket() failure or a bind or listen failure.
    if (returnCode.bad()) logSocketError("bind or listen", returnCode, "ZEVServerSocket::ZEVServerSocket", __LINE__);
}

ZEVServerSocket::~ZEVServerSocket() {
    ZEV_ENTRY("ZEVServerSocket::~ZEVServerSocket", ZEV_PUBLIC);
    // The lock keeps clientAccept and deleteSocket from changing the list while clearAndDestroy
    // deletes each connection; each connection's destructor closes its descriptor.
    ExclusiveHold hold(allSocketsLock);
    connections.clearAndDestroy();
    // The base destructor closes the listening socket.
}

bool ZEVServerSocket::isSameHostPeer(const sockaddr_in& peer, const sockaddr_in& local) {
    if (peer.sin_family != AF_INET) return false;
    std::uint32_t from = ntohl(peer.sin_addr.s_addr);
    if ((from >> 24) == 127) return true;
    return local.sin_family == AF_INET && peer.sin_addr.s_addr == local.sin_addr.s_addr;
}

bool ZEVServerSocket::admitPeer(const sockaddr_in& peer, const sockaddr_in& local) const {
    return isSameHostPeer(peer, local);
}

ZEVSocketConnection* ZEVServerSocket::clientAccept(ZEVReturnCode& rc, long timeoutSeconds) {
    ZEV_ENTRY("ZEVServerSocket::clientAccept", ZEV_PUBLIC);
    rc = 0u;
    // The timeout is clamped to 100 years, so adding it to the current time cannot overflow the
    // duration.
    const long longest = 100L * 365 * 24 * 3600;
    long seconds = timeoutSeconds > longest ? longest : timeoutSeconds;
    // One deadline covers every refused peer. With a 30-second timeout, a peer refused at 10
    // seconds leaves 20 seconds for the next one.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    int descriptor = -1;
    for (;;) {
        // A timeout of 0 skips the wait, and accept blocks on the socket until a client arrives.
        if (timeoutSeconds != 0) {
            long long left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // When no time is left, waitReady answers TheSocketRequestTimed at once; the same
            // happens for a negative timeout, whose deadline is already past.
            rc = waitReadable(socketDescriptor, left);
            if (rc.bad()) ZEV_RETURN(static_cast<ZEVSocketConnection*>(nullptr));
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        descriptor = ::accept4(socketDescriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (descriptor < 0) {
            int number = errno;
            // A signal, or a client that gave up while queued: neither ends the accepting.
            if (number == EINTR || number == ECONNABORTED) continue;
            rc = determineError();
            ZEV_TRACE_DETAIL("Bad return code %i from accept", static_cast<int>(static_cast<unsigned>(rc)));
            ZEV_RETURN(static_cast<ZEVSocketConnection*>(nullptr));
        }
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        // On the accepted socket, getsockname gives the local address this connection came in on,
        // which isSameHostPeer compares with the peer. If the call fails, the peer is refused.
        bool known = ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) == 0;
        char text[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        // A refused descriptor is shut down and closed before anything is read from it, and the
        // loop waits again.
        if (!known || !admitPeer(peer, local)) {
            ZEV_TRACE_ERROR("Connection from %s port %i refused on %s: not a peer on this host", text,
                            static_cast<int>(ntohs(peer.sin_port)), name.data());
        } else {
            // pendingConnections takes the list lock itself, and it counts before the new
            // connection is added: with 63 pending, the new one is admitted as the 64th; with 64
            // pending, it is refused.
            std::size_t pending = pendingConnections();
            if (pending < MaxPendingConnections) break;
            ZEV_TRACE_ERROR("Connection from %s port %i refused on %s: %zu connections have not sent their first frame yet",
                            text, static_cast<int>(ntohs(peer.sin_port)), name.data(), pending);
        }
        ::shutdown(descriptor, SHUT_RDWR);
        ::close(descriptor);
        descriptor = -1;
    }

    // The new object takes over the descriptor and closes it when destroyed. It carries the
    // listening port, and its null name becomes "**unknown**".
    ZEVSocketConnection* connection = new ZEVSocketConnection(descriptor, port, nullptr);
    if (!connection) {
        ::close(descriptor);
        rc = static_cast<unsigned>(ZEVReturnCode::OutOfStorage);
        ZEV_RETURN(connection);
    }
    ZEV_TRACE_DETAIL("ZEVServerSocket::clientAccept inserting socket %p  Name = %s",
                     static_cast<const void*>(connection), name.data());
    {
        // The inner scope releases the lock before the trace and the return.
        ExclusiveHold hold(allSocketsLock);
        connections.append(connection);
    }
    ZEV_TRACE_DETAIL("New socket %X created by accept", static_cast<unsigned>(descriptor));
    ZEV_RETURN(connection);
}

// A connection counts while hasReceivedFrame is false; it stops counting once that turns true or
// once deleteSocket removes it from the list.
std::size_t ZEVServerSocket::pendingConnections() {
    ExclusiveHold hold(allSocketsLock);
    std::size_t pending = 0;
    RWSlistCollectablesIterator next(connections);
    while (RWCollectable* item = next())
        if (!static_cast<const ZEVSocketConnection*>(item)->hasReceivedFrame()) ++pending;
    return pending;
}

// A null pointer returns before the lock is taken. removeReference matches by address, so a
// connection that is not in the list is neither removed nor deleted, and a second call for the
// same pointer does nothing.
void ZEVServerSocket::deleteSocket(ZEVSocketConnection* connection) {
    ZEV_ENTRY("ZEVServerSocket::deleteSocket", ZEV_PUBLIC);
    ZEV_TRACE_DETAIL("ZEVServerSocket::deleteSocket deleting socket %p", static_cast<const void*>(connection));
    if (!connection) return;
    ExclusiveHold hold(allSocketsLock);
    // By identity: only this very object, and only when the list owns it.
    if (connections.removeReference(connection)) delete connection;
}
