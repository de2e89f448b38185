// A server's data-collector connection end to end: the real listener hands the tests/support
// peer's connection to a real server (WebSphere 5 class) through an admission that walks the
// servers as the agent's does. PING matching, the hand-over with its restart and replays,
// exchanges and their failures, polls on the wire, retirement, the collection control, and a
// stop and a destruction that do not wait for a silent collector.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"

#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/protocol/ZEVCollectGCData.h"
#include "agent/protocol/ZEVCollectWorkload.h"
#include "agent/protocol/ZEVHeapCollectionRequest.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/protocol/ZEVMonitorCollectionRequest.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVSetCapturePercentRequest.h"
#include "agent/protocol/ZEVSetExceptionWorkload.h"
#include "agent/protocol/ZEVSetInflightThreshold.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVProductEventSample.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;
using Clock = std::chrono::steady_clock;

const unsigned Pid = 4242;

// The WebSphere 5 server with a way to its protected state for the tests, and a record of
// the replays a new connection runs.
class TestServer : public ZEVApplicationServerV5 {
public:
    TestServer(const char* name, _AppServerStatus status, unsigned pid)
        : ZEVApplicationServerV5(name, status, MonitoredServerType, pid, "", "", 0) {}
    void setIntervalId(unsigned id) { profilerIntervalId = id; }
    void setReceiveTimeout(int seconds) { socketReceiveTimeout = seconds; }
    unsigned intervalId() const { return profilerIntervalId; }
    // The mask under the server lock: the profiler monitor may be writing it.
    long long heldMask() {
        lock(ZEVShared);
        const long long mask = profilerCollectionMask;
        release(ZEVShared);
        return mask;
    }
    unsigned processCollectWorkload(const char* classType, const char*, int, int) override {
        record(std::string("workload ") + classType);
        return 0;
    }
    unsigned processSetExceptionWorkload(const char* name, int, int) override {
        record(std::string("exception ") + name);
        return 0;
    }
    unsigned handleCollectMonitorAccessCommand(int level, int, int) override {
        record("lock " + std::to_string(level));
        return 0;
    }
    unsigned handleSetInflightThreshold(unsigned threshold) override {
        record("inflight " + std::to_string(threshold));
        return 0;
    }
    unsigned handleSetCapturePercent(int workload, int heap) override {
        record("capture " + std::to_string(workload) + " " + std::to_string(heap));
        return 0;
    }
    unsigned handleCollectHeapDataCommand(const char* classes, const char* level, int) override {
        record(std::string("heap ") + classes + " " + level);
        return 0;
    }
    unsigned processGCCollectData(int action, unsigned frequency, int discard, unsigned maxRecords) override {
        record("gc " + std::to_string(action) + " " + std::to_string(frequency) + " " +
                          std::to_string(discard) + " " + std::to_string(maxRecords));
        return 0;
    }
    using ZEVApplicationServerBase::getOnDemandProfilerSamples;
    // What the replays asked for, in order: the hand-over's thread records, the test reads.
    std::vector<std::string> replays() {
        std::lock_guard<std::mutex> hold(replaysMutex);
        return recorded;
    }

private:
    void record(std::string replay) {
        std::lock_guard<std::mutex> hold(replaysMutex);
        recorded.push_back(std::move(replay));
    }
    std::mutex replaysMutex;
    std::vector<std::string> recorded;
};

// Ends its collector session, as the agent's stop does, while the connection a new one
// replaces is being dropped: a stop that lands in the midst of a hand-over.
class StopDuringHandOverServer : public TestServer {
public:
    using TestServer::TestServer;
    void shutdownSocket() override {
        if (stopOnDrop.exchange(false)) endCollectorSession();
        TestServer::shutdownSocket();
    }
    std::atomic<bool> stopOnDrop{false};
};

// Is given another process, as the status pass does, once its collector's PING has been
// claimed and before the connection is taken (where a blocked exchange would be cut).
class RestartedDuringHandOverServer : public TestServer {
public:
    using TestServer::TestServer;
    std::atomic<unsigned> restartAs{0};

private:
    void cutBlockedExchange() override {
        if (unsigned pid = restartAs.exchange(0)) setProcessId(pid);
    }
};

// Whose status change is settled on a thread of the test's: when that thread comes to cut the
// connection the change voids, it first runs `beforeSettlingCut`, and the connections taken
// meanwhile are counted.
class LateSettledServer : public TestServer {
public:
    using TestServer::TestServer;
    std::atomic<std::thread::id> settler{};
    std::function<void()> beforeSettlingCut;
    std::atomic<int> takenBeforeTheCut{0};

    int foundProfiler(ZEVSocketConnection* connection, const ZEVPingRequest* ping) override {
        if (atCut.load()) ++takenBeforeTheCut;
        return TestServer::foundProfiler(connection, ping);
    }

private:
    void cutBlockedExchange() override {
        if (std::this_thread::get_id() == settler.load() && beforeSettlingCut) {
            atCut = true;
            beforeSettlingCut();
            atCut = false;
        }
        TestServer::cutBlockedExchange();
    }
    std::atomic<bool> atCut{false};
};

