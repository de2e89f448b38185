/*
 * Opens a client connection in the constructor. The base class has already made the socket and
 * filled the peer address, and this code may replace the peer's IPv4 address before calling
 * connect. If a signal interrupts connect, it waits with poll until the socket is writable and
 * then reads SO_ERROR to learn the result. Any failure clears usable and stores determineError's
 * code for the caller to read.
 */
#include "agent/records/ZEVClientSocket.h"

#include "agent/runtime/ZEVTrace.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

ZEV_TRACE_UNIT("ZEVCSOCK");

ZEVClientSocket::ZEVClientSocket(unsigned short portNumber, const char* clientName, unsigned long peerAddress)
    : ZEVSocketConnection(portNumber, clientName) {
    ZEV_ENTRY("ZEVClientSocket::ZEVClientSocket", ZEV_PUBLIC);
    // A base that could not set up the socket has already cleared usable, so connect is never
    // tried.
    if (!usable) return;
    // With 0, the address the base filled in is kept. Any other value is stored as given, so it
    // must already be in network byte order.
    if (peerAddress != 0) address.sin_addr.s_addr = static_cast<in_addr_t>(peerAddress);
    ZEV_TRACE_DUMP(TAV6_DETAIL, &address, sizeof address, "Connect SockAddr structure follows:");
    int rc = ::connect(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EINTR) {
        // The connection goes on being set up after a signal: wait for its outcome.
        pollfd wanted{socketDescriptor, POLLOUT, 0};
        int ready;
        do {
            // A timeout of -1 waits without limit. A poll that is itself interrupted is simply
            // retried.
            ready = ::poll(&wanted, 1, -1);
        } while (ready < 0 && errno == EINTR);
        int failure = 0;
        socklen_t length = sizeof failure;
        // If poll fails for any other reason, rc stays nonzero and errno stays as poll left it.
        if (ready > 0 && ::getsockopt(socketDescriptor, SOL_SOCKET, SO_ERROR, &failure, &length) == 0) {
            rc = failure == 0 ? 0 : -1;
            errno = failure;
        }
    }
    if (rc != 0) {
        usable = 0;
        returnCode = determineError();
        ZEV_TRACE_DETAIL("Bad return code %i from connect.  Name = %s",
                         static_cast<int>(static_cast<unsigned>(returnCode)), name.data());
    }
}
