// One TCP connection of the collector session. A record travels as one frame: a 4-byte
// big-endian payload length, then the payload.
//
// Failures are return codes 15 to 30 (see determineError) and agent message 79, which names
// the errno of the system call that failed, or says why no call failed (the peer closed the
// connection, the time ran out). Beyond the plain transfer the connection guards itself:
// - a frame longer than MaxFrameLength is refused (code 28) in either direction; a received
//   one also breaks the connection, since its bytes can no longer be skipped safely;
// - once a transfer failed part-way the byte stream no longer starts at a frame boundary,
//   so the connection is broken for good: every later Send and receive answers 16 at once;
// - a connection this side shut down (shutdownSocket) is broken too, and a transfer the shut
//   down cut short is traced, not logged as message 79: this side ended it on purpose;
// - every descriptor is close-on-exec, sends never raise SIGPIPE, a frame goes out in one
//   sendmsg (length and payload together), and waits use poll;
// - a time limit covers a whole frame: receive's limit runs from the call to the frame's last
//   byte (length prefix and payload), Send's from the call to the last byte handed to the
//   system. A limit that runs out before the first byte of a received frame answers 30 and
//   the connection goes on; one that runs out part-way answers 30 and breaks it;
// - a received frame's memory follows its data: the area starts at ReceiveAreaStep bytes (or
//   the announced length, when smaller) and doubles only as bytes arrive, so an announced
//   length costs nothing until the peer actually sends it.
// - every transfer waits for the peer in poll, and the connection tells any thread how long
//   the one under way has waited with nothing moving (millisWaitingForPeer), so that a stalled
//   exchange can be told from one that goes on.
//
// Send and receive are used by one thread at a time; the class takes no lock for them.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>

class ZEVBuffer;

class ZEVSocketConnection : public ZEVCollectable {
public:
    // Third argument of receive: with NoTimeoutMessage a time-out logs no message 79.
    enum _TimeoutMessageRequired { TimeoutMessage = 0, NoTimeoutMessage = 1 };

    static const RWClassID ClassId = 32756;
    // The longest payload accepted or sent: 16 MiB.
    static const std::size_t MaxFrameLength = 16u * 1024u * 1024u;
    // The first reservation for a received payload; it doubles as the data fills it.
    static constexpr std::size_t ReceiveAreaStep = 64u * 1024u;
    // Send's time limit until setSendTimeout changes it: the default of the agent's
    // socket time-out, which limits receives as well.
    static constexpr long DefaultSendTimeout = 300;

    // A new TCP socket, not yet connected, addressed to 127.0.0.1 and the port.
    ZEVSocketConnection(unsigned short port, const char* name);
    // Wraps a descriptor that accept returned; usable at once.
    ZEVSocketConnection(int descriptor, unsigned short port, const char* name);
    // Shuts the connection down both ways and closes it.
    ~ZEVSocketConnection() override;
    ZEVSocketConnection(const ZEVSocketConnection&) = delete;
    ZEVSocketConnection& operator=(const ZEVSocketConnection&) = delete;

    RWClassID isA() const override { return ClassId; }
    // Equal only to this very connection.
    bool isEqual(const RWCollectable* other) const override;

    // Sends the buffer's bytes as one frame within the send time limit. 0 when the whole
    // frame went out; 30 (and a broken connection) when the peer did not take it in time.
    virtual unsigned Send(const ZEVBuffer& buffer);
    // Receives one frame into a new buffer bound to this connection (the caller deletes
    // it), or answers null. The timeout limits the whole frame; 0 waits for as long as it
    // takes.
    virtual ZEVBuffer* receive(ZEVReturnCode& rc, long timeoutSeconds,
                               _TimeoutMessageRequired timeoutMessage);

    // The return code of the calling thread's errno, which it also records as the errno of
    // the thread's failed call, for message 79.
    static unsigned determineError();
    // The errno of the calling thread's last failed call; 0 when its last failure was none
    // (the peer closed the connection, a time limit ran out).
    static int failedCallError();
    // Waits until the descriptor is readable (for a listening socket: a connection is
    // waiting). 0, 30 when the time ran out, or the code of a failed wait.
    unsigned waitForSocketOrTimeout(long seconds, int& descriptor);
    // Transfer exactly `length` bytes. 0 when all went through. receiveInto waits without
    // limit; sendFrom within the send time limit.
    unsigned receiveInto(char* area, std::size_t length);
    unsigned sendFrom(const char* area, std::size_t length);