class CollectorConnection : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        useRealClocks();
        ZEVProtocol::registerProtocol();
        ZEVProfilerSamples::registerSampleClasses();
        ZEVWorkloadSamples::registerSampleClasses();
    }
    void TearDown() override {
        dropServers();
        session.reset();
        AppServerAgent::TearDown();
    }
    // As the agent goes: each server is shut down (its monitor threads end while every virtual
    // still reaches the whole object), then deleted.
    void dropServers() {
        for (const std::unique_ptr<TestServer>& server : servers) server->shutdown();
        servers.clear();
    }
    // An agent whose server1 has the attributes; the socket receive timeout is short.
    void start(const std::string& attributes = "", const std::string& more = "") {
        startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"0\" "
                   "JVMProfilerCollectStopAfter=\"0\" " +
                       attributes + "/>\n" + more,
                   "", "SocketReceiveTimeout=\"2\"");
        session = std::make_unique<ListenerSession>();
    }
    // A server of the test's own class (TestServer or one derived from it), started and
    // offered to the admission.
    template <class Kind = TestServer>
    Kind& add(const char* name = "server1", Server::_AppServerStatus status = Server::Running, unsigned pid = Pid) {
        auto made = std::make_unique<Kind>(name, status, pid);
        Kind& server = *made;
        servers.push_back(std::move(made));
        server.init();
        session->admission.add(&server);
        return server;
    }
    // A running server1 with its own replays and a verbose-GC file, offered to the admission.
    std::unique_ptr<ProbeServer> offerProbe() {
        std::unique_ptr<ProbeServer> server = makeProbe("server1", Server::Running, Pid);
        server->setVerboseGCLogFile("/logs/native_stderr.log");
        session->admission.add(server.get());
        return server;
    }
    std::unique_ptr<ListenerSession> session;
    std::vector<std::unique_ptr<TestServer>> servers;
};

TEST_F(CollectorConnection, APingAttachesToItsRunningServer) {
    struct Case {
        const char* name;
        Server::_AppServerStatus status;
        long long pingPid;
        bool attached;
    } cases[] = {
        {"matching and Running", Server::Running, Pid, true},
        {"Initializing", Server::Initializing, Pid, false},
        {"another pid", Server::Running, Pid + 1, false},
        {"the pid plus 2^32", Server::Running, Pid + (1LL << 32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        TestServer& server = add("server1", c.status);
        TAV6_Capture capture;
        auto peer = connectPeer(*session, c.pingPid);
        EXPECT_TRUE(peer->answered);
        EXPECT_EQ(peer->answerOk, c.attached);
        EXPECT_EQ(eventually([&] { return session->admission.handOversDone.load() == 1; }, c.attached ? Patient : 300),
                  c.attached);
        EXPECT_EQ(server.isConnectedWithProfiler() != 0, c.attached);
        EXPECT_EQ(capture.count("ZEV0012I"), c.attached ? 1u : 0u);
        dropServers();
        session.reset();
    }
}

TEST_F(CollectorConnection, AnExcludedServerRefusesQuietly) {
    start("", "<MonitorAppServer Name=\"server2\" Exclude=\"Yes\"/>\n");
    TestServer server("server2", Server::Running, Pid);
    server.init();
    ZEVPingRequest ping(static_cast<int>(Pid));
    TAV6_Capture capture;
    EXPECT_EQ(server.foundProfiler(nullptr, &ping), 0);
    EXPECT_EQ(capture.count("ZEV0"), 0u);
}

TEST_F(CollectorConnection, ASecondPingReplacesTheConnectionAndItsAbbreviations) {
    start("JVMProfilerCollect=\"T\"");
    TestServer& server = add();
    auto first = connectPeer(*session, Pid);
    ASSERT_TRUE(first->answerOk);
    {
        AnsweringPeer answering(first->peer);
        answering.setPollStream({abbreviation("com.acme.Shop", "#12").bytes()});
        ASSERT_TRUE(eventually([&] { return server.collectingProfilerData() != 0; }));
        ZEVThreadAnchor query(Pid, 1);
        EXPECT_EQ(server.getOnDemandProfilerSamples(&query), 0u);
        EXPECT_EQ(std::string(server.lookupAbbreviatedString("#12", 0).data()), "com.acme.Shop");
    }
    TAV6_Capture capture;
    auto second = connectPeer(*session, Pid);
    ASSERT_TRUE(second->answerOk);
    AnsweringPeer answering(second->peer);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 2; }));
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    std::vector<std::string> order;
    for (const auto& line : lines)
        for (const char* id : {"ZEV0016E", "ZEV0012I"})
            if (line.full.find(id) != std::string::npos) order.push_back(id);
    EXPECT_EQ(order, (std::vector<std::string>{"ZEV0016E", "ZEV0012I"}));
    EXPECT_EQ(std::string(server.lookupAbbreviatedString("#12", 0).data()), "#12");
    EXPECT_TRUE(first->peer.seesEndOfStream(Patient));
}

TEST_F(CollectorConnection, ExchangesKeepOrDropTheConnection) {
    start();
    TestServer& server = add();
    ZEVKillThreadRequest request(5);
    EXPECT_EQ(server.sendProfilerCollectionRequest(request, nullptr, nullptr), 33u);

    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return server.isConnectedWithProfiler() != 0; }));
    // A refusal: the collector's data and text, the connection stays.
    {
        ZEVKillThreadRequest kill(5);
        ASSERT_TRUE(peer->peer.sendRecord(response(kill.getCorrelatorId(), false, 47, "no such thread")));
        long long data = 0;
        RWCString text;
        EXPECT_EQ(server.sendProfilerCollectionRequest(kill, &data, &text), 18u);
        EXPECT_EQ(data, 47);
        EXPECT_EQ(std::string(text.data()), "no such thread");
        EXPECT_TRUE(server.isConnectedWithProfiler());
        ASSERT_TRUE(readRecord(peer->peer).has_value());
    }
    // A non-response drops it, with messages 15 and 16.
    {
        ZEVKillThreadRequest kill(5);
        ASSERT_TRUE(peer->peer.sendRecord(endOfSamples()));
        TAV6_Capture capture;
        EXPECT_EQ(server.sendProfilerCollectionRequest(kill, nullptr, nullptr), 19u);
        EXPECT_FALSE(server.isConnectedWithProfiler());
        EXPECT_EQ(capture.count("ZEV0015E"), 1u);
        EXPECT_EQ(capture.count("ZEV0016E"), 1u);
        EXPECT_TRUE(peer->peer.seesEndOfStream(Patient));
    }
}

