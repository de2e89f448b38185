// The collector listener over real TCP on loopback, against the test peer of tests/support and
// an admission that plays the agent's server list: the PING handshake byte for byte, every
// refusal and what it leaves behind, first records that are no PING, silent and oversized
// peers, a busy port, failing accepts, shut-down in every state, and connections that outlive
// the loop.
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVResponse.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVServerSocket.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "platform/services/TAV6.h"
#include "tests/agent/protocol/FakeAdmission.h"
#include "tests/agent/protocol/ProtocolTestSupport.h"
#include "tests/support/FakeCollectorPeer.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using zevtest::Bytes;
using zevtest::FakeCollectorPeer;
using zevtest::WireWriter;
using protocoltest::FakeAdmission;
using protocoltest::answer;
using protocoltest::eventually;
using protocoltest::ping;

namespace {

// Used as the millisecond wait for readFrame, seesEndOfStream and the like wherever the listener
// should act at once. It is generous so a slow machine does not fail, and a passing test still
// waits only as long as the listener takes.
const int Patient = 20000;  // milliseconds: limits for what should happen at once
// Process id of the server that the fixture registers; pings naming it are claimed, and it appears
// in the refusal trace lines that BuildLevelMatrix checks.
const long long Pid = 4242;
// The lowest levels the listener accepts. BuildLevelMatrix refuses profiler 1203317 with 104 and
// accepts 1203318; it refuses workload 1304103 with 105 and accepts 1304104 or 0.
const long long ProfilerOK = 1203318;
const long long WorkloadOK = 1304104;

// Registered at static initialisation, so the agent environment exists before any test runs;
// start() reaches its product-event collector through it.
const auto* const agentEnvironment = ::testing::AddGlobalTestEnvironment(new protocoltest::AgentEnvironment);

// The listener's product events, as the product-events table would receive them.
std::mutex eventsLock;
// Filled by recordEvent on the listener's threads and read by the test thread, hence eventsLock
// around every access.
std::vector<std::string> listenerEvents;

// Push hook for the product-event collector: keeps only the description of events with the
// listener's message id and returns a default return code so the push carries on.
ZEVReturnCode recordEvent(const ZEVProductEventSample& event, void*) {
    std::lock_guard<std::mutex> hold(eventsLock);
    if (std::string(event.getMsgId().data()) == "ZEVXXXXE") listenerEvents.push_back(event.getMsgDesc().data());
    return ZEVReturnCode();
}

// Counts exact matches of the description among the recorded events; BuildLevelMatrix compares
// these counts with running totals across its cases.
std::size_t productEvents(const char* description) {
    std::lock_guard<std::mutex> hold(eventsLock);
    std::size_t n = 0;
    for (const std::string& text : listenerEvents) n += text == description ? 1 : 0;
    return n;
}

// A line counts when its full text contains every piece, in any order and anywhere; an empty list
// matches every line. For example {"ZEV0084E", "12345", " 1 seconds"} counts only lines holding
// all three.
std::size_t linesWith(const TAV6_Capture& capture, std::initializer_list<std::string> pieces) {
    std::size_t n = 0;
    for (const auto& line : capture.lines()) {
        bool all = true;
        for (const auto& piece : pieces) all = all && line.full.find(piece) != std::string::npos;
        if (all) ++n;
    }
    return n;
}

// Every test gets a fresh FakeAdmission, a Timing of short periods and a listener that start()
// creates; the listener is declared last, so it is destroyed before the admission it uses.
class ListenerTest : public ::testing::Test {
protected:
    // One server for Pid, with its fields set like the running, not excluded entries of
    // UnclaimedPingsAreRefusedWithDataZeroAndClosed.
    ListenerTest() {
        admission.servers.push_back({Pid, true, false, true, {}});
        // One-second periods let bind retries, accept timeouts and first-record waits happen
        // within a test. The accept pause starts at 1 s and is capped at 2 s, which is why three
        // injected failures log 1, 2 and 2 seconds.
        timing.bindRetrySeconds = 1;
        timing.acceptSeconds = 1;
        timing.firstFrameSeconds = 1;
        timing.acceptPauseFirstSeconds = 1;
        timing.acceptPauseMaxSeconds = 2;
    }
    // Stalled hand-overs end before the listener waits for them.
    ~ListenerTest() override {
        admission.openGate();
        monitor.reset();
    }

