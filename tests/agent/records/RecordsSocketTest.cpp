// The collector session over real TCP on loopback: the agent's listening socket and its
// accepted connections against the test peer, framing in every shape the stream can take,
// and every failure the connection reports (codes 15, 16, 28, 30 and message 79).
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVClientSocket.h"
#include "agent/records/ZEVServerSocket.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "tests/agent/records/RecordDoubles.h"
#include "tests/agent/records/RecordsTestSupport.h"
#include "tests/support/FakeCollectorPeer.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace recordstest;
using zevtest::FakeCollectorPeer;
using zevtest::WireWriter;

namespace {

const auto* const agentEnvironment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

const long Patient = 20;  // seconds: generous limits for anything that should happen at once
const int PatientMillis = 20000;
const char* const Message79 = "ZEV0079E";

// A listening socket on a free port and one peer connected to it and accepted.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Default disposition: a SIGPIPE from any send would end the test program.
        signal(SIGPIPE, SIG_DFL);
        server = std::make_unique<ZEVServerSocket>(0, "Server Socket", 100);
        ASSERT_EQ(server->ok(), 1);
        ASSERT_NE(server->getPort(), 0);
    }

    ZEVSocketConnection* acceptPeer(FakeCollectorPeer& peer) {
        if (!peer.connectTo(server->getPort())) return nullptr;
        ZEVReturnCode rc;
        ZEVSocketConnection* connection = server->clientAccept(rc, Patient);
        EXPECT_EQ(static_cast<unsigned>(rc), 0u);
        return connection;
    }

    std::unique_ptr<ZEVBuffer> receive(ZEVSocketConnection& connection, ZEVReturnCode& rc, long timeout = Patient) {
        return std::unique_ptr<ZEVBuffer>(connection.receive(rc, timeout, ZEVSocketConnection::TimeoutMessage));
    }

    std::unique_ptr<ZEVServerSocket> server;
};

TEST_F(SessionTest, RecordsRoundTripInBothDirections) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    connection->setConnectionName("server1");

    for (const char* name : {"request-example", "abbreviation-sample", "sample-values"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(peer.sendBytes(goldenFrame(name)));
        ZEVReturnCode rc;
        auto buffer = receive(*connection, rc);
        ASSERT_EQ(static_cast<unsigned>(rc), 0u);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->getConnection(), connection);
        EXPECT_EQ(bytesOf(*buffer), goldenPayload(name));
        std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
        ASSERT_NE(record, nullptr);

        EXPECT_EQ(record->send(*connection), 0u);
        auto echoed = peer.readFrame(PatientMillis);
        ASSERT_TRUE(echoed.has_value());
        EXPECT_EQ(zevtest::toHex(*echoed), zevtest::toHex(goldenPayload(name)));
    }

    // A frame of length 0 is an empty buffer, and no record.
    ASSERT_TRUE(peer.sendFrame({}));
    ZEVReturnCode rc;
    auto empty = receive(*connection, rc);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_EQ(ZEVTransportableData::buildFromBuffer(*empty), nullptr);
}

TEST_F(SessionTest, TwoFramesInOneSegmentAndOneFrameInManyPieces) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);

    ASSERT_TRUE(peer.sendBytes(zevtest::concat({goldenFrame("request-example"), goldenFrame("sample-values")})));
    for (const char* name : {"request-example", "sample-values"}) {
        ZEVReturnCode rc;
        auto buffer = receive(*connection, rc);
        ASSERT_NE(buffer, nullptr) << name;
        EXPECT_EQ(bytesOf(*buffer), goldenPayload(name)) << name;
    }

    // Pieces of 3 bytes cut the length prefix and every field.
    ASSERT_TRUE(peer.sendInPieces(goldenFrame("abbreviation-sample"), 3));
    ZEVReturnCode rc;
    auto buffer = receive(*connection, rc);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(bytesOf(*buffer), goldenPayload("abbreviation-sample"));
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->getStringData(1020).data()), "com.example.shop.OrderServlet.doGet");
}