TEST_F(CollectorConnection, SilenceTimesOutAndStopsTheCollection) {
    start("JVMProfilerCollect=\"T\"");
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    // The initiate request of the configured collection is answered; then the peer is silent.
    std::optional<SentRecord> initiate = readRecord(peer->peer);
    ASSERT_TRUE(initiate.has_value());
    EXPECT_EQ(initiate->kind, 3);
    EXPECT_EQ(initiate->numeric(12), 0x200);
    ASSERT_TRUE(peer->peer.sendRecord(response(initiate->numeric(13), true)));
    ASSERT_TRUE(eventually([&] { return server.collectingProfilerData() != 0; }));
    TAV6_Capture capture;
    ZEVKillThreadRequest kill(5);
    auto started = Clock::now();
    EXPECT_EQ(server.sendProfilerCollectionRequest(kill, nullptr, nullptr), 30u);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(capture.count("ZEV0015E"), 1u);
    EXPECT_EQ(capture.count("ZEV0016E"), 1u);
    EXPECT_EQ(capture.count("ZEV0014I"), 1u);
    EXPECT_EQ(server.collectingProfilerData(), 0);
    EXPECT_FALSE(server.isConnectedWithProfiler());
}

TEST_F(CollectorConnection, PollsOnTheWireAndTheirIntervalIds) {
    start();
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return server.isConnectedWithProfiler() != 0; }));
    AnsweringPeer answering(peer->peer);
    answering.setPollStream({threadSample(Pid, 1, "main").bytes(), threadSample(Pid, 2, "worker").bytes()});
    // Only GC is collected: the full poll asks for GC and the three bits of every poll.
    server.startedCollectingGCData(1);
    server.setIntervalId(4294967295u);
    ZEVResourceAnchor everything(ZEVSample::FullPollQuerySampleType, "");
    ZEVThreadAnchor thread(Pid, 1);
    EXPECT_EQ(server.getOnDemandProfilerSamples(&everything), 0u);
    EXPECT_EQ(server.intervalId(), 1u);
    // A thread anchor while only GC runs: nothing may be polled, nothing is sent.
    EXPECT_EQ(server.getOnDemandProfilerSamples(&thread), 21u);
    std::vector<SentRecord> seen = answering.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, 2);
    EXPECT_EQ(seen[0].numeric(1), 0x2000 | 0x40000 | 0x80000 | 0x2000000);
    // The two thread samples were filed under their anchors with the poll's interval id.
    ZEVThreadAnchor second(Pid, 2);
    server.lock(ZEVShared);
    auto* filed = static_cast<ZEVResourceAnchor*>(server.getResourceAnchorTable().find(&thread));
    auto* other = static_cast<ZEVResourceAnchor*>(server.getResourceAnchorTable().find(&second));
    ASSERT_NE(filed, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(filed->isObsolete(1));
    server.release(ZEVShared);

    // The next full poll brings only thread 1: thread 2 is retired with the profiler source.
    answering.setPollStream({threadSample(Pid, 1, "main").bytes()});
    EXPECT_EQ(server.getOnDemandProfilerSamples(&everything), 0u);
    server.lock(ZEVShared);
    EXPECT_FALSE(filed->isPendingLogicallyDeleted() || filed->isLogicallyDeleted());
    EXPECT_TRUE(other->isPendingLogicallyDeleted() || other->isLogicallyDeleted());
    server.release(ZEVShared);
}

// A stream defines "#12" and then uses it: the filed samples carry the full text, an escaped
// "##x" its "#x", a lone "#" itself; a collector message of the stream becomes a product event.
TEST_F(CollectorConnection, AStreamsAbbreviationsAndMessagesReachTheFiledSamplesAndEvents) {
    start();
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return server.isConnectedWithProfiler() != 0; }));
    AnsweringPeer answering(peer->peer);
    answering.setPollStream({abbreviation("com.acme.Shop", "#12").bytes(), threadSample(Pid, 1, "#12").bytes(),
                             threadSample(Pid, 2, "##x").bytes(), threadSample(Pid, 3, "#").bytes(),
                             collectorMessage("W", "ZEVC0042W The collector is low on memory.", 1096221870045LL)
                                 .bytes()});
    // Any collection makes the full poll go out; the peer answers it with the stream.
    server.startedCollectingGCData(1);
    ZEVResourceAnchor everything(ZEVSample::FullPollQuerySampleType, "");
    ASSERT_EQ(server.getOnDemandProfilerSamples(&everything), 0u);

    struct Case {
        unsigned threadId;
        const char* name;
    } cases[] = {{1, "com.acme.Shop"}, {2, "#x"}, {3, "#"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threadId);
        ZEVThreadAnchor thread(Pid, c.threadId);
        std::vector<std::string> names;
        server.returnSamples(
            [](ZEVSampleCallbackParms* parms, const void* sample, const ZEVApplicationServerBase*) -> unsigned {
                reinterpret_cast<std::vector<std::string>*>(parms)->push_back(
                    static_cast<const ZEVSample*>(sample)->getStringData(301).data());
                return 0;
            },
            reinterpret_cast<ZEVSampleCallbackParms*>(&names), &thread, ZEVResourceAnchor::NormalSample);
        EXPECT_EQ(names, std::vector<std::string>{c.name});
    }

    ZEVProductEventCollector* events = ZEVAgentEnvironment::getEnvironment()->getProductEventCollector();
    ASSERT_EQ(events->getSamplesLock(), 0);
    std::unique_ptr<RWSlistCollectablesIterator> next(events->getSampleIterator());
    int seen = 0;
    while (RWCollectable* item = (*next)())
        if (std::string(static_cast<const ZEVProductEventSample*>(item)->getMsgId().data()) == "ZEVC0042W") ++seen;
    next.reset();
    events->releaseSamplesLock();
    EXPECT_EQ(seen, 1);
}

// ---- a poll's samples while its stream arrives ------------------------------------------

const int MethodSummarySampleType = 37;