    // Timing is set before the thread starts so the loop sees the test's values. Port 0 lets the
    // system choose one; getBoundPort stays 0 until the bind succeeds, so the test waits for it.
    void start(unsigned short port = 0) {
        ZEVAgentEnvironment::getEnvironment()->getProductEventCollector()->setPushHook(recordEvent, nullptr);
        monitor = std::make_unique<ZEVProfilerSocketMonitor>(port, &admission);
        monitor->setTiming(timing);
        ASSERT_EQ(monitor->startBackgroundThread(), 1);
        if (port == 0) {
            ASSERT_TRUE(eventually([&] { return monitor->getBoundPort() != 0; }));
        }
    }

    // Connects a peer, sends the bytes and answers the listener's reply (nothing when none).
    std::optional<Bytes> exchange(FakeCollectorPeer& peer, const Bytes& frame) {
        EXPECT_TRUE(peer.connectTo(monitor->getBoundPort()));
        EXPECT_TRUE(peer.sendBytes(frame));
        // Gives nullopt when no whole frame arrives within Patient, which is the case for every
        // first record that gets no answer.
        return peer.readFrame(Patient);
    }

    // Sends a ping from Pid at the accepted levels and requires the exact accept answer: the same
    // id, OK, and data 1304232. Tests call it after other cases to show the listener still serves
    // new peers.
    void expectAccepted(long long id = 1) {
        FakeCollectorPeer peer;
        auto reply = exchange(peer, ping(id, Pid, ProfilerOK, WorkloadOK).frame());
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(zevtest::toHex(*reply), zevtest::toHex(answer(id, true, 1304232).bytes()));
    }

    FakeAdmission admission;
    ZEVProfilerSocketMonitor::Timing timing;
    std::unique_ptr<ZEVProfilerSocketMonitor> monitor;
};

// The profiler level is checked first: 1203317 is refused with 104 whatever the workload level. A
// workload level of 0 passes. Each refusal answers with its code as data, closes the connection,
// writes three trace lines and raises one product event of its kind; each acceptance hands the
// connection to server 0 and keeps it open.
TEST_F(ListenerTest, BuildLevelMatrix) {
    start();
    struct Case {
        long long profiler;
        long long workload;
        long long refusal;  // 0 accepted
    };
    // For example {1203318, 1304103, 105}: the profiler level passes, and the workload level is
    // one below 1304104, so the answer is a refusal with data 105.
    const Case cases[] = {{1203317, 0, 104},       {1203317, 1304103, 104}, {1203317, 1304104, 104},
                          {1203318, 0, 0},         {1203318, 1304103, 105}, {1203318, 1304104, 0}};
    std::size_t accepted = 0, profilerEvents = 0, workloadEvents = 0;
    // Ids start at 11 through the pre-increment, so each answer can be matched to the ping of its
    // own case.
    long long id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.profiler) + "/" + std::to_string(c.workload));
        // A capture per case, so the line counts below belong to this exchange only.
        TAV6_Capture capture;
        FakeCollectorPeer peer;
        auto reply = exchange(peer, ping(++id, Pid, c.profiler, c.workload).frame());
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(zevtest::toHex(*reply),
                  zevtest::toHex(answer(id, c.refusal == 0, c.refusal ? c.refusal : 1304232).bytes()));
        if (c.refusal) {
            EXPECT_TRUE(peer.seesEndOfStream(Patient));
            const char* what = c.refusal == 104 ? "Profiler" : "Workload Analysis";
            EXPECT_EQ(linesWith(capture, {"Error - ", what, " build level for Process Id 4242 is incompatible with the agent"}), 1u);
            std::string levels = c.refusal == 104 ? "Required build level is 1203318.  Actual build level is 1203317"
                                                  : "Required build level is 1304104.  Actual build level is 1304103";
            EXPECT_EQ(linesWith(capture, {levels}), 1u);
            EXPECT_EQ(linesWith(capture, {"Collector connection from 127.0.0.1:", "closed: ", "build level too old"}), 1u);
            (c.refusal == 104 ? profilerEvents : workloadEvents)++;
        } else {
            ++accepted;
            // The hand-over may finish after the answer reaches the peer, so the count of taken
            // connections is polled until it catches up.
            ASSERT_TRUE(eventually([&] { return admission.takenBy(0).size() == accepted; }));
            // 200 ms with no end of stream shows the accepted connection is kept open.
            EXPECT_FALSE(peer.seesEndOfStream(200));
        }
        // Running totals: each refusal adds exactly one event of its kind, and no acceptance adds
        // any.
        EXPECT_EQ(productEvents("Incompatible Profiler Build Level Detected"), profilerEvents);
        EXPECT_EQ(productEvents("Incompatible Workload Analysis Build Level Detected"), workloadEvents);
    }
}

