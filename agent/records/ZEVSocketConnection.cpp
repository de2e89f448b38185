#include "agent/records/ZEVSocketConnection.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVTrace.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

ZEV_TRACE_UNIT("ZEVCSOCK");

namespace {

// The errno of the calling thread's last failed socket call, for message 79; 0 when the
// thread's failure was no failed call. Per thread: another connection's failure on another
// thread must not lend its number to this one.
thread_local int failedCallErrno = 0;

long long steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* const UnknownName = "**unknown**";

using Clock = std::chrono::steady_clock;

// Dump titles carry a connection name, which comes from outside: they are built here with
// the name as data and handed to the dump as finished text, never as a format.
RWCString titleWithName(const char* prefix, const RWCString& name) {
    RWCString title(prefix);
    title.append(name);
    return title;
}

}  // namespace

ZEVSocketConnection::ZEVSocketConnection(unsigned short portNumber, const char* connectionName)
    : port(portNumber), address(), socketDescriptor(-1), usable(0),
      name(connectionName ? connectionName : UnknownName) {
    ZEV_ENTRY("ZEVSocketConnection::ZEVSocketConnection", ZEV_PUBLIC);
    // Close-on-exec: children the agent starts must not keep the collector port open.
    socketDescriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketDescriptor >= 0) {
        usable = 1;
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ZEV_TRACE_DETAIL("New socket %X created  ZEVSocketConnection = %p",
                         static_cast<unsigned>(socketDescriptor), static_cast<const void*>(this));
    } else {
        usable = 0;
        returnCode = determineError();
        ZEV_TRACE_DETAIL("Unable to create new socket.  RC = %i", static_cast<int>(static_cast<unsigned>(returnCode)));
    }
}

ZEVSocketConnection::ZEVSocketConnection(int descriptor, unsigned short portNumber, const char* connectionName)
    : port(portNumber), address(), socketDescriptor(descriptor), usable(1),
      name(connectionName ? connectionName : UnknownName) {
    ZEV_ENTRY("ZEVSocketConnection::ZEVSocketConnection", ZEV_PUBLIC);
    ZEV_TRACE_DETAIL("New socket %X created for port %i ZEVSocketConnection = %p",
                     static_cast<unsigned>(descriptor), static_cast<int>(port), static_cast<const void*>(this));
}

ZEVSocketConnection::~ZEVSocketConnection() {
    ZEV_ENTRY("ZEVSocketConnection::~ZEVSocketConnection", ZEV_PUBLIC);
    if (socketDescriptor != -1) {
        ZEV_TRACE_DETAIL("Socket %p %s being shut down", static_cast<const void*>(this), name.data());
        ::shutdown(socketDescriptor, SHUT_RDWR);
        ::close(socketDescriptor);
        socketDescriptor = -1;
    }
}

bool ZEVSocketConnection::isEqual(const RWCollectable* other) const {
    return other != nullptr && other->isA() == ClassId && other == this;
}

void ZEVSocketConnection::setConnectionName(const char* connectionName) {
    ZEV_ENTRY("ZEVSocketConnection::setConnectionName", ZEV_PUBLIC);
    name = connectionName ? connectionName : UnknownName;
}

void ZEVSocketConnection::shutdownSocket() {
    ZEV_ENTRY("ZEVSocketConnection::shutdownSocket", ZEV_PUBLIC);
    // Marked before the cut, so the transfer it ends finds the mark when it reports.
    shutDownHere.store(true);
    markBroken();
    if (socketDescriptor != -1) ::shutdown(socketDescriptor, SHUT_RDWR);
}