// A method sample of the thread whose class, method and signature are `bytes` long and
// name method `index`.
Bytes methodFrame(long long thread, std::size_t index, std::size_t bytes) {
    std::string texts[3];
    const char* parts[3] = {"com.acme.generated.C", "serve", "(Ljava/lang/String;)V"};
    for (int i = 0; i < 3; ++i) {
        texts[i] = parts[i] + std::to_string(index) + ".";
        texts[i].resize(bytes, 'x');
    }
    return sampleHeader(ZEVSample::MethodUsageSampleType)
        .numeric(4, Pid)
        .numeric(2, thread)
        .string(10, texts[0])
        .string(11, texts[1])
        .string(320, texts[2])
        .frame();
}

// Anchors of the type the server has filed (under its lock, as a query takes them).
std::size_t filed(TestServer& server, int type) {
    server.lock(ZEVShared);
    const std::size_t count = server.getResourceAnchorTable().tableFor(type).entries();
    server.release(ZEVShared);
    return count;
}

// Answers the poll the agent sends with what `stream` sends, on a thread of its own.
class PollAnswer {
public:
    PollAnswer(zevtest::FakeCollectorPeer& peer, std::function<void(zevtest::FakeCollectorPeer&)> stream)
        : thread([&peer, stream] {
              std::optional<SentRecord> poll = readRecord(peer);
              if (poll && poll->kind == 2) stream(peer);
          }) {}
    ~PollAnswer() { thread.join(); }

private:
    std::thread thread;
};

// An ordinary large poll: 12 000 methods with names of 200 bytes, about three times what a
// poll holds unfiled. They are filed while the stream still arrives, so the collector sees
// all but the last batch filed before it ends the poll; then every method is filed with its
// summary, nothing dropped, and a method seen again at the poll's end on another thread adds
// to the summary the first batch began.
TEST_F(CollectorConnection, APollIsFiledAsItArrivesAndAnOrdinaryLargeOneLosesNothing) {
    start();
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return server.isConnectedWithProfiler() != 0; }));
    server.startedCollectingGCData(1);
    const std::size_t Methods = 12000;
    const std::size_t NameBytes = 200;
    const std::size_t frameBytes = methodFrame(1, Methods, NameBytes).size();
    const std::size_t heldAtMost =
        ZEVPollFiling::MaxHeldBytes / (frameBytes + ZEVPollFiling::SampleBytesBeyondFrame) + 1;
    ASSERT_GT(Methods, 2 * heldAtMost);
    // The poll waits on the collector while it looks: only a hang should reach the timeout.
    server.setReceiveTimeout(60);
    std::atomic<bool> filedWhileArriving{false};
    {
        PollAnswer answer(peer->peer, [&](zevtest::FakeCollectorPeer& collector) {
            for (std::size_t i = 0; i < Methods; ++i)
                if (!collector.sendBytes(methodFrame(1, i, NameBytes))) return;
            filedWhileArriving =
                eventually([&] { return filed(server, ZEVSample::MethodUsageSampleType) + heldAtMost >= Methods; });
            collector.sendBytes(methodFrame(2, 0, NameBytes));
            collector.sendRecord(endOfSamples());
        });
        ZEVResourceAnchor everything(ZEVSample::FullPollQuerySampleType, "");
        EXPECT_EQ(server.getOnDemandProfilerSamples(&everything), 0u);
    }
    EXPECT_TRUE(filedWhileArriving.load());
    EXPECT_EQ(filed(server, ZEVSample::MethodUsageSampleType), Methods + 1);
    EXPECT_EQ(filed(server, MethodSummarySampleType), Methods);
    for (int type : {static_cast<int>(ZEVSample::MethodUsageSampleType), MethodSummarySampleType})
        EXPECT_EQ(server.getResourceAnchorTable().refusedAtBound(type), 0u) << type;
}