// Refusals that carry no build level answer with keys 13 and 14 only (40 bytes) and close.
TEST_F(ListenerTest, UnclaimedPingsAreRefusedWithDataZeroAndClosed) {
    // Pid is known but not running, and 5151 appears only as excluded entries, listed twice, so
    // every ping here finds no server that claims it.
    admission.servers = {{Pid, false, false, true, {}},  // known but not running
                         {5151, true, true, true, {}},   // excluded
                         {5151, true, true, true, {}}};
    start();
    struct Case {
        const char* what;
        WireWriter frame;
        const char* trace;
    };
    // A fifth argument of 2 makes the ping come from a remote PMI process. The old-levels case
    // still gets data 0 rather than 104, so the source is rejected before any build level is
    // looked at.
    const Case cases[] = {
        {"unknown pid", ping(1, 9999, ProfilerOK, WorkloadOK), "no running, monitored application server"},
        {"server not running", ping(2, Pid, ProfilerOK, WorkloadOK), "no running, monitored application server"},
        {"only excluded servers", ping(3, 5151, ProfilerOK, WorkloadOK), "no running, monitored application server"},
        {"remote PMI", ping(4, Pid, ProfilerOK, WorkloadOK, 2), "Unexpected PING request from remote PMI process id 4242 is rejected"},
        {"remote PMI, old levels", ping(5, 7, 1, 1, 2), "Unexpected PING request from remote PMI process id 7 is rejected"},
    };
    long long id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAV6_Capture capture;
        FakeCollectorPeer peer;
        auto reply = exchange(peer, c.frame.frame());
        ASSERT_TRUE(reply.has_value());
        // 40 bytes: the same size that HandshakeAndPollSizes gives the refused answer with data 0,
        // since only keys 13 and 14 are written.
        EXPECT_EQ(reply->size(), 40u);
        // The pre-increment yields ids 1 to 5, in the order of the cases' pings.
        EXPECT_EQ(zevtest::toHex(*reply), zevtest::toHex(answer(++id, false, 0).bytes()));
        EXPECT_TRUE(peer.seesEndOfStream(Patient));
        EXPECT_EQ(linesWith(capture, {c.trace}), 1u);
        EXPECT_EQ(productEvents("Incompatible Profiler Build Level Detected"), 0u);
    }
    // No refusal may leave a connection with any server.
    for (std::size_t i = 0; i < admission.servers.size(); ++i) {
        EXPECT_TRUE(admission.takenBy(i).empty());
    }
}

// Two servers claim the same pid; the first in the list takes the connection, and the second gets
// nothing.
TEST_F(ListenerTest, FirstOfTwoClaimingServersWinsAndARefusingServerClosesTheConnection) {
    admission.servers = {{Pid, true, false, true, {}}, {Pid, true, false, true, {}}};
    start();
    expectAccepted(1);
    ASSERT_TRUE(eventually([&] { return admission.takenBy(0).size() == 1; }));
    EXPECT_TRUE(admission.takenBy(1).empty());

    // A server that claims the PING but refuses the connection: the answer was OK, then closed.
    {
        std::lock_guard<std::mutex> hold(admission.lock);
        // Held under the admission's lock because the listener's threads read servers while the
        // test changes it.
        admission.servers[0].takes = false;
    }
    TAV6_Capture capture;
    FakeCollectorPeer peer;
    // Workload level 0 is accepted, so the OK answer below comes from the level checks, and the
    // close that follows comes from the server.
    auto reply = exchange(peer, ping(2, Pid, ProfilerOK, 0).frame());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(zevtest::toHex(*reply), zevtest::toHex(answer(2, true, 1304232).bytes()));
    EXPECT_TRUE(peer.seesEndOfStream(Patient));
    // The answer was OK, yet the refusal afterwards still closes the connection and logs why.
    EXPECT_EQ(linesWith(capture, {"closed: the application server refused the connection"}), 1u);
}