unsigned ZEVSocketConnection::determineError() {
    ZEV_ENTRY("ZEVSocketConnection::determineError", ZEV_RESTRICTED);
    int number = errno;
    failedCallErrno = number;
    unsigned code;
    switch (number) {
    case EINTR: code = ZEVReturnCode::SocketRequestInterruptedSignal; break;
    case EIO: code = ZEVReturnCode::SocketIOErrorOccurred; break;
    case ENOMEM: code = ZEVReturnCode::InsufficientMemoryOpenSocketConnection; break;
    case EACCES: code = ZEVReturnCode::PermissionCreateSocketInterfaceDenied; break;
    case EMFILE: code = ZEVReturnCode::UnableOpenSocketFileDescriptionTableFull; break;
    case ENOSR: code = ZEVReturnCode::InsufficientStreamsAvailableOpenSocketConnection; break;
    case EMSGSIZE: code = ZEVReturnCode::MessageTooLongSocketConnection; break;
    case EPROTONOSUPPORT: code = ZEVReturnCode::UnableOpenSocketConnectionUnsupportedProtocol; break;
    default: code = ZEVReturnCode::SocketErrorOccurred; break;
    }
    ZEV_TRACE_DETAIL("LastError is %i \n", number);
    ZEV_RETURN(code);
}

void ZEVSocketConnection::clearFailedCallError() { failedCallErrno = 0; }

int ZEVSocketConnection::failedCallError() { return failedCallErrno; }

RWCString ZEVSocketConnection::failureCause(unsigned code) {
    if (failedCallErrno != 0) return RWCString(ZEVGetLastErrorText(failedCallErrno).c_str());
    switch (code) {
    case ZEVReturnCode::TheSocketConnectionTerminated: return "no errno: the peer closed the connection";
    case ZEVReturnCode::TheSocketRequestTimed: return "no errno: the time limit ran out";
    case ZEVReturnCode::MessageTooLongSocketConnection: return "no errno: the frame is longer than the agent takes";
    case ZEVReturnCode::OutOfStorage: return "no errno: no storage for the frame";
    default: return "no errno";
    }
}

long long ZEVSocketConnection::millisWaitingForPeer() const {
    const long long since = peerWaitSince.load(std::memory_order_relaxed);
    if (since == 0) return 0;
    const long long waited = steadyMillis() - since;
    return waited > 0 ? waited : 1;
}

void ZEVSocketConnection::logSocketError(const char* operation, unsigned code, const char* function,
                                         int line) const {
    ZEV_ENTRY("ZEVSocketConnection::logSocketError", ZEV_PRIVATE);
    const RWCString errorText = failureCause(code);
    const char* description = ZEVReturnCode::getDescription(code);
    if (shutDownHere.load()) {
        ZEV_TRACE_FLOW("Socket %s ended on connection %s, which this side shut down: %s (%s)", operation,
                       name.data(), description, errorText.data());
    } else if (ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment()) {
        environment->getLog()->LogError(__FILE__, function, line, 79, operation, name.data(), description,
                                        errorText.data());
    } else {
        ZEV_TRACE_ERROR("Socket %s failed on connection %s: %s (%s)", operation, name.data(), description,
                         errorText.data());
    }
}

ZEVSocketConnection::Deadline ZEVSocketConnection::Deadline::after(long seconds) {
    const long longest = 100L * 365 * 24 * 3600;
    Deadline deadline{seconds != 0, Clock::now()};
    if (deadline.limited) deadline.at += std::chrono::seconds(seconds > longest ? longest : seconds);
    return deadline;
}

long long ZEVSocketConnection::Deadline::millisLeft() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count();
}