// A collector that answers a poll without end, with samples every few milliseconds, well
// within the receive timeout (1 s here): the poll ends at ten timeouts as a timed-out
// exchange, reported once, with its connection; the trace says the stream's time limit ended
// it, not one receive. It names the same hundred methods over and over, as a stuck collector
// would, so the poll costs what their anchors hold. The batches filed on the way stay filed,
// with their summaries.
TEST_F(CollectorConnection, APollThatNeverEndsTimesOutWithOneMessage) {
    start();
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return server.isConnectedWithProfiler() != 0; }));
    server.startedCollectingGCData(1);
    server.setReceiveTimeout(1);
    constexpr std::size_t Methods = 100;
    TAV6_Capture capture;
    {
        PollAnswer answer(peer->peer, [](zevtest::FakeCollectorPeer& collector) {
            // Bursts of 20: the first batch is filed within a fraction of a second.
            for (std::size_t i = 0; collector.sendBytes(methodFrame(1, i % Methods, 1000)); ++i)
                if (i % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        ZEVResourceAnchor everything(ZEVSample::FullPollQuerySampleType, "");
        EXPECT_EQ(server.getOnDemandProfilerSamples(&everything), 30u);
    }
    EXPECT_EQ(capture.count("ZEV0015E"), 1u);
    EXPECT_EQ(capture.count("failed: The socket request has timed out"), 1u);
    EXPECT_EQ(capture.count("ran past its time limit"), 1u);
    EXPECT_EQ(capture.count("sent nothing within its receive timeout"), 0u);
    EXPECT_EQ(capture.count("ZEV0016E"), 1u);
    EXPECT_FALSE(server.isConnectedWithProfiler());
    EXPECT_EQ(filed(server, ZEVSample::MethodUsageSampleType), Methods);
    EXPECT_EQ(filed(server, MethodSummarySampleType), Methods);
}

TEST_F(CollectorConnection, APendingMaskStartsOnConnectAndRefusalsAreReported) {
    struct Case {
        long long refusal;      // the collector's code for the initiate request, 0 to accept
        const char* message;    // logged for it, or null
        bool traced;            // "Unable to interpret profiler error"
    } cases[] = {
        {0, "ZEV0013I", false}, {110, nullptr, false}, {70, "ZEV0045E", false}, {82, "ZEV0059E", false},
        {999, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        start("JVMProfilerCollect=\"M\" GCCollect=\"Y\"");
        TestServer& server = add();
        TAV6_Capture capture;
        auto peer = connectPeer(*session, Pid);
        std::map<int, long long> refusals;
        if (c.refusal) refusals[3] = c.refusal;
        AnsweringPeer answering(peer->peer, refusals);
        ASSERT_TRUE(eventually([&] { return answering.count(3) == 1; }));
        ASSERT_TRUE(eventually([&] { return capture.count("ZEV0012I") == 1; }));
        EXPECT_EQ(answering.seen()[0].numeric(12), 0x600);
        // The hand-over ends with its last replay.
        ASSERT_TRUE(eventually([&] { return server.replays().size() == 1; }));
        EXPECT_EQ(server.collectingProfilerData(), c.refusal == 0 ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(capture.count(c.message), 1u);
        }
        EXPECT_EQ(capture.count("ZEV0024E"), c.refusal ? 1u : 0u);
        EXPECT_EQ(server.getProfilerCollectionMask(), c.refusal ? 0 : 0x600);
        EXPECT_EQ(capture.count("Unable to interpret profiler error"), c.traced ? 1u : 0u);
        answering.stop();
        dropServers();
        session.reset();
    }
}

TEST_F(CollectorConnection, JVMSTATStartsChangesAndStops) {
    start();
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    // A JVMSTAT during the hand-over may start the collection twice (both requests alike).
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    AnsweringPeer answering(peer->peer);
    struct Case {
        const char* letters;
        int workload;
        long long mask;          // sent in an initiate request, or 0 for a stop
        unsigned rc;
    } cases[] = {
        {"T", 0, 0x200, 0},       // start
        {"MC", 0, 0xE00, 0},      // change
        {"W", 0, 0, 0},           // W alone without workload: stop
        {"W", 1, 0x100000, 0},    // with workload every mask carries W
        {"HT", 1, 0x101200, 0},
        {"X", 0, -1, 58},         // refused before anything is sent
    };
    std::size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        server.startedCollectingWorkloadData(c.workload);
        RWCString letters(c.letters);
        EXPECT_EQ(server.startProfilerDataCollection(letters, 0, -1, -1, nullptr, nullptr), c.rc);
        if (c.mask < 0) {
            EXPECT_EQ(answering.seen().size(), requests);
            continue;
        }
        ASSERT_TRUE(eventually([&] { return answering.seen().size() == requests + 1; }));
        SentRecord sent = answering.seen()[requests++];
        EXPECT_EQ(sent.kind, c.mask ? 3 : 4);
        if (c.mask) {
            EXPECT_EQ(sent.numeric(12), c.mask);
        }
    }
}

// The profiler monitor stops a collection whose StopAfter time is up. A collector that refuses
// that stop goes on collecting: the collection stays on, with the mask a new connection
// restarts, and message 94 names the server and the collector's code (no 14). One that takes
// the stop ends the collection with 14.
TEST_F(CollectorConnection, AStopAtTheEndOfTheStopAfterTimeThatTheCollectorRefusesIsTold) {
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        start();
        TestServer& server = add();
        auto peer = connectPeer(*session, Pid);
        ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
        AnsweringPeer answering(peer->peer);
        if (refused) answering.refuse(ZEVRequest::StopCollection, 45, "busy");
        TAV6_Capture capture;
        RWCString letters("T");
        EXPECT_EQ(server.startProfilerDataCollection(letters, 1, -1, -1, nullptr, nullptr), 0u);
        ASSERT_TRUE(eventually([&] { return answering.count(ZEVRequest::StopCollection) == 1; }));
        const char* told = refused ? "ZEV0094E" : "ZEV0014I";
        ASSERT_TRUE(eventually([&] { return capture.count(told) == 1; }));
        EXPECT_EQ(capture.count(refused ? "ZEV0014I" : "ZEV0094E"), 0u);
        if (refused) {
            EXPECT_EQ(capture.count("ZEV0094E A request to the data collector of application server server1 failed: "
                                    "the stop of its profiler data collection was refused with code 45 (DOV "
                                    "framework error handling event: busy)."),
                      1u);
        }
        EXPECT_EQ(server.collectingProfilerData(), refused ? 1 : 0);
        // The monitor puts the mask back once the refused stop has returned to it.
        const long long mask = refused ? 0x200 : 0;
        EXPECT_TRUE(eventually([&] { return server.heldMask() == mask; })) << server.heldMask();
        EXPECT_TRUE(server.isConnectedWithProfiler());
        answering.stop();
        dropServers();
        session.reset();
    }
}

unsigned long steppedSteadyClock() { return steadyClockNow; }

// A server whose collection start lets the test act while the start is under way.
class StartingServer : public TestServer {
public:
    using TestServer::TestServer;
    std::function<void(StartingServer&)> whileStarting;
    unsigned sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest& request, long long* data) override {
        if (whileStarting) whileStarting(*this);
        return TestServer::sendInitProfilerCollectionRequest(request, data);
    }
    void wakeMonitor() { wakeupBackgroundProfilerMonitor(); }
};

// A stop time counts from when the collector took the start: one that would come due while the
// start is under way stops nothing early. Once the collection runs, its stop comes at its time,
// and a collector that refuses it keeps the collection and the mask a new connection restarts.
TEST_F(CollectorConnection, AStopTimeThatPassesWhileTheCollectionStartsStopsItOnlyOnceItRuns) {
    start();
    StartingServer& server = add<StartingServer>();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    AnsweringPeer answering(peer->peer);
    answering.refuse(ZEVRequest::StopCollection, 45, "busy");
    ZEVSteadyClock::setSource(&steppedSteadyClock);
    // While the start is under way, the time passes the stop time the command set; the monitor
    // is woken to look at it, and given the time to act on it.
    server.whileStarting = [](StartingServer& starting) {
        steadyClockNow += 5;
        starting.wakeMonitor();
        eventually([&] { return starting.heldMask() == 0; }, 1000);
    };
    TAV6_Capture capture;
    RWCString letters("T");
    EXPECT_EQ(server.startProfilerDataCollection(letters, 1, -1, -1, nullptr, nullptr), 0u);
    server.whileStarting = nullptr;
    EXPECT_EQ(server.heldMask(), 0x200);
    EXPECT_EQ(answering.count(ZEVRequest::StopCollection), 0u);
    // Its stop time comes: the stop is refused, and the collection stays as the collector has it.
    steadyClockNow += 5;
    server.wakeMonitor();
    ASSERT_TRUE(eventually([&] { return capture.count("ZEV0094E") == 1; }));
    EXPECT_EQ(answering.count(ZEVRequest::StopCollection), 1u);
    EXPECT_EQ(server.collectingProfilerData(), 1);
    EXPECT_TRUE(eventually([&] { return server.heldMask() == 0x200; })) << server.heldMask();
    answering.stop();
    dropServers();
    session.reset();
}