TEST_F(SessionTest, PeerCloseGives16AndMessage79ThenTheConnectionStaysBroken) {
    const Bytes frame = goldenFrame("request-example");
    struct Case {
        const char* what;
        std::size_t bytesBeforeClose;
    };
    const Case cases[] = {{"before a frame", 0}, {"inside the length", 2}, {"inside the payload", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCollectorPeer peer;
        ZEVSocketConnection* connection = acceptPeer(peer);
        ASSERT_NE(connection, nullptr);
        if (c.bytesBeforeClose) {
            ASSERT_TRUE(peer.sendBytes(Bytes(frame.begin(), frame.begin() + static_cast<long>(c.bytesBeforeClose))));
        }
        peer.closeWrite();

        TAV6_Capture capture;
        ZEVReturnCode rc;
        // What an earlier call left in errno is not the cause of this failure.
        errno = EAGAIN;
        EXPECT_EQ(receive(*connection, rc), nullptr);
        EXPECT_EQ(static_cast<unsigned>(rc), 16u);
        // An accepted connection has no name until its server gives it one. No call failed:
        // the message names no errno, and says the peer closed the connection.
        EXPECT_EQ(countLines(capture.lines(), {Message79, "Receive", "**unknown**",
                                               "The socket connection has been terminated",
                                               "(no errno: the peer closed the connection)"}),
                  1u);
        EXPECT_EQ(countLines(capture.lines(), {Message79, "errno="}), 0u);
        EXPECT_EQ(connection->isBroken(), 1);

        // Later calls answer 16 at once, without touching the stream or logging again.
        EXPECT_EQ(receive(*connection, rc, 0), nullptr);
        EXPECT_EQ(static_cast<unsigned>(rc), 16u);
        ZEVBuffer buffer(*connection);
        buffer.streamInt(1);
        EXPECT_EQ(connection->Send(buffer), 16u);
        EXPECT_EQ(countLines(capture.lines(), {Message79}), 1u);
        server->deleteSocket(connection);
    }
}

// A peer that resets the connection fails the agent's receive: the message names that call's
// errno, not one of another thread's failure in the meantime. The other thread's call fails
// right after this thread's failed receive has been classified (its detail line, which the
// capture's watch acts on, on this thread) and before the message is written.
TEST_F(SessionTest, AResetPeerIsNamedByTheErrnoOfTheFailedReceive) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    connection->setConnectionName("server1");
    peer.reset();
    TraceFlags detail("ZEVCSOCK", TAV6_FlagsFor("ZEVCSOCK") | TAV6_DETAIL);
    TAV6_Capture capture;
    const std::thread::id receiving = std::this_thread::get_id();
    int otherFailures = 0;
    capture.watch("LastError is " + std::to_string(ECONNRESET) + " ", [&](const TAV6_CapturedLine&) {
        if (std::this_thread::get_id() != receiving || otherFailures++ != 0) return;
        std::thread([] {
            errno = EBADF;
            ZEVSocketConnection::determineError();
        }).join();
    });
    ZEVReturnCode rc;
    EXPECT_EQ(receive(*connection, rc), nullptr);
    EXPECT_EQ(static_cast<unsigned>(rc), 15u);
    EXPECT_EQ(otherFailures, 1);
    EXPECT_EQ(countLines(capture.lines(), {"LastError is " + std::to_string(EBADF) + " "}), 1u);
    EXPECT_EQ(countLines(capture.lines(), {Message79, "Receive", "server1", "errno=" + std::to_string(ECONNRESET) + ","}),
              1u);
    EXPECT_EQ(countLines(capture.lines(), {Message79, "errno=" + std::to_string(EBADF) + ","}), 0u);
    server->deleteSocket(connection);
}

TEST_F(SessionTest, ReceiveTimeOutGives30AndNoMessageAndTheConnectionGoesOn) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    {
        TAV6_Capture capture;
        ZEVReturnCode rc;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(receive(*connection, rc, 1), nullptr);
        EXPECT_EQ(static_cast<unsigned>(rc), 30u);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        EXPECT_EQ(countLines(capture.lines(), {Message79}), 0u);
        EXPECT_EQ(connection->isBroken(), 0);
    }
    ASSERT_TRUE(peer.sendBytes(goldenFrame("end-marker")));
    ZEVReturnCode rc;
    auto buffer = receive(*connection, rc, 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(bytesOf(*buffer), goldenPayload("end-marker"));
}