unsigned ZEVSocketConnection::waitReady(int descriptor, short events, const Deadline& deadline) {
    ZEV_ENTRY("ZEVSocketConnection::waitReady", ZEV_PRIVATE);
    // Told to other threads while it lasts: a wait that goes on with nothing moving is a stall.
    struct PeerWait {
        std::atomic<long long>& since;
        explicit PeerWait(std::atomic<long long>& at) : since(at) { since.store(steadyMillis(), std::memory_order_relaxed); }
        ~PeerWait() { since.store(0, std::memory_order_relaxed); }
    } waiting(peerWaitSince);
    for (;;) {
        long long left = deadline.limited ? deadline.millisLeft() : -1;
        if (deadline.limited && left <= 0) {
            clearFailedCallError();
            ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheSocketRequestTimed));
        }
        pollfd wanted{descriptor, events, 0};
        int rc = ::poll(&wanted, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (rc > 0) ZEV_RETURN(0u);
        if (rc == 0) continue;  // the deadline decides, not poll's rounding
        unsigned code = determineError();
        if (code != ZEVReturnCode::SocketRequestInterruptedSignal) ZEV_RETURN(code);
    }
}

unsigned ZEVSocketConnection::waitReadable(int descriptor, long long millis) {
    Deadline deadline{true, Clock::now() + std::chrono::milliseconds(millis)};
    return waitReady(descriptor, POLLIN, deadline);
}

unsigned ZEVSocketConnection::waitForSocketOrTimeout(long seconds, int& descriptor) {
    ZEV_ENTRY("ZEVSocketConnection::waitForSocketOrTimeout", ZEV_RESTRICTED);
    // Far beyond any wait the agent asks for; keeps the millisecond count from overflowing.
    const long longest = 100L * 365 * 24 * 3600;
    ZEV_RETURN(waitReadable(descriptor, static_cast<long long>(seconds > longest ? longest : seconds) * 1000));
}

// Repeats `step` (given the bytes done so far and the flags of the call; it answers what one
// recv or send call answers) until `total` bytes went through. The calls never block: the
// waits for the peer are made in poll, where other threads can see them (millisWaitingForPeer).
// A signal only repeats the call; an end of stream, a deadline that passed or any other
// failure leaves the stream part-way through a frame, so the connection breaks.
template <class Step>
unsigned ZEVSocketConnection::transferAll(std::size_t total, short events, const Deadline& deadline, Step step) {
    const int flags = MSG_DONTWAIT;
    std::size_t done = 0;
    while (done < total) {
        ssize_t n = step(done, flags);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        unsigned code;
        if (n == 0) {
            // The peer closed its side: no call failed, so there is no errno to give.
            clearFailedCallError();
            code = ZEVReturnCode::TheSocketConnectionTerminated;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            code = waitReady(socketDescriptor, events, deadline);
            if (code == 0) continue;
        } else {
            code = determineError();
            if (code == ZEVReturnCode::SocketRequestInterruptedSignal) continue;
        }
        markBroken();
        return code;
    }
    return 0u;
}

unsigned ZEVSocketConnection::receiveInto(char* area, std::size_t length) {
    ZEV_ENTRY("ZEVSocketConnection::receiveInto", ZEV_RESTRICTED);
    clearFailedCallError();
    ZEV_RETURN(transferAll(length, POLLIN, Deadline::after(0), [&](std::size_t done, int flags) {
        return ::recv(socketDescriptor, area + done, length - done, flags);
    }));
}

unsigned ZEVSocketConnection::sendFrom(const char* area, std::size_t length) {
    ZEV_ENTRY("ZEVSocketConnection::sendFrom", ZEV_RESTRICTED);
    clearFailedCallError();
    ZEV_RETURN(transferAll(length, POLLOUT, Deadline::after(getSendTimeout()), [&](std::size_t done, int flags) {
        return ::send(socketDescriptor, area + done, length - done, flags | MSG_NOSIGNAL);
    }));
}

