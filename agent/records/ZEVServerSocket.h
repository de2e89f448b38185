// The listening socket of the collector session. It binds to every local IPv4 address, and
// owns every connection it accepted until the connection is deleted through it or the
// listening socket itself is destroyed. "AllSocketsLock" guards that list.
//
// Only peers on this host are served: a connection whose peer address is neither a
// loopback address nor the accepted socket's own local address is closed before anything
// is read from it, with a trace line, and the accept goes on waiting for the next one.
#pragma once

#include "agent/records/ZEVSocketConnection.h"
#include "agent/runtime/ZEVLock.h"
#include "platform/rw/RWSlistCollectables.h"

class ZEVServerSocket : public ZEVSocketConnection {
public:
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
    ZEVLock allSocketsLock;
    RWSlistCollectables connections;
};
