// The listening socket of the collector session. It binds to every local IPv4 address, and
// owns every connection it accepted until the connection is deleted through it or the
// listening socket itself is destroyed. "AllSocketsLock" guards that list.
//
// Only peers on this host are served: a connection whose peer address is neither a
// loopback address nor the accepted socket's own local address is closed before anything
// is read from it, with a trace line, and the accept goes on waiting for the next one.
//
// A connection counts as pending from its accept until a whole frame came in on it. At most
// MaxPendingConnections are pending at once: a further one is closed unread, with a trace
// line, so peers that connect and stall cannot pile up receives (and their memory) without
// end; a slot frees when a pending connection sends its frame or is deleted.
#pragma once

#include "agent/records/ZEVSocketConnection.h"
#include "agent/runtime/ZEVLock.h"
#include "platform/rw/RWSlistCollectables.h"

class ZEVServerSocket : public ZEVSocketConnection {
public:
    // Accepted connections that have not yet sent a whole frame, at most.
    static constexpr std::size_t MaxPendingConnections = 64;

    // Binds and listens; a failure leaves ok() at 0 and logs message 79 ("bind or listen").
    // Port 0 takes a free port of the system's choosing, which getPort then answers.
    ZEVServerSocket(unsigned short port, const char* name, int backlog);
    // Destroys every accepted connection still in the list, then closes the listening socket.
    ~ZEVServerSocket() override;

    // Accepts one connection from this host; a timeout of 0 waits without limit. Null with
    // rc set (30 when no client came in time).
    ZEVSocketConnection* clientAccept(ZEVReturnCode& rc, long timeoutSeconds);
    // Removes the connection from the list and destroys it; one that is not in the list is
    // left untouched.
    void deleteSocket(ZEVSocketConnection* connection);

    // True for a peer on this host: any address of 127.0.0.0/8, or the very address the
    // connection was accepted on.
    static bool isSameHostPeer(const sockaddr_in& peer, const sockaddr_in& local);

protected:
    // The admission test of clientAccept; isSameHostPeer unless a subclass narrows it.
    virtual bool admitPeer(const sockaddr_in& peer, const sockaddr_in& local) const;

private:
    // Accepted connections in the list without a whole frame yet; under the list lock.
    std::size_t pendingConnections();

    ZEVLock allSocketsLock;
    RWSlistCollectables connections;
};