    // Seconds a Send may take; 0 lets it wait for as long as the peer takes.
    void setSendTimeout(long seconds) { sendTimeout.store(seconds < 0 ? 0 : seconds, std::memory_order_relaxed); }
    long getSendTimeout() const { return sendTimeout.load(std::memory_order_relaxed); }
    // True once a whole frame came in on this connection (any thread may ask).
    bool hasReceivedFrame() const { return frameReceived.load(std::memory_order_acquire); }
    // How long the transfer under way has waited for the peer with nothing moving, in
    // milliseconds; 0 while no transfer waits (none runs, or bytes are moving). Any thread may ask.
    long long millisWaitingForPeer() const;

    // Shuts the connection down both ways without closing the descriptor; the connection is
    // broken from here on (see above).
    void shutdownSocket();
    void setConnectionName(const char* name);
    int ok() const { return usable; }

    const RWCString& getConnectionName() const { return name; }
    const ZEVReturnCode& getReturnCode() const { return returnCode; }
    unsigned short getPort() const { return port; }
    int getSocketDescriptor() const { return socketDescriptor; }
    // 1 once a transfer failed part-way (see above).
    int isBroken() const { return broken.load(std::memory_order_relaxed) ? 1 : 0; }

protected:
    // Logs message 79 for the operation ("Send", "Receive", "bind or listen") that failed with
    // `code` on this thread: with the errno of its failed call, or why no call failed.
    void logSocketError(const char* operation, unsigned code, const char* function, int line) const;
    // Forgets the errno of the calling thread's last failed call: an operation that fails
    // without a failed call (an end of stream, a time limit) then names none.
    static void clearFailedCallError();
    // What message 79 shows for a failure with `code`: the errno of the calling thread's failed
    // call and its text, or, when no call failed, why the operation ended.
    static RWCString failureCause(unsigned code);
    // Waits up to `millis` milliseconds for the descriptor to become readable, repeating
    // after signals with the time that is left; a limit of 0 or less has run out already.
    unsigned waitReadable(int descriptor, long long millis);
    void markBroken() { broken.store(true, std::memory_order_relaxed); }

    unsigned short port;
    sockaddr_in address;
    int socketDescriptor;
    int usable;
    ZEVReturnCode returnCode;
    RWCString name;

private:
    // The end of one operation's time limit; an unlimited one never ends.
    struct Deadline {
        bool limited;
        std::chrono::steady_clock::time_point at;
        static Deadline after(long seconds);
        long long millisLeft() const;
    };

    // Waits until the descriptor is ready for `events` (POLLIN or POLLOUT) or the deadline
    // passed (30), repeating after signals.
    unsigned waitReady(int descriptor, short events, const Deadline& deadline);
    // Sends the length prefix and the payload in one sendmsg, looping over partial sends.
    unsigned sendFrame(const char* payload, std::size_t length, const Deadline& deadline);
    // Reads the payload of an announced length into pieces that grow with the data; on
    // success `payload` holds the bytes.
    unsigned receivePayload(std::size_t length, const Deadline& deadline, RWCString& payload);
    // The loop of every transfer over partial calls, signals and failures. A limited
    // deadline makes each call non-blocking and waits for `events` with the time left.
    template <class Step>
    unsigned transferAll(std::size_t total, short events, const Deadline& deadline, Step step);

    std::atomic<bool> broken{false};
    std::atomic<bool> shutDownHere{false};
    std::atomic<bool> frameReceived{false};
    std::atomic<long> sendTimeout{DefaultSendTimeout};
    // Since when (steady-clock milliseconds) the transfer under way waits in poll; 0 when none.
    std::atomic<long long> peerWaitSince{0};
};

// The SIGPIPE handler of the collector session: traces the signal and nothing else. Sends use
// MSG_NOSIGNAL, so the agent has no need to install it.
extern "C" void ZEVSocketSignalHandler(int signalNumber);
