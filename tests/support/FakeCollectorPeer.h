// The in-JVM data collector's end of a collector session, played by the tests over real TCP
// on the loopback interface. It connects to the agent's listener (or listens for the agent
// to connect), sends any bytes it is given, well-formed frames or not, in one piece or in
// many, reads the frames the agent sends, and closes or resets the connection on demand.
//
// It uses nothing of the agent: frames come from WireWriter (WireBytes.h).
#pragma once

#include "tests/support/WireBytes.h"

#include <cstdint>
#include <optional>

namespace zevtest {

class FakeCollectorPeer {
public:
    FakeCollectorPeer() = default;
    ~FakeCollectorPeer();
    FakeCollectorPeer(const FakeCollectorPeer&) = delete;
    FakeCollectorPeer& operator=(const FakeCollectorPeer&) = delete;

    // Connects to the port at the IPv4 address (dotted text). Answers false on failure.
    bool connectTo(std::uint16_t port, const char* address = "127.0.0.1");

    // Listens on an ephemeral port of the loopback interface; port() tells which.
    bool listenOnLoopback();
    // Accepts one connection within the time limit; the listening socket stays open.
    bool acceptOne(int timeoutMillis);
    std::uint16_t port() const { return listenPort; }

    // Sends every byte with as few calls as the kernel allows.
    bool sendBytes(const Bytes& bytes);
    // Sends the bytes in pieces of at most `pieceSize` bytes, each in its own call with
    // Nagle's algorithm off and a short pause between pieces, so the receiver tends to see
    // them arrive apart.
    bool sendInPieces(const Bytes& bytes, std::size_t pieceSize);
    bool sendFrame(const Bytes& payload) { return sendBytes(frameOf(payload)); }
    bool sendRecord(const WireWriter& record) { return sendBytes(record.frame()); }

    // Reads one frame's payload: the 4-byte length and that many bytes, within the time
    // limit. Nothing on time-out, end of stream or error.
    std::optional<Bytes> readFrame(int timeoutMillis);
    // True when the agent closed its side: the next read sees the end of the stream (or a
    // reset) within the time limit.
    bool seesEndOfStream(int timeoutMillis);
    // The limit of a wait that only the agent ends: a test that waits so states no speed,
    // and a hang shows as its own time limit running out.
    static constexpr int NoTimeLimit = -1;

    // Ends the sending direction only (the agent reads the end of the stream).
    void closeWrite();
    void close();
    // Closes with a reset instead of the orderly end: the agent's next transfer fails.
    void reset();

    int descriptor() const { return connection; }

private:
    bool readExactly(std::uint8_t* area, std::size_t length, int timeoutMillis);

    int connection = -1;
    int listener = -1;
    std::uint16_t listenPort = 0;
};

}  // namespace zevtest