// A server that stops, or whose process is replaced, ends its collection with its connection:
// a stop its collector refuses on the way (message 94) leaves no collection on behind a
// connection that is gone.
TEST_F(CollectorConnection, AStatusChangeEndsTheCollectionWithItsConnectionAlsoWhenTheStopIsRefused) {
    struct Case {
        const char* what;
        std::function<void(TestServer&)> change;
    } cases[] = {
        {"stopped", [](TestServer& s) { s.setStatus(Server::Stopped); }},
        {"process replaced",
         [](TestServer& s) {
             s.noteProcessId(Pid + 1);
             s.settleStatusChange();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        TestServer& server = add();
        auto peer = connectPeer(*session, Pid);
        ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
        AnsweringPeer answering(peer->peer);
        RWCString letters("T");
        ASSERT_EQ(server.startProfilerDataCollection(letters, 0, -1, -1, nullptr, nullptr), 0u);
        answering.refuse(ZEVRequest::StopCollection, 45, "busy");
        TAV6_Capture capture;
        c.change(server);
        EXPECT_EQ(answering.count(ZEVRequest::StopCollection), 1u);
        EXPECT_EQ(capture.count("ZEV0094E"), 1u);
        EXPECT_EQ(capture.count("ZEV0014I"), 1u);
        EXPECT_EQ(server.collectingProfilerData(), 0);
        EXPECT_FALSE(server.isConnectedWithProfiler());
        answering.stop();
        dropServers();
        session.reset();
    }
}

// Only a collection that runs waits for its first poll. Admitted with a collection started by
// its replays and background polls that never fall due (the clock stands still), the server
// waits for the poll; a collection switched off with none left running ends the wait at once
// (no poll will come), one switched off beside another that runs does not.
TEST_F(CollectorConnection, OnlyACollectionThatRunsWaitsForItsFirstPoll) {
    struct Case {
        const char* name;
        const char* attributes;
        std::function<unsigned(ProbeServer&)> switchOff;
        bool stillWaiting;
    } cases[] = {
        {"GC switched off", "GCCollect=\"Y\"",
         [](ProbeServer& s) { return s.processGCCollectData(0, 60, 1, 200); }, false},
        {"workload switched off", "CollectWorkloadClassType=\"Servlet\"",
         [](ProbeServer& s) { return s.processCollectWorkload("", "", 0, 0); }, false},
        {"heap analysis switched off", "CollectHeapClasses=\"com.*\" CollectHeapLevel=\"LOW\"",
         [](ProbeServer& s) { return s.handleCollectHeapDataCommand("", "LOW", 0); }, false},
        {"GC switched off while workload runs", "GCCollect=\"Y\" CollectWorkloadClassType=\"Servlet\"",
         [](ProbeServer& s) { return s.processGCCollectData(0, 60, 1, 200); }, true},
    };
    ZEVSteadyClock::setSource([]() -> unsigned long { return 100000; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgent(std::string("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"60\" "
                               "JVMProfilerCollectStopAfter=\"0\" ") +
                       c.attributes + "/>\n",
                   "", "SocketReceiveTimeout=\"2\"");
        session = std::make_unique<ListenerSession>();
        std::unique_ptr<ProbeServer> server = offerProbe();
        auto peer = connectPeer(*session, Pid);
        ASSERT_TRUE(peer->answerOk);
        AnsweringPeer answering(peer->peer);
        ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
        ASSERT_EQ(server->collectingProfilerData(), 0);
        EXPECT_TRUE(server->awaitingFirstPoll());
        EXPECT_EQ(c.switchOff(*server), 0u);
        EXPECT_EQ(server->awaitingFirstPoll(), c.stillWaiting);
        EXPECT_EQ(answering.count(ZEVRequest::Poll), 0u);
        answering.stop();
        session->admission.clear();
        server.reset();
        session.reset();
    }
    ZEVSteadyClock::setSource(nullptr);
}

TEST_F(CollectorConnection, TheReplaysRunInTheirOrder) {
    start("CollectWorkloadClassType=\"Servlet\" ExceptionWorkloadName=\"boom\" LockAnalysisLevel=\"High\" "
          "InflightThreshold=\"5\" WorkloadCapturePercent=\"10\" CollectHeapClasses=\"com.*\" "
          "CollectHeapLevel=\"LOW\" GCCollect=\"Y\" GCPollFrequency=\"30\"");
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return server.isConnectedWithProfiler() != 0; }));
    ASSERT_TRUE(eventually([&] { return server.replays().size() >= 7; }));
    std::vector<std::string> expected = {"workload Servlet", "exception boom", "lock 2", "inflight 5",
                                         "capture 10 100", "heap com.* LOW", "gc 1 30 1 200"};
    EXPECT_EQ(server.replays(), expected);
}