unsigned ZEVSocketConnection::sendFrame(const char* payload, std::size_t length, const Deadline& deadline) {
    ZEV_ENTRY("ZEVSocketConnection::sendFrame", ZEV_PRIVATE);
    unsigned char prefix[4] = {static_cast<unsigned char>((length >> 24) & 0xFF),
                               static_cast<unsigned char>((length >> 16) & 0xFF),
                               static_cast<unsigned char>((length >> 8) & 0xFF),
                               static_cast<unsigned char>(length & 0xFF)};
    // One call for length and payload: no small segment waiting on the peer's delayed ACK.
    iovec parts[2] = {{prefix, sizeof prefix}, {const_cast<char*>(payload), length}};
    auto sendRest = [&](std::size_t done, int flags) {
        iovec rest[2];
        int count = 0;
        if (done < sizeof prefix) {
            rest[count++] = {prefix + done, sizeof prefix - done};
            if (length) rest[count++] = parts[1];
        } else {
            std::size_t into = done - sizeof prefix;
            rest[count++] = {const_cast<char*>(payload) + into, length - into};
        }
        msghdr message{};
        message.msg_iov = rest;
        message.msg_iovlen = static_cast<std::size_t>(count);
        return ::sendmsg(socketDescriptor, &message, flags | MSG_NOSIGNAL);
    };
    ZEV_RETURN(transferAll(sizeof prefix + length, POLLOUT, deadline, sendRest));
}

unsigned ZEVSocketConnection::Send(const ZEVBuffer& buffer) {
    ZEV_ENTRY("ZEVSocketConnection::Send", ZEV_PUBLIC);
    if (isBroken()) {
        ZEV_TRACE_DETAIL("Connection %s is broken: nothing sent", name.data());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheSocketConnectionTerminated));
    }
    std::size_t length = buffer.length();
    unsigned code;
    clearFailedCallError();
    if (length > MaxFrameLength) {
        // Nothing went out, so the stream is still at a frame boundary.
        ZEV_TRACE_ERROR("Frame of %zu bytes not sent on %s: longer than %zu", length, name.data(),
                        MaxFrameLength);
        code = ZEVReturnCode::MessageTooLongSocketConnection;
    } else {
        code = sendFrame(buffer.data(), length, Deadline::after(getSendTimeout()));
    }
    if (code != 0) {
        logSocketError("Send", code, "ZEVSocketConnection::Send", __LINE__);
    } else if (ZEV_TRACE_ON(TAV6_DETAIL)) {
        RWCString title = titleWithName("Data sent across socket ", name);
        TAV6_Dump(&zevTraceBlock_, __LINE__, buffer.data(), length, title.data());
    }
    ZEV_RETURN(code);
}

unsigned ZEVSocketConnection::receivePayload(std::size_t length, const Deadline& deadline, RWCString& payload) {
    ZEV_ENTRY("ZEVSocketConnection::receivePayload", ZEV_PRIVATE);
    // The announced length is only a claim: memory is taken a piece at a time, each piece as
    // large as what the peer has filled so far, so what is held follows what came. The pieces
    // are not copied as they grow; the payload is put together once, at the end, so that a
    // large frame passes through fresh memory twice rather than over three times.
    struct Piece {
        char* area;
        std::size_t size;
    };
    // A first step, then pieces doubling what came: MaxFrameLength needs at most
    // 2 + log2(MaxFrameLength / ReceiveAreaStep) of them, and no frame allocates for the list.
    static_assert(MaxFrameLength / ReceiveAreaStep <= (std::size_t{1} << 14), "the piece list is too short");
    std::array<Piece, 16> pieces;
    std::size_t count = 0;
    std::size_t filled = 0;
    unsigned code = 0;
    while (code == 0 && filled < length) {
        const std::size_t size = std::min(std::max(filled, ReceiveAreaStep), length - filled);
        char* area = static_cast<char*>(ZEVMemoryManager::operator new(size));
        if (!area) {
            markBroken();
            clearFailedCallError();
            code = ZEVReturnCode::OutOfStorage;
            break;
        }
        pieces[count++] = {area, size};
        code = transferAll(size, POLLIN, deadline, [&](std::size_t done, int flags) {
            return ::recv(socketDescriptor, area + done, size - done, flags);
        });
        if (code == 0) filled += size;
    }
    if (code == 0) {
        std::string bytes;
        bytes.reserve(length);
        for (std::size_t i = 0; i < count; ++i) bytes.append(pieces[i].area, pieces[i].size);
        payload = RWCString(std::move(bytes));
    }
    for (std::size_t i = 0; i < count; ++i) ZEVMemoryManager::operator delete(pieces[i].area, pieces[i].size);
    ZEV_RETURN(code);
}