void ignoreSignal(int) {}

TEST_F(SessionTest, SignalsDuringAWaitDoNotEndIt) {
    struct sigaction action {};
    action.sa_handler = &ignoreSignal;  // no SA_RESTART: the wait sees EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    pthread_t receiver = pthread_self();
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        // Pacing only: the frame comes last whatever the timing, so the outcome is fixed.
        for (int i = 0; i < 5 && !done.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pthread_kill(receiver, SIGUSR1);
        }
        peer.sendBytes(goldenFrame("end-marker"));
    });
    ZEVReturnCode rc;
    auto buffer = receive(*connection, rc);
    done = true;
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(static_cast<unsigned>(rc), 0u);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(bytesOf(*buffer), goldenPayload("end-marker"));
}

TEST_F(SessionTest, WritingToAResetPeerGives15AndTheProcessLivesOn) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    connection->setConnectionName("server1");
    peer.reset();
    // The reset makes the agent's end readable: wait for that event, not for a time.
    int descriptor = connection->getSocketDescriptor();
    ASSERT_EQ(connection->waitForSocketOrTimeout(Patient, descriptor), 0u);
    // Take the pending reset off the socket, so the send meets a dead connection (EPIPE),
    // the case that raises SIGPIPE unless the send suppresses it.
    char byte;
    ASSERT_EQ(::recv(descriptor, &byte, 1, 0), -1);
    ASSERT_EQ(errno, ECONNRESET);

    TAV6_Capture capture;
    std::unique_ptr<FixtureRecord> record(fixtures::makeRecord(ZEVTransportableData::Request, fixtures::ExampleRequest));
    record->set(13, 5);
    EXPECT_EQ(record->send(*connection), 15u);
    EXPECT_EQ(countLines(capture.lines(), {Message79, "Send", "server1", "A socket error has occurred",
                                           "errno=" + std::to_string(EPIPE) + ","}),
              1u);
    EXPECT_EQ(ZEVSocketConnection::failedCallError(), EPIPE);
    EXPECT_EQ(connection->isBroken(), 1);
    EXPECT_EQ(connection->sendFrom("x", 1), 15u);
}

TEST_F(SessionTest, FramesLongerThan16MiBAreRefused) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);

    // Sending: refused before a byte goes out, so the connection stays usable.
    {
        ZEVBuffer tooLong(*connection);
        tooLong.append(std::string(ZEVSocketConnection::MaxFrameLength + 1, 'x').c_str(),
                       ZEVSocketConnection::MaxFrameLength + 1);
        TAV6_Capture capture;
        EXPECT_EQ(tooLong.send(), 28u);
        EXPECT_EQ(countLines(capture.lines(), {Message79, "Send"}), 1u);
        EXPECT_EQ(connection->isBroken(), 0);
    }

    // Receiving exactly the limit works.
    const std::size_t limit = ZEVSocketConnection::MaxFrameLength;
    Bytes largest(limit, 0x5A);
    std::thread sender([&] { peer.sendFrame(largest); });
    ZEVReturnCode rc;
    auto buffer = receive(*connection, rc);
    sender.join();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->length(), limit);
    EXPECT_EQ(static_cast<unsigned char>((*buffer)[limit - 1]), 0x5A);

    // One byte more is refused from its length alone, and the connection is broken.
    ASSERT_TRUE(peer.sendBytes(zevtest::lengthPrefix(static_cast<std::uint32_t>(limit + 1))));
    TAV6_Capture capture;
    EXPECT_EQ(receive(*connection, rc), nullptr);
    EXPECT_EQ(static_cast<unsigned>(rc), 28u);
    EXPECT_EQ(countLines(capture.lines(), {Message79, "Receive", "Message is too long"}), 1u);
    EXPECT_EQ(connection->isBroken(), 1);
    EXPECT_EQ(receive(*connection, rc), nullptr);
    EXPECT_EQ(static_cast<unsigned>(rc), 16u);
}