// Every default collection configured, a pending collection and a verbose-GC file, through a
// server whose replays are its own: what the peer reads on connecting is the initiate request, then
// the workload group (workload, exception workload, lock analysis, in-flight threshold,
// capture percents), heap, GC, and the remembered lock analysis once more.
TEST_F(CollectorConnection, TheReplaysReachTheCollectorInTheirOrder) {
    start("JVMProfilerCollect=\"T\" CollectWorkloadClassType=\"Servlet\" ExceptionWorkloadName=\"boom\" "
          "LockAnalysisLevel=\"High\" InflightThreshold=\"5\" WorkloadCapturePercent=\"10\" "
          "CollectHeapClasses=\"com.*\" CollectHeapLevel=\"LOW\" GCCollect=\"Y\" GCPollFrequency=\"30\"");
    std::unique_ptr<ProbeServer> server = offerProbe();
    auto peer = connectPeer(*session, Pid);
    ASSERT_TRUE(peer->answerOk);
    AnsweringPeer answering(peer->peer);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    struct Case {
        int kind;          // the request type
        int key;           // one field that tells where the request came from
        long long number;  // its value, when `text` is null
        const char* text;
    } cases[] = {
        {3, ZEVInitiateCollectionRequest::MaskKey, 0x200, nullptr},
        {8, ZEVCollectWorkload::ClassTypesKey, 0, "Servlet"},
        {11, ZEVSetExceptionWorkload::NameKey, 0, "boom"},
        {20, ZEVMonitorCollectionRequest::LevelKey, 2, nullptr},
        {18, ZEVSetInflightThreshold::ThresholdKey, 5, nullptr},
        {19, ZEVSetCapturePercentRequest::WorkloadPercentKey, 10, nullptr},
        {13, ZEVHeapCollectionRequest::ClassesKey, 0, "com.*"},
        {15, ZEVCollectGCData::LogFileKey, 0, "/logs/native_stderr.log"},
        {20, ZEVMonitorCollectionRequest::LevelKey, 2, nullptr},
    };
    std::vector<SentRecord> seen = answering.seen();
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].kind, c.kind);
        if (c.text) {
            EXPECT_EQ(seen[i].text(c.key), c.text);
        } else {
            EXPECT_EQ(seen[i].numeric(c.key), c.number);
        }
    }
    // The GC replay discards and keeps at most 200 records.
    EXPECT_EQ(seen[7].numeric(ZEVCollectGCData::DiscardActionKey), 1);
    EXPECT_EQ(seen[7].numeric(ZEVCollectGCData::MaxRecordsKey), 200);
}

TEST_F(CollectorConnection, DestroyingAServerDoesNotWaitForASilentCollector) {
    startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"1\" JVMProfilerCollect=\"T\" "
               "JVMProfilerCollectStopAfter=\"0\"/>\n",
               "", "SocketReceiveTimeout=\"300\"");
    session = std::make_unique<ListenerSession>();
    add();
    auto peer = connectPeer(*session, Pid);
    // The monitor's background poll reaches the peer, which never answers it.
    ASSERT_NO_FATAL_FAILURE(answerInitiateAndLeaveThePoll(peer->peer));
    // As the agent does: shut down, then delete.
    auto started = Clock::now();
    dropServers();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
}

// The agent's stop ends the session of a collector stalled on a poll at once: a command that
// waits behind the poll answers as for a server without a collector, and a collector that
// comes back is not taken.
TEST_F(CollectorConnection, AnEndedSessionLetsWaitingCommandsGoAndTakesNoNewCollector) {
    startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"1\" JVMProfilerCollect=\"T\" "
               "JVMProfilerCollectStopAfter=\"0\"/>\n",
               "", "SocketReceiveTimeout=\"300\"");
    session = std::make_unique<ListenerSession>();
    TestServer& server = add();
    auto peer = connectPeer(*session, Pid);
    ASSERT_NO_FATAL_FAILURE(answerInitiateAndLeaveThePoll(peer->peer));

    std::future<unsigned> waiting = std::async(std::launch::async, [&] { return server.dumpJVM(); });
    server.endCollectorSession();
    EXPECT_EQ(waiting.get(), static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr));
    EXPECT_FALSE(server.isConnectedWithProfiler());
    EXPECT_TRUE(peer->peer.seesEndOfStream(Patient));

    auto again = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 2; }));
    EXPECT_FALSE(server.isConnectedWithProfiler());
    EXPECT_TRUE(again->peer.seesEndOfStream(Patient));
}

// The agent's stop that lands while a returning collector's connection is being taken leaves
// that connection cut, not standing.
TEST_F(CollectorConnection, AStopDuringAHandOverLeavesTheNewConnectionCut) {
    start();
    StopDuringHandOverServer& server = add<StopDuringHandOverServer>();
    auto first = connectPeer(*session, Pid);
    ASSERT_TRUE(first->answerOk);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    ASSERT_NE(server.isConnectedWithProfiler(), 0);

    server.stopOnDrop = true;
    auto second = connectPeer(*session, Pid);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 2; }));
    EXPECT_FALSE(server.stopOnDrop.load());
    EXPECT_EQ(server.isConnectedWithProfiler(), 0);
    EXPECT_TRUE(first->peer.seesEndOfStream(Patient));
    EXPECT_TRUE(second->peer.seesEndOfStream(Patient));
}

// A PING claimed for a process the server no longer runs by the time the connection would be
// taken is refused: the connection is closed, not kept for the new process.
TEST_F(CollectorConnection, APingOfAProcessReplacedDuringTheHandOverIsRefused) {
    start();
    RestartedDuringHandOverServer& server = add<RestartedDuringHandOverServer>();
    server.restartAs = Pid + 1;
    auto peer = connectPeer(*session, Pid);
    EXPECT_TRUE(peer->answerOk);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    EXPECT_EQ(server.getProcessId(), Pid + 1);
    EXPECT_EQ(server.isConnectedWithProfiler(), 0);
    EXPECT_TRUE(peer->peer.seesEndOfStream(Patient));
}