// With a remote PMI ping expected, the answer is OK with data 0. The connection then closes unless
// the admission takes it, and pmiTaken records the one that was taken.
TEST_F(ListenerTest, ExpectedRemotePMIConnectionIsClosedUnlessTheCollectorTookIt) {
    admission.expectRemotePMI = 1;
    start();
    {
        FakeCollectorPeer peer;
        auto reply = exchange(peer, ping(1, 77, 0, 0, 2).frame());
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(zevtest::toHex(*reply), zevtest::toHex(answer(1, true, 0).bytes()));
        EXPECT_TRUE(peer.seesEndOfStream(Patient));
    }
    admission.takeRemotePMI = 1;
    FakeCollectorPeer peer;
    auto reply = exchange(peer, ping(2, 77, 0, 0, 2).frame());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(zevtest::toHex(*reply), zevtest::toHex(answer(2, true, 0).bytes()));
    // 300 ms of silence shows the taken PMI connection stays open.
    EXPECT_FALSE(peer.seesEndOfStream(300));
    std::lock_guard<std::mutex> hold(admission.lock);
    EXPECT_EQ(admission.pmiTaken.size(), 1u);
}

// A first record that is no PING closes the connection without an answer; the next peer is
// served.
TEST_F(ListenerTest, FirstRecordThatIsNoPingIsClosedUnanswered) {
    // Every case closes without an answer and logs a reason on a line naming the peer, and a good
    // ping is served afterwards.
    start();
    struct Case {
        const char* what;
        Bytes frame;
        const char* reason;
    };
    // Builds a record with the given data type and kind plus key 13 of 5. With data type 1, kinds
    // 2 and 5 decode as a poll and a response, which are valid records but not PINGs.
    auto record = [](std::uint16_t dataType, std::uint32_t kind) {
        WireWriter w;
        w.header(0, dataType, kind).numeric(13, 5);
        return w.frame();
    };
    // A sample type, an unknown kind, kind 0xFFFFFFFF and a three-byte payload cannot be decoded.
    // No bytes at all runs into the 1-second first-record period set by the fixture. A length of
    // FF FF FF FF fails the receive itself.
    const Case cases[] = {
        {"poll", record(1, 2), "first record is not a PING"},
        {"response", record(1, 5), "first record is not a PING"},
        {"sample", record(2, 10), "first record cannot be decoded"},
        {"unknown type", record(1, 14), "first record cannot be decoded"},
        {"type -1", record(1, 0xFFFFFFFFu), "first record cannot be decoded"},
        {"short payload", zevtest::frameOf({0, 0, 0}), "first record cannot be decoded"},
        {"silent peer", {}, "no first record within 1 seconds"},
        {"length FF FF FF FF", zevtest::fromHex("FF FF FF FF"), "first record not received, return code 28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAV6_Capture capture;
        FakeCollectorPeer peer;
        ASSERT_TRUE(peer.connectTo(monitor->getBoundPort()));
        if (!c.frame.empty()) {
            ASSERT_TRUE(peer.sendBytes(c.frame));
        }
        EXPECT_TRUE(peer.seesEndOfStream(Patient));
        EXPECT_EQ(linesWith(capture, {"Collector connection from 127.0.0.1:", c.reason}), 1u);
        // Uses id 1 in every case; the new connection's answer is checked in full, so a listener
        // left stuck by the bad peer would fail here.
        expectAccepted();
    }
}

// Counts names that do not start with '.', which skips "." and "..". A directory that cannot be
// opened counts as 0.
std::size_t entriesIn(const char* directory) {
    std::size_t n = 0;
    if (DIR* d = opendir(directory)) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

// The threads and descriptors of this process.
struct Footprint {
    // The members read /proc when constructed, so each Footprint is a snapshot of that moment.
    std::size_t threads = entriesIn("/proc/self/task");
    std::size_t descriptors = entriesIn("/proc/self/fd");
};

// Idle and silent peers wait for their first record each on their own; none delays a good
// PING, and when they go, so do their threads and descriptors.
TEST_F(ListenerTest, IdleAndSilentPeersDoNotDelayAGoodPing) {
    // A 60-second first-record period keeps all 320 peers waiting for the whole test, so the two
    // accepted pings below cannot be explained by the waiting peers having timed out.
    timing.firstFrameSeconds = 60;
    start();
    const Footprint before;
    std::vector<std::unique_ptr<FakeCollectorPeer>> peers;
    // 300 idle peers connect and send nothing.
    for (int i = 0; i < 300; ++i) {
        peers.push_back(std::make_unique<FakeCollectorPeer>());
        ASSERT_TRUE(peers.back()->connectTo(monitor->getBoundPort()));
    }
    // Silent peers start a frame and never finish it.
    for (int i = 0; i < 20; ++i) {
        peers.push_back(std::make_unique<FakeCollectorPeer>());
        ASSERT_TRUE(peers.back()->connectTo(monitor->getBoundPort()));
        ASSERT_TRUE(peers.back()->sendBytes(zevtest::fromHex("00 00 00 40 00 00")));
    }
    // Well within the 60 s that the first of them may keep its wait.
    expectAccepted(1);
    expectAccepted(2);
    ASSERT_TRUE(eventually([&] { return admission.takenBy(0).size() == 2; }));

    // Clearing the peers closes their sockets, and the two taken connections are given back
    // through deleteSocket. Only then may threads and descriptors fall to no more than they were
    // before the peers connected.
    peers.clear();
    ZEVSocketConnection* taken[] = {admission.takenBy(0)[0], admission.takenBy(0)[1]};
    for (ZEVSocketConnection* connection : taken) monitor->deleteSocket(connection);
    EXPECT_TRUE(eventually([&] {
        Footprint now;
        return now.threads <= before.threads && now.descriptors <= before.descriptors;
    }));
}

// Beyond the bound of connections awaiting their first record, the oldest gives way.
TEST_F(ListenerTest, TheOldestWaitingConnectionGivesWayBeyondTheBound) {
    // A bound of 4 with four idle peers: the ping's connection is the fifth awaiting its first
    // record, so the oldest, peers[0], is closed, and the message reports 4.
    timing.firstFrameSeconds = 60;
    timing.maxWaiting = 4;
    start();
    TAV6_Capture capture;
    std::vector<std::unique_ptr<FakeCollectorPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<FakeCollectorPeer>());
        ASSERT_TRUE(peers.back()->connectTo(monitor->getBoundPort()));
    }
    // With only four connections waiting, the bound is not exceeded, so the oldest is still open.
    ASSERT_FALSE(peers[0]->seesEndOfStream(300));
    expectAccepted(1);
    EXPECT_TRUE(peers[0]->seesEndOfStream(Patient));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(peers[i]->seesEndOfStream(100)) << i;
    EXPECT_EQ(linesWith(capture, {"closed: gave way to a newer connection: 4 connections were awaiting their first record"}),
              1u);
}