// A transfer to or from a peer that stalls ends only by its time limit, and the timed-out
// code (30) and message 79 say it was the limit that ended it. Nothing here measures how
// long that took: a loaded machine may take any time to get there, and a transfer that
// ignored its limit would never end, which the test's own time limit reports.
TEST_F(SessionTest, OneTimeLimitCoversTheWholeFrame) {
    const Bytes frame = goldenFrame("request-example");
    struct Case {
        const char* what;
        std::size_t bytesSent;  // then the peer stalls
        int pauseMillis;        // between single bytes
        bool readWhole;
        long limit;  // seconds
    };
    // The steady sender's pauses keep its bytes arriving one by one, over about a fifth of a
    // second; its limit is three hundred times that, so that however far a loaded machine
    // stretches the pauses, the sender still finishes well inside it.
    const Case cases[] = {
        {"stalled inside the length", 2, 0, false, 2},
        {"stalled inside the payload", 6, 0, false, 2},
        {"slow but steady, inside the limit", frame.size(), 5, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCollectorPeer peer;
        ZEVSocketConnection* connection = acceptPeer(peer);
        ASSERT_NE(connection, nullptr);
        std::thread sender([&] {
            for (std::size_t i = 0; i < c.bytesSent; ++i) {
                peer.sendBytes(Bytes(1, frame[i]));
                std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMillis));
            }
        });
        TAV6_Capture capture;
        ZEVReturnCode rc;
        auto buffer = receive(*connection, rc, c.limit);
        sender.join();
        if (c.readWhole) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(bytesOf(*buffer), goldenPayload("request-example"));
            EXPECT_EQ(connection->isBroken(), 0);
        } else {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(static_cast<unsigned>(rc), 30u);
            // Part of a frame was consumed: the stream is lost for good.
            EXPECT_EQ(connection->isBroken(), 1);
            EXPECT_EQ(countLines(capture.lines(), {Message79, "Receive", "timed out"}), 1u);
        }
        server->deleteSocket(connection);
    }
}

TEST_F(SessionTest, ASendToAPeerThatNeverReadsEndsWithinItsLimit) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->getSendTimeout(), ZEVSocketConnection::DefaultSendTimeout);
    connection->setSendTimeout(1);
    // Larger than what the two ends' socket buffers hold together; the peer stays open and
    // never reads, so only the limit can end the send.
    ZEVBuffer large(*connection);
    const std::string bytes(ZEVSocketConnection::MaxFrameLength, 'x');
    large.append(bytes.c_str(), bytes.size());
    TAV6_Capture capture;
    EXPECT_EQ(connection->Send(large), 30u);
    EXPECT_EQ(connection->isBroken(), 1);
    EXPECT_EQ(countLines(capture.lines(), {Message79, "Send", "timed out"}), 1u);
}

TEST_F(SessionTest, ReceivedMemoryFollowsTheDataNotTheAnnouncedLength) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* connection = acceptPeer(peer);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.sendBytes(zevtest::concat({zevtest::lengthPrefix(ZEVSocketConnection::MaxFrameLength), Bytes(1, 7)})));
    const std::size_t before = ZEVMemoryManager::currentAllocation();
    std::atomic<bool> done{false};
    std::size_t most = before;
    std::thread receiver([&] {
        ZEVReturnCode rc;
        std::unique_ptr<ZEVBuffer> buffer(connection->receive(rc, 1, ZEVSocketConnection::TimeoutMessage));
        EXPECT_EQ(static_cast<unsigned>(rc), 30u);
        done = true;
    });
    while (!done) {
        most = std::max(most, ZEVMemoryManager::currentAllocation());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    receiver.join();
    EXPECT_LE(most - before, ZEVSocketConnection::ReceiveAreaStep + 4096);
}