// The status pass finds server1 in a new process while a command to its old collector waits for
// an answer that never comes; the new process's collector connects meanwhile. The change is
// carried out on the settling thread under the change's mutex, where it must cut the stalled
// exchange, and the new collector's hand-over waits for that mutex. The cut leaves the
// connection the hand-over then takes alone: requests go on over it.
TEST_F(CollectorConnection, AChangeCarriedOutByAHandOverCutsNotItsNewConnection) {
    start();
    // A collector silent for 300 ms is stalled, for this test.
    struct Bounds {
        ZEVApplicationServer::ChangeBounds previous = ZEVApplicationServer::setChangeBounds({300, 60000, 30});
        ~Bounds() { ZEVApplicationServer::setChangeBounds(previous); }
    } bounds;
    LateSettledServer& server = add<LateSettledServer>();
    auto first = connectPeer(*session, Pid);
    ASSERT_TRUE(first->answerOk);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    // The command holds the connection: its collector reads it and never answers.
    std::future<unsigned> command = std::async(std::launch::async, [&] { return server.dumpJVM(); });
    std::optional<SentRecord> held = readRecord(first->peer);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->kind, ZEVRequest::DumpJVM);

    std::atomic<bool> atCut{false};
    std::promise<void> cut;
    std::shared_future<void> mayCut = cut.get_future().share();
    server.beforeSettlingCut = [&] {
        atCut = true;
        EXPECT_EQ(mayCut.wait_for(std::chrono::milliseconds(Patient)), std::future_status::ready);
    };
    // As the status pass does: noted under the server list, settled once it has let go.
    server.noteProcessId(Pid + 1);
    std::thread settling([&] {
        server.settler = std::this_thread::get_id();
        server.settleStatusChange();
    });
    // The settling thread has taken the command's exchange for stalled and is about to cut it.
    const bool reachedCut = eventually([&] { return atCut.load(); });
    EXPECT_TRUE(reachedCut);
    // The new collector is answered, and its hand-over is under way: it waits for the change's
    // mutex as long as the change holds it, so however long it is given, it takes no connection.
    auto second = connectPeer(*session, Pid + 1);
    EXPECT_TRUE(second->answerOk);
    EXPECT_FALSE(eventually(
        [&] { return server.takenBeforeTheCut.load() > 0 || session->admission.handOversDone.load() > 1; }, 1000));
    cut.set_value();
    settling.join();
    EXPECT_NE(command.get(), 0u);
    ASSERT_TRUE(second->answerOk);
    AnsweringPeer secondAnswers(second->peer);
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 2; }));
    EXPECT_EQ(server.takenBeforeTheCut.load(), 0);

    EXPECT_TRUE(first->peer.seesEndOfStream(Patient));
    ASSERT_NE(server.isConnectedWithProfiler(), 0);
    ZEVKillThreadRequest kill(5);
    EXPECT_EQ(server.sendProfilerCollectionRequest(kill, nullptr, nullptr), 0u);
    EXPECT_EQ(secondAnswers.count(ZEVRequest::KillThread), 1u);
    secondAnswers.stop();
}

// The agent's stop landing while a collection setting (as a new connection's replays send them)
// waits for its answer cuts that request: the agent's own doing, so the setting's failure
// message is traced, not logged.
TEST_F(CollectorConnection, ASettingCutByTheAgentsStopLogsNoError) {
    struct Case {
        const char* message;
        std::function<unsigned(ProbeServer&)> set;
    } cases[] = {
        {"ZEV0073E", [](ProbeServer& s) { return s.processCollectWorkload("Servlet", "", 0, 0); }},
        {"ZEV0074E", [](ProbeServer& s) { return s.processSetExceptionWorkload("boom", 10, 100); }},
        {"ZEV0129E", [](ProbeServer& s) { return s.handleCollectMonitorAccessCommand(2, 0, 0); }},
        {"ZEV0089E", [](ProbeServer& s) { return s.handleSetInflightThreshold(5); }},
        {"ZEV0091E", [](ProbeServer& s) { return s.handleSetCapturePercent(10, 100); }},
        {"ZEV0123E", [](ProbeServer& s) { return s.processGCCollectData(1, 30, 1, 200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        start("", "");
        std::unique_ptr<ProbeServer> server = offerProbe();
        auto peer = connectPeer(*session, Pid);
        ASSERT_TRUE(peer->answerOk);
        ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
        const unsigned previousFlags = TAV6_FlagsFor("ZEVSASCN");
        TAV6_SetFlags("ZEVSASCN", previousFlags | TAV6_FLOW);
        TAV6_Capture capture;
        std::future<unsigned> setting = std::async(std::launch::async, [&] { return c.set(*server); });
        // The request has reached the collector, which does not answer.
        ASSERT_TRUE(readRecord(peer->peer).has_value());
        server->endCollectorSession();
        EXPECT_NE(setting.get(), 0u);
        EXPECT_EQ(capture.count(c.message), 0u);
        EXPECT_EQ(capture.count("not logged: the agent closes the collector's connection"), 1u);
        TAV6_SetFlags("ZEVSASCN", previousFlags);
        session->admission.clear();
        server.reset();
        session.reset();
    }
}

// A collector admitted just as the agent stops: the stop cuts the collection being started on
// it, which is the agent's own doing, so nothing of it is logged as an error.
TEST_F(CollectorConnection, ASessionEndedWhileItsCollectionStartsLogsNoError) {
    startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"1\" JVMProfilerCollect=\"T\" "
               "JVMProfilerCollectStopAfter=\"0\"/>\n",
               "", "SocketReceiveTimeout=\"300\"");
    session = std::make_unique<ListenerSession>();
    TestServer& server = add();
    TAV6_Capture capture;
    auto peer = connectPeer(*session, Pid);
    // The collection's start waits for its answer, which never comes.
    std::optional<SentRecord> initiate = readRecord(peer->peer);
    ASSERT_TRUE(initiate.has_value());
    server.endCollectorSession();
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
    EXPECT_FALSE(server.isConnectedWithProfiler());
    EXPECT_EQ(capture.count("ZEV0012I"), 1u);
    for (const char* id : {"ZEV0015E", "ZEV0016E", "ZEV0024E", "ZEV0064E", "ZEV0086E", "ZEV0121E", "ZEV0129E"})
        EXPECT_EQ(capture.count(id), 0u) << id;
}

}  // namespace