ZEVBuffer* ZEVSocketConnection::receive(ZEVReturnCode& rc, long timeoutSeconds,
                                        _TimeoutMessageRequired timeoutMessage) {
    ZEV_ENTRY("ZEVSocketConnection::receive", ZEV_PUBLIC);
    if (isBroken()) {
        ZEV_TRACE_DETAIL("Connection %s is broken: nothing received", name.data());
        rc = static_cast<unsigned>(ZEVReturnCode::TheSocketConnectionTerminated);
        ZEV_RETURN(static_cast<ZEVBuffer*>(nullptr));
    }
    // One limit for the whole frame: a peer that trickles bytes cannot stretch it.
    const Deadline deadline = Deadline::after(timeoutSeconds);
    rc = 0u;
    clearFailedCallError();
    if (deadline.limited) {
        rc = waitReady(socketDescriptor, POLLIN, deadline);
        if (rc.bad()) {
            ZEV_TRACE_DETAIL("Bad return code from receive %i Name = %s", static_cast<int>(static_cast<unsigned>(rc)),
                             name.data());
            ZEV_RETURN(static_cast<ZEVBuffer*>(nullptr));
        }
    }

    ZEVBuffer* buffer = nullptr;
    unsigned char prefix[4];
    rc = transferAll(sizeof prefix, POLLIN, deadline, [&](std::size_t done, int flags) {
        return ::recv(socketDescriptor, prefix + done, sizeof prefix - done, flags);
    });
    if (rc.OK()) {
        std::size_t length = (static_cast<std::size_t>(prefix[0]) << 24) | (static_cast<std::size_t>(prefix[1]) << 16) |
                             (static_cast<std::size_t>(prefix[2]) << 8) | static_cast<std::size_t>(prefix[3]);
        ZEV_TRACE_DETAIL("About to receive message of length %zu \n", length);
        if (length > MaxFrameLength) {
            // The peer asks for more than any record needs; its bytes are not read, so the
            // stream cannot be resynchronised.
            ZEV_TRACE_ERROR("Frame of %zu bytes refused on %s: longer than %zu", length, name.data(),
                            MaxFrameLength);
            markBroken();
            clearFailedCallError();
            rc = static_cast<unsigned>(ZEVReturnCode::MessageTooLongSocketConnection);
        } else {
            RWCString payload;
            rc = receivePayload(length, deadline, payload);
            if (rc.OK()) {
                buffer = new ZEVBuffer(*this, std::move(payload));
                if (!buffer) rc = static_cast<unsigned>(ZEVReturnCode::OutOfStorage);
                else frameReceived.store(true, std::memory_order_release);
            }
        }
    }

    if (buffer && ZEV_TRACE_ON(TAV6_DETAIL)) {
        RWCString title = titleWithName("Data received from socket ", name);
        TAV6_Dump(&zevTraceBlock_, __LINE__, buffer->data(), buffer->length(), title.data());
    }
    if (rc.bad() && !(rc == ZEVReturnCode::TheSocketRequestTimed && timeoutMessage == NoTimeoutMessage))
        logSocketError("Receive", rc, "ZEVSocketConnection::receive", __LINE__);
    ZEV_RETURN(buffer);
}

extern "C" void ZEVSocketSignalHandler(int signalNumber) {
    ZEV_ENTRY_TRACE_ONLY("ZEVSocketSignalHandler", ZEV_PRIVATE);
    ZEV_TRACE_ERROR("ZEVSocketSignalHandler Receive Signal = %d\n", signalNumber);
}