// A PING whose hand-over stalls (its server waits on a collector that never answers) keeps
// only itself waiting.
TEST_F(ListenerTest, AStalledHandOverDelaysNoOtherAdmission) {
    // Pings from 7777 reach the answer, but their hand-over is held in FakeAdmission until
    // openGate. waitForStalled confirms that one hand-over is held before the other pings are
    // tried.
    admission.stallPid = 7777;
    start();
    FakeCollectorPeer stalling;
    ASSERT_TRUE(stalling.connectTo(monitor->getBoundPort()));
    ASSERT_TRUE(stalling.sendBytes(ping(1, 7777, ProfilerOK, WorkloadOK).frame()));
    ASSERT_TRUE(stalling.readFrame(Patient).has_value());
    ASSERT_TRUE(admission.waitForStalled(1, Patient));
    expectAccepted(2);
    expectAccepted(3);
    admission.openGate();
    // Once the gate opens, the stalled hand-over finishes and its connection ends.
    EXPECT_TRUE(stalling.seesEndOfStream(Patient));
}

// The occupier listens on a system-chosen port on all addresses, so the listener's bind to that
// port fails. ZEV0084E is logged with the 1-second retry at least twice, the bound port stays 0
// and ZEV0140I is not logged. After the occupier closes, the bind succeeds and ZEV0140I appears
// once.
TEST_F(ListenerTest, BusyPortGivesMessage84UntilFreedThen140) {
    int occupier = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(occupier, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(occupier, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(occupier, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(occupier, reinterpret_cast<sockaddr*>(&address), &length), 0);
    unsigned short port = ntohs(address.sin_port);
    const std::string portText = std::to_string(port);

    TAV6_Capture capture;
    start(port);
    ASSERT_TRUE(eventually([&] { return linesWith(capture, {"ZEV0084E", portText, " 1 seconds"}) >= 2; }));
    EXPECT_EQ(monitor->getBoundPort(), 0);
    EXPECT_EQ(linesWith(capture, {"ZEV0140I"}), 0u);
    ::close(occupier);
    ASSERT_TRUE(eventually([&] { return monitor->getBoundPort() == port; }));
    EXPECT_EQ(linesWith(capture, {"ZEV0140I", portText}), 1u);
    expectAccepted();
}

// The zero-initialised address is INADDR_ANY with port 0, as in the previous test.
TEST_F(ListenerTest, ShutDownWhileBindingEndsAtOnce) {
    int occupier = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(::bind(occupier, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(occupier, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(occupier, reinterpret_cast<sockaddr*>(&address), &length), 0);
    unsigned short port = ntohs(address.sin_port);

    // The listener is then inside a 60-second wait between bind attempts; destroying it must cut
    // that wait short, within 5 s, and leave no current monitor.
    timing.bindRetrySeconds = 60;
    TAV6_Capture capture;
    start(port);
    ASSERT_TRUE(eventually([&] { return linesWith(capture, {"ZEV0084E", std::to_string(port), " 60 seconds"}) == 1; }));
    auto before = std::chrono::steady_clock::now();
    monitor.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(ZEVProfilerSocketMonitor::getMonitor(), nullptr);
    ::close(occupier);
}

// A 60-second accept wait must also be cut short on destruction. getMonitor returns the live
// listener while it exists.
TEST_F(ListenerTest, ShutDownWhileAcceptingEndsAtOnce) {
    timing.acceptSeconds = 60;
    start();
    EXPECT_EQ(ZEVProfilerSocketMonitor::getMonitor(), monitor.get());
    auto before = std::chrono::steady_clock::now();
    monitor.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(ZEVProfilerSocketMonitor::getMonitor(), nullptr);
}

// Shared by the test thread and the listener's accept thread, hence atomic.
std::atomic<int> failuresLeft{0};

// fetch_sub returns the previous value: with 3, the calls see 3, 2 and 1 and fail with return code
// 27 and no connection. From the fourth call on, the value is 0 or below and the real clientAccept
// runs.
ZEVSocketConnection* failingAccept(ZEVServerSocket& socket, ZEVReturnCode& rc, long timeoutSeconds) {
    if (failuresLeft.fetch_sub(1) > 0) {
        rc = 27u;
        return nullptr;
    }
    return socket.clientAccept(rc, timeoutSeconds);
}

TEST_F(ListenerTest, InjectedAcceptFailuresDoNotStopTheListener) {
    failuresLeft = 3;
    TAV6_Capture capture;
    // Built by hand rather than through start() so the accept function is in place before the
    // thread starts.
    monitor = std::make_unique<ZEVProfilerSocketMonitor>(0, &admission);
    monitor->setTiming(timing);
    monitor->setAcceptFunction(failingAccept);
    ASSERT_EQ(monitor->startBackgroundThread(), 1);
    ASSERT_TRUE(eventually([&] { return monitor->getBoundPort() != 0; }));
    expectAccepted();
    // Three failures give pauses of 1, 2 and 2 seconds: the pause starts at
    // acceptPauseFirstSeconds and is capped at acceptPauseMaxSeconds.
    EXPECT_EQ(linesWith(capture, {"Accepting a collector connection failed with return code 27; trying again in 1 seconds"}), 1u);
    EXPECT_EQ(linesWith(capture, {"Accepting a collector connection failed with return code 27; trying again in 2 seconds"}), 2u);
}

// A connection handed to a server stays usable after the loop has ended; the server gives it
// back through the listener, and a second give-back or an unknown connection changes nothing.
TEST_F(ListenerTest, HandedConnectionsOutliveTheLoop) {
    start();
    FakeCollectorPeer peer;
    auto reply = exchange(peer, ping(1, Pid, ProfilerOK, WorkloadOK).frame());
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(eventually([&] { return admission.takenBy(0).size() == 1; }));
    ZEVSocketConnection* connection = admission.takenBy(0)[0];

    // After shutdown the loop is gone, but the handed connection can still send: a response that
    // is OK with data 5 reaches the peer.
    monitor->shutdown();
    ZEVResponse request(1, 5, nullptr);
    EXPECT_EQ(request.send(*connection), 0u);
    auto frame = peer.readFrame(Patient);
    ASSERT_TRUE(frame.has_value());

    // A separate server socket on its own port gives a connection that the listener never listed.
    ZEVServerSocket other(0, "other", 1);
    FakeCollectorPeer stranger;
    ASSERT_TRUE(stranger.connectTo(other.getPort()));
    ZEVReturnCode rc;
    ZEVSocketConnection* foreign = other.clientAccept(rc, 20);
    ASSERT_NE(foreign, nullptr);
    monitor->deleteSocket(foreign);  // not the listener's: left alone
    EXPECT_FALSE(stranger.seesEndOfStream(200));

    monitor->deleteSocket(connection);
    EXPECT_TRUE(peer.seesEndOfStream(Patient));
    monitor->deleteSocket(connection);  // already given back
    monitor.reset();
    // A fresh listener that was never started has nothing bound and nothing listed.
    monitor = std::make_unique<ZEVProfilerSocketMonitor>(0, &admission);
    monitor->deleteSocket(connection);  // nothing bound yet
}

// Deleting the listener closes the connections still listed, so the agent deletes it only
// after the servers have given theirs back.
TEST_F(ListenerTest, DeletingTheListenerClosesWhatIsStillListed) {
    // The server takes the connection and never gives it back, so destroying the listener is what
    // closes it.
    start();
    FakeCollectorPeer peer;
    ASSERT_TRUE(exchange(peer, ping(1, Pid, ProfilerOK, 0).frame()).has_value());
    ASSERT_TRUE(eventually([&] { return admission.takenBy(0).size() == 1; }));
    monitor.reset();
    EXPECT_TRUE(peer.seesEndOfStream(Patient));
}

// Ports 1 and 12345 are kept, while 0, -1 and 70000 give 65535. Receive timeouts of 5 and 60 are
// kept; 0, 61 and 300 give a 60-second first-record period.
TEST(ListenerCreator, ConfiguredPortAndFirstRecordPeriod) {
    struct Case {
        int port;
        int receiveTimeout;
        unsigned short expectedPort;
        long expectedFirstFrame;
    };
    for (const Case& c : {Case{0, 300, 65535, 60}, Case{12345, 5, 12345, 5}, Case{70000, 0, 65535, 60},
                          Case{-1, 60, 65535, 60}, Case{1, 61, 1, 60}}) {
        std::unique_ptr<ZEVProfilerSocketMonitor> listener(ZEVProtocol::createListener(c.port, c.receiveTimeout, nullptr));
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->getPort(), c.expectedPort) << c.port;
        EXPECT_EQ(listener->getTiming().firstFrameSeconds, c.expectedFirstFrame) << c.receiveTimeout;
        // Each created listener is the current monitor while it lives; once the last one is
        // destroyed, getMonitor gives null.
        EXPECT_EQ(ZEVProfilerSocketMonitor::getMonitor(), listener.get());
    }
    EXPECT_EQ(ZEVProfilerSocketMonitor::getMonitor(), nullptr);

    // The start-up's creator: a listener on the port it is given.
    ASSERT_EQ(ZEVAgentTasks::isRegistered(ZEVAgentTasks::ProfilerSocketMonitor), 1);
    // The registered creator gives a listener on the port it is passed, with the default 60-second
    // first-record period.
    std::unique_ptr<ZEVAsynchronousTask> task(ZEVAgentTasks::create(ZEVAgentTasks::ProfilerSocketMonitor, 23456));
    auto* listener = dynamic_cast<ZEVProfilerSocketMonitor*>(task.get());
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getPort(), 23456);
    EXPECT_EQ(listener->getTiming().firstFrameSeconds, 60);
}

}  // namespace