// The collector listener's shape: one thread accepts, each connection's first frame is read
// by a thread of its own with a time limit, and answered. Peers that announce the largest
// frame and stall fill every pending slot without costing their announced length; each
// accepted one is let go when its limit runs out (30), a refused one at once, so that once
// all of them have seen their end every slot is free again and a well-behaved peer is
// answered at its first try. No step waits against a clock of its own: a limit that never
// ran out would leave a stalled peer waiting for its end, which the test's time limit reports.
TEST(Listener, StalledPeersCostLittleAndAWellBehavedPeerGetsThrough) {
    ZEVServerSocket server(0, "Server Socket", 100);
    ASSERT_EQ(server.ok(), 1);
    const long limit = 2;
    std::mutex outcomesMutex;
    std::vector<unsigned> outcomes;
    std::vector<std::thread> receivers;
    std::atomic<bool> stop{false};
    std::thread acceptor([&] {
        while (!stop) {
            ZEVReturnCode rc;
            ZEVSocketConnection* connection = server.clientAccept(rc, 1);
            if (!connection) continue;
            receivers.emplace_back([&, connection] {
                ZEVReturnCode received;
                std::unique_ptr<ZEVBuffer> buffer(connection->receive(received, limit, ZEVSocketConnection::TimeoutMessage));
                if (buffer) connection->Send(*buffer);
                {
                    std::lock_guard<std::mutex> hold(outcomesMutex);
                    outcomes.push_back(received);
                }
                server.deleteSocket(connection);
            });
        }
    });

    // The most memory in use while the stalled peers are pending.
    const std::size_t before = ZEVMemoryManager::currentAllocation();
    std::atomic<std::size_t> most{before};
    std::atomic<bool> measuring{true};
    std::thread measurer([&] {
        while (measuring) {
            std::size_t now = ZEVMemoryManager::currentAllocation();
            if (now > most) most = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    const Bytes stall = zevtest::concat({zevtest::lengthPrefix(ZEVSocketConnection::MaxFrameLength), Bytes(1, 7)});
    std::vector<std::unique_ptr<FakeCollectorPeer>> stalled;
    for (int i = 0; i < 200; ++i) {
        stalled.push_back(std::make_unique<FakeCollectorPeer>());
        ASSERT_TRUE(stalled.back()->connectTo(server.getPort()));
        ASSERT_TRUE(stalled.back()->sendBytes(stall));
    }
    for (auto& peer : stalled) EXPECT_TRUE(peer->seesEndOfStream(FakeCollectorPeer::NoTimeLimit));
    measuring = false;
    measurer.join();
    EXPECT_LT(most - before, std::size_t(64) << 20);

    FakeCollectorPeer wellBehaved;
    ASSERT_TRUE(wellBehaved.connectTo(server.getPort()));
    ASSERT_TRUE(wellBehaved.sendBytes(goldenFrame("end-marker")));
    auto echoed = wellBehaved.readFrame(FakeCollectorPeer::NoTimeLimit);
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(*echoed, goldenPayload("end-marker"));

    stop = true;
    acceptor.join();
    for (std::thread& receiver : receivers) receiver.join();
    // Every pending slot was taken by a stalled peer, and each of those ran out of time; the
    // one other connection was the well-behaved peer's.
    const std::size_t timedOut = static_cast<std::size_t>(std::count(outcomes.begin(), outcomes.end(), 30u));
    EXPECT_GE(timedOut, ZEVServerSocket::MaxPendingConnections);
    EXPECT_EQ(outcomes.size(), timedOut + 1);
}

TEST_F(SessionTest, PortInUseGivesMessage79BindOrListen) {
    TAV6_Capture capture;
    ZEVServerSocket second(server->getPort(), "Second Socket", 100);
    EXPECT_EQ(second.ok(), 0);
    EXPECT_EQ(static_cast<unsigned>(second.getReturnCode()), 15u);
    EXPECT_EQ(countLines(capture.lines(), {Message79, "bind or listen", "Second Socket", "errno="}), 1u);
}

TEST_F(SessionTest, AcceptWithoutAClientTimesOutWith30) {
    ZEVReturnCode rc;
    EXPECT_EQ(server->clientAccept(rc, 1), nullptr);
    EXPECT_EQ(static_cast<unsigned>(rc), 30u);
}

TEST_F(SessionTest, DeleteSocketDestroysOnlyConnectionsOfItsList) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* accepted = acceptPeer(peer);
    ASSERT_NE(accepted, nullptr);

    // Not in the list: left untouched (a destroyed object would show under the sanitizer).
    std::unique_ptr<ZEVSocketConnection> stray(new ZEVSocketConnection(1, "stray"));
    server->deleteSocket(stray.get());
    server->deleteSocket(nullptr);
    EXPECT_EQ(stray->ok(), 1);
    EXPECT_NE(fcntl(stray->getSocketDescriptor(), F_GETFD), -1);
    EXPECT_FALSE(peer.seesEndOfStream(200));

    server->deleteSocket(accepted);
    EXPECT_TRUE(peer.seesEndOfStream(PatientMillis));
}

TEST_F(SessionTest, DestroyingTheListenerClosesEveryAcceptedConnection) {
    FakeCollectorPeer first, second;
    ASSERT_NE(acceptPeer(first), nullptr);
    ASSERT_NE(acceptPeer(second), nullptr);
    server.reset();
    EXPECT_TRUE(first.seesEndOfStream(PatientMillis));
    EXPECT_TRUE(second.seesEndOfStream(PatientMillis));
}

TEST_F(SessionTest, DescriptorsAreCloseOnExecAndTheListenerReusesItsAddress) {
    FakeCollectorPeer peer;
    ZEVSocketConnection* accepted = acceptPeer(peer);
    ASSERT_NE(accepted, nullptr);
    ZEVClientSocket client(server->getPort(), "client", 0);
    ASSERT_EQ(client.ok(), 1);
    for (int descriptor : {server->getSocketDescriptor(), accepted->getSocketDescriptor(), client.getSocketDescriptor()})
        EXPECT_TRUE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC) << descriptor;
    int reuse = 0;
    socklen_t length = sizeof reuse;
    ASSERT_EQ(getsockopt(server->getSocketDescriptor(), SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
    EXPECT_NE(reuse, 0);
}

TEST(ClientSocket, ConnectsToALocalPortAndSendsFrames) {
    FakeCollectorPeer listener;
    ASSERT_TRUE(listener.listenOnLoopback());
    ZEVClientSocket client(listener.port(), "client", 0);
    ASSERT_EQ(client.ok(), 1);
    ASSERT_TRUE(listener.acceptOne(PatientMillis));
    std::unique_ptr<FixtureRecord> record(fixtures::makeRecord(ZEVTransportableData::Request, fixtures::ExampleRequest));
    record->set(13, 5);
    record->set(6, std::string("abc"));
    EXPECT_EQ(record->send(client), 0u);
    auto payload = listener.readFrame(PatientMillis);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(zevtest::toHex(*payload), zevtest::toHex(goldenPayload("request-example")));

    // An explicit address in network byte order.
    ZEVClientSocket explicitAddress(listener.port(), "client2", htonl(INADDR_LOOPBACK));
    EXPECT_EQ(explicitAddress.ok(), 1);
}

TEST(ClientSocket, ARefusedConnectLeavesItUnusable) {
    unsigned short port = 0;
    {
        // A port that was just listened on and is closed again refuses connections.
        FakeCollectorPeer listener;
        ASSERT_TRUE(listener.listenOnLoopback());
        port = listener.port();
    }
    ZEVClientSocket client(port, nullptr, 0);
    EXPECT_EQ(client.ok(), 0);
    EXPECT_EQ(static_cast<unsigned>(client.getReturnCode()), 15u);
    EXPECT_EQ(std::string(client.getConnectionName().data()), "**unknown**");
}

// ---- peers from other hosts --------------------------------------------------------------------

sockaddr_in addressOf(const char* dotted) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &a.sin_addr);
    return a;
}

TEST(PeerCheck, OnlyLoopbackOrTheAcceptedLocalAddressIsSameHost) {
    struct Case {
        const char* peer;
        const char* local;
        bool sameHost;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", true},   {"127.5.6.7", "127.0.0.1", true},
        {"127.0.0.1", "10.1.2.3", true},    {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.4", "10.1.2.3", false},    {"192.168.1.20", "127.0.0.1", false},
        {"128.0.0.1", "127.0.0.1", false},  {"0.0.0.0", "10.1.2.3", false},
        {"126.255.255.255", "127.0.0.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZEVServerSocket::isSameHostPeer(addressOf(c.peer), addressOf(c.local)), c.sameHost)
            << c.peer << " on " << c.local;
    sockaddr_in other = addressOf("127.0.0.1");
    other.sin_family = AF_INET6;
    EXPECT_FALSE(ZEVServerSocket::isSameHostPeer(other, addressOf("127.0.0.1")));
}

// A listener that treats the first caller as if it came from another host.
class FirstPeerFromElsewhere : public ZEVServerSocket {
public:
    FirstPeerFromElsewhere() : ZEVServerSocket(0, "Server Socket", 100) {}
    mutable int refused = 0;

protected:
    bool admitPeer(const sockaddr_in& peer, const sockaddr_in& local) const override {
        if (refused++ == 0) return false;
        return ZEVServerSocket::admitPeer(peer, local);
    }
};

TEST(PeerCheck, ARefusedPeerIsClosedUnreadAndAcceptingGoesOn) {
    FirstPeerFromElsewhere server;
    ASSERT_EQ(server.ok(), 1);
    FakeCollectorPeer outsider, local;
    ASSERT_TRUE(outsider.connectTo(server.getPort()));
    ASSERT_TRUE(outsider.sendBytes(goldenFrame("request-example")));
    ASSERT_TRUE(local.connectTo(server.getPort()));

    TAV6_Capture capture;
    ZEVReturnCode rc;
    ZEVSocketConnection* connection = server.clientAccept(rc, Patient);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(static_cast<unsigned>(rc), 0u);
    EXPECT_EQ(countLines(capture.lines(), {"refused", "not a peer on this host"}), 1u);
    EXPECT_TRUE(outsider.seesEndOfStream(PatientMillis));

    // The connection handed out is the local peer's.
    ASSERT_TRUE(local.sendBytes(goldenFrame("end-marker")));
    std::unique_ptr<ZEVBuffer> buffer(connection->receive(rc, Patient, ZEVSocketConnection::TimeoutMessage));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(bytesOf(*buffer), goldenPayload("end-marker"));
}

TEST(SocketDiagnostics, NamesHoldingPercentSignsAreDumpedAsText) {
    FakeCollectorPeer listener;
    ASSERT_TRUE(listener.listenOnLoopback());
    ZEVClientSocket client(listener.port(), "odd %s%n%x name", 0);
    ASSERT_EQ(client.ok(), 1);
    ASSERT_TRUE(listener.acceptOne(PatientMillis));
    TraceFlags detail("ZEVCSOCK", 0x90);
    TAV6_Capture capture;
    std::unique_ptr<FixtureRecord> record(fixtures::makeRecord(ZEVTransportableData::Sample, fixtures::EndSample));
    EXPECT_EQ(record->send(client), 0u);
    EXPECT_EQ(countLines(capture.lines(), {"Data sent across socket odd %s%n%x name"}), 1u);
}

TEST(SocketErrors, ErrorNumbersMapToTheirReturnCodes) {
    struct Case {
        int number;
        unsigned code;
    };
    const Case cases[] = {{EINTR, 27},  {EIO, 29},           {ENOMEM, 24},      {EACCES, 22},
                          {EMFILE, 23}, {ENOSR, 25},         {EMSGSIZE, 28},    {EPROTONOSUPPORT, 26},
                          {EPIPE, 15},  {ECONNRESET, 15},    {EADDRINUSE, 15},  {EBADF, 15}};
    for (const Case& c : cases) {
        errno = c.number;
        EXPECT_EQ(ZEVSocketConnection::determineError(), c.code) << c.number;
        EXPECT_EQ(ZEVSocketConnection::failedCallError(), c.number);
    }
}

}  // namespace
