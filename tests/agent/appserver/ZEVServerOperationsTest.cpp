// A server's Take Action operations on its data collector, end to end: the real listener
// hands the tests/support peer's connection to a real server (WebSphere 5 class). Each
// operation's request is checked on the wire against the independent encoder, then its
// effects and messages on success, on a refusal, without a connection and after a transport
// failure; then the edge cases of the remembered settings and their replay.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"

#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;
namespace fs = std::filesystem;

// The process id the peer presents when it connects; the listener hands that connection to the
// server built with this pid, and the GC test gives a second server Pid + 1 so the two stay apart.
const unsigned Pid = 5150;
// The trace file numbers follow from this clock: 7241 % 3600 + 1 = 42.
long long traceClock() { return 7241; }

// The WebSphere 5 server with a window on what its operations remember and a record of the
// restarts a refresh asks for.
class OpsServer : public ZEVApplicationServerV5 {
public:
    explicit OpsServer(const char* name, unsigned pid = Pid)
        : ZEVApplicationServerV5(name, Running, MonitoredServerType, pid, "", "", 0) {}
    // Stops the monitors while the derived object is still whole, before the base destructor runs.
    ~OpsServer() override { stopMonitors(); }
    // Records the restart instead of performing it and returns restartRc, so a test can make a
    // refresh's restart fail; the third argument is ignored.
    unsigned restartApps(const char* applications, const char* serverName, const char*) override {
        restarts.push_back(std::string(applications) + " on " + serverName);
        return restartRc;
    }
    // Reads every setting the operations store under settingsMutex and renders them as one line,
    // so a test compares the whole remembered state in one string; a fresh server gives exactly
    // Untouched.
    std::string remembered() {
        ZEVMutexHold hold(&settingsMutex);
        return std::string("workload ") + std::to_string(workloadRequested) + " '" + workloadClassType.data() + "' '" +
               workloadClassNames.data() + "' " + std::to_string(workloadAllCalls) + " " +
               std::to_string(workloadMaxDepth) + "; exception " + std::to_string(exceptionWorkloadRequested) + " '" +
               exceptionWorkloadName.data() + "' " + std::to_string(exceptionWorkloadMax) + " " +
               std::to_string(exceptionWorkloadMinRespTime) + "; lock " + std::to_string(lockAnalysisLevel) + " " +
               std::to_string(lockAnalysisMinCost) + "; inflight " + std::to_string(inflightThreshold) +
               "; capture " + std::to_string(workloadCapturePercent) + " " + std::to_string(heapCapturePercent) +
               "; gc " + std::to_string(gcCollectRequested) + " " + std::to_string(gcCollectAction) + " " +
               std::to_string(gcPollFrequency) + "; heap " + std::to_string(heapAnalysisRequests.entries());
    }
    std::vector<std::string> restarts;
    // Returned by each restart; 0 until a test sets it, as the edge-case test does with 161.
    unsigned restartRc = 0;
};

// The remembered() text before any operation stores anything; lock and inflight read -1 there, not
// 0.
const std::string Untouched =
    "workload 0 '' '' 0 0; exception 0 '' 0 0; lock -1 -1; inflight -1; capture 0 0; gc 0 0 0; heap 0";

// Begins each golden payload with the same header for the given request type; the correlator and
// fields are chained on after it.
WireWriter requestHeader(int type) {
    WireWriter w;
    w.header(0, 1, static_cast<std::uint32_t>(type));
    return w;
}

// One operation as the tests drive it.
struct Operation {
    // Passed to SCOPED_TRACE so a failure names the operation.
    const char* name;
    // The kind the request must carry on the wire, and also the kind the peer is told to refuse or
    // to reset on.
    int requestType;
    // Runs the operation and returns its result code: 0 on success, the collector's code on a
    // refusal, 21 without a connection.
    std::function<unsigned(OpsServer&)> call;
    // The payload it must send, given the correlator the peer saw.
    std::function<WireWriter(long long correlator)> golden;
    // The tests check the first character, so an empty string skips the message count.
    const char* successMessage;  // "" for none
    const char* failureMessage;  // "" for none
    // What it remembers on success (Untouched when nothing).
    std::string rememberedAfter;
    // The collection flag it leaves set on success ("" to skip).
    const char* flags;
};

// Joins the four collection flags; each is either empty or one letter, so the result shows which
// flag an operation left set, for example "W" after a workload collection.
std::string flagsOf(OpsServer& server) {
    return std::string(server.getWorkloadParms()) + server.getHeapParms() + server.getGCParms() +
           server.getLockAnalysisParms();
}

// Builds the operation table; the trace file path is a parameter because StartAppTrace's payload
// names it. StartHeapCollection's level text "med" goes out as 3 in field 674, and Kill's thread
// id 0x80000001 goes out whole in field 2.
std::vector<Operation> operations(const std::string& traceFile) {
    return {
        {"CollectWorkload with all calls", 8,
         [](OpsServer& s) { return s.processCollectWorkload("Servlet,EJB", "com.acme.*", 7, 12); },
         [](long long c) {
             // The all-calls argument 7 goes out as 1 in field 652 and is remembered as 1; the
             // depth 12 goes out in 654 and is remembered as given.
             return requestHeader(8).numeric(13, c).numeric(652, 1).numeric(654, 12).string(650, "Servlet,EJB").string(
                 651, "com.acme.*");
         },
         "ZEV0065I", "ZEV0073E",
         "workload 1 'Servlet,EJB' 'com.acme.*' 1 12; exception 0 '' 0 0; lock -1 -1; inflight -1; capture 0 0; gc 0 0 0; heap 0",
         "W"},
        {"SetExceptionWorkload", 11, [](OpsServer& s) { return s.processSetExceptionWorkload("Orders", 20, 500); },
         [](long long c) { return requestHeader(11).numeric(13, c).numeric(671, 20).numeric(672, 500).string(670, "Orders"); },
         "ZEV0066I", "ZEV0074E",
         "workload 0 '' '' 0 0; exception 1 'Orders' 20 500; lock -1 -1; inflight -1; capture 0 0; gc 0 0 0; heap 0", ""},
        {"StartAppTrace of Portlet with a negative time", 9,
         [](OpsServer& s) { return s.processStartAppTrace("Portlet", 100, -5, "com.acme.*", nullptr, "bob", 1); },
         [traceFile](long long c) {
             // The negative time -5 goes out as 5 in field 662; the null argument adds no field,
             // and the server's name "server1" is sent in 666.
             return requestHeader(9)
                 .numeric(13, c)
                 .numeric(661, 100)
                 .numeric(662, 5)
                 .numeric(667, 1)
                 .string(660, traceFile)
                 .string(666, "server1")
                 .string(663, "com.acme.*")
                 .string(677, "bob");
         },
         "ZEV0067I", "ZEV0068E", Untouched, ""},
        {"StopAppTrace", 10, [](OpsServer& s) { return s.processStopAppTrace(); },
         [](long long c) { return requestHeader(10).numeric(13, c); }, "", "ZEV0075E", Untouched, ""},
        {"StartWATrace with its text", 12,
         [](OpsServer& s) { return s.handleWADetailedTraceCommand(ZEVWADetailedTrace::StartWATrace, "Orders"); },
         [](long long c) { return requestHeader(12).numeric(13, c).numeric(30, 1).string(673, "Orders"); }, "", "",
         Untouched, ""},
        {"StopWATrace without text", 12,
         [](OpsServer& s) { return s.handleWADetailedTraceCommand(ZEVWADetailedTrace::StopWATrace, ""); },
         [](long long c) { return requestHeader(12).numeric(13, c).numeric(30, 2); }, "", "", Untouched, ""},
        {"StartHeapCollection", 13, [](OpsServer& s) { return s.handleCollectHeapDataCommand("com.acme.Cart", "med", 1); },
         [](long long c) { return requestHeader(13).numeric(13, c).numeric(674, 3).string(675, "com.acme.Cart"); },
         "ZEV0087I", "",
         "workload 0 '' '' 0 0; exception 0 '' 0 0; lock -1 -1; inflight -1; capture 0 0; gc 0 0 0; heap 1", "H"},
        {"GCCollect with the parsed discard and records", 15,
         [](OpsServer& s) { return s.processGCCollectData(1, 30, 0, 500); },
         [](long long c) {
             // Field 1051 carries the verbose GC log path set in SetUp; on success the server
             // remembers requested 1, action 1 and the 30 passed second.
             return requestHeader(15).numeric(13, c).numeric(1050, 1).numeric(1052, 30).numeric(1053, 500).string(
                 1051, "/logs/native_stderr.log");
         },
         "ZEV0122I", "ZEV0123E",
         "workload 0 '' '' 0 0; exception 0 '' 0 0; lock -1 -1; inflight -1; capture 0 0; gc 1 1 30; heap 0", "G"},
        {"SetInflightThreshold", 18, [](OpsServer& s) { return s.handleSetInflightThreshold(2500); },
         [](long long c) { return requestHeader(18).numeric(13, c).numeric(678, 2500); }, "ZEV0088I", "ZEV0089E",
         "workload 0 '' '' 0 0; exception 0 '' 0 0; lock -1 -1; inflight 2500; capture 0 0; gc 0 0 0; heap 0", ""},
        {"SetCapturePercent", 19, [](OpsServer& s) { return s.handleSetCapturePercent(10, 25); },
         [](long long c) { return requestHeader(19).numeric(13, c).numeric(679, 10).numeric(680, 25); }, "ZEV0090I",
         "ZEV0091E",
         "workload 0 '' '' 0 0; exception 0 '' 0 0; lock -1 -1; inflight -1; capture 10 25; gc 0 0 0; heap 0", ""},
        {"SetLockAnalysisLevel remembered", 20,
         [](OpsServer& s) { return s.handleCollectMonitorAccessCommand(2, 40, 1); },
         [](long long c) { return requestHeader(20).numeric(13, c).numeric(1320, 2).numeric(1321, 40); }, "ZEV0092I",
         "ZEV0129E", "workload 0 '' '' 0 0; exception 0 '' 0 0; lock 2 40; inflight -1; capture 0 0; gc 0 0 0; heap 0",
         "L"},
        {"RefreshInstrumentation without applications", 21,
         [](OpsServer& s) { return s.handleRefreshInstrumentationRequest("zeviuser.xml", nullptr); },
         [](long long c) { return requestHeader(21).numeric(13, c).string(1330, "zeviuser.xml"); }, "ZEV0095I",
         "ZEV0096E", Untouched, ""},
        {"Kill", 6, [](OpsServer& s) { return s.killThread(0x80000001u); },
         [](long long c) { return requestHeader(6).numeric(13, c).numeric(2, 0x80000001LL); }, "", "ZEV0041E", Untouched,
         ""},
        {"DUMPJVM", 7, [](OpsServer& s) { return s.dumpJVM(); },
         [](long long c) { return requestHeader(7).numeric(13, c); }, "", "ZEV0041E", Untouched, ""},
    };
}

// Runs one agent with an admission list on a listener session, plus one server whose collector
// connection each test opens with connect().
class ServerOperations : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        // Registers the protocol and both sample families before the agent starts.
        ZEVProtocol::registerProtocol();
        ZEVProfilerSamples::registerSampleClasses();
        ZEVWorkloadSamples::registerSampleClasses();
        // Saves the previous clock so TearDown can restore it; until then a started trace takes
        // its file name from traceClock.
        previousClock = ZEVAgent::setTraceNameClock(&traceClock);
        // Created before the agent starts, because the agent is given this directory as
        // AppTraceDirectory.
        traces = dir + "/traces";
        fs::create_directories(traces);
        // No PMI monitor (StatisticInterval 0): its rounds would retire the PMI anchors that
        // tests file to see which data sources an operation marks.
        startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"0\" StatisticInterval=\"0\" "
                   "JVMProfilerCollectStopAfter=\"0\" SocketReceiveTimeout=\"2\"/>\n",
                   "", "AppTraceDirectory=\"" + traces + "\"");
        session = std::make_unique<ListenerSession>();
        server = std::make_unique<OpsServer>("server1");
        // GCCollect sends the path set on the next line in field 1051; the bare server in the GC
        // test never has one set.
        server->init();
        server->setVerboseGCLogFile("/logs/native_stderr.log");
        // Without this entry the listener has no server to hand the peer's connection to.
        session->admission.add(server.get());
    }
    void TearDown() override {
        // The answering peer is built on peer->peer, so it goes before the peer; the server goes
        // before the session that lists it, and the clock is restored last.
        answering.reset();
        peer.reset();
        server.reset();
        session.reset();
        ZEVAgent::setTraceNameClock(previousClock);
        AppServerAgent::TearDown();
    }
    // A collector connected to the server, answered by a peer thread.
    void connect() {
        // Stops any previous answering thread before its peer is replaced.
        answering.reset();
        peer = connectPeer(*session, Pid);
        ASSERT_TRUE(peer->answerOk);
        // The hand-over is asynchronous, so this waits until the server itself reports the
        // connection before the answering thread takes over the socket.
        ASSERT_TRUE(eventually([&] { return server->isConnectedWithProfiler() != 0; }));
        answering = std::make_unique<AnsweringPeer>(peer->peer);
    }
    // Returns 0 when no answering peer is running.
    std::size_t sent(int type) { return answering ? answering->count(type) : 0; }

    std::string traces;
    // The clock that was in place before SetUp.
    ZEVAgent::TraceNameClock previousClock = nullptr;
    std::unique_ptr<ListenerSession> session;
    std::unique_ptr<OpsServer> server;
    std::unique_ptr<ConnectedPeer> peer;
    std::unique_ptr<AnsweringPeer> answering;
};

// Each operation runs on a fresh server and a fresh connection, so its single request, its
// remembered state and its flags cannot mix with those of the operation before it.
TEST_F(ServerOperations, EachRequestGoesOutAsItsGoldenBytesAndSucceeds) {
    const std::string traceFile = traces + "/zev42.trc";
    for (const Operation& op : operations(traceFile)) {
        SCOPED_TRACE(op.name);
        server.reset();
        server = std::make_unique<OpsServer>("server1");
        server->init();
        server->setVerboseGCLogFile("/logs/native_stderr.log");
        // The old server was just destroyed, so its pointer must leave the admission list before
        // the new one is added.
        session->admission.clear();
        session->admission.add(server.get());
        // Removed first so the stat check below sees a file this operation created.
        fs::remove(traceFile);
        connect();
        TAV6_Capture capture;
        EXPECT_EQ(op.call(*server), 0u);
        std::vector<SentRecord> seen = answering->seen();
        // Exactly one request per operation; a replay or a second message would show up here.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, op.requestType);
        // The correlator is only known once the peer has seen it, so the golden payload is built
        // from field 13 of the record; comparing hex makes a mismatch readable.
        EXPECT_EQ(zevtest::toHex(seen[0].payload), zevtest::toHex(op.golden(seen[0].numeric(13)).bytes()));
        if (*op.successMessage) {
            EXPECT_EQ(capture.count(op.successMessage), 1u);
        }
        if (*op.failureMessage) {
            EXPECT_EQ(capture.count(op.failureMessage), 0u);
        }
        EXPECT_EQ(server->remembered(), op.rememberedAfter);
        if (*op.flags) {
            EXPECT_EQ(flagsOf(*server), op.flags);
        }
        EXPECT_TRUE(server->isConnectedWithProfiler());
        // Type 9 is StartAppTrace, the only operation that creates a file.
        if (op.requestType == 9) {
            // The started trace's file is reserved for the collector, group-writable.
            struct stat status;
            ASSERT_EQ(stat(traceFile.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0660u);
            EXPECT_EQ(status.st_size, 0);
        }
    }
}

// One server and one connection serve every operation, since a refusal neither drops the
// connection nor changes what is remembered.
TEST_F(ServerOperations, ARefusalGivesTheCollectorsCodeAndTheFailureMessage) {
    const std::string traceFile = traces + "/zev42.trc";
    for (const Operation& op : operations(traceFile)) {
        SCOPED_TRACE(op.name);
        fs::remove(traceFile);
        // Reconnects only if an earlier step left the server without a collector or without an
        // answering peer.
        if (!server->isConnectedWithProfiler()) connect();
        if (!answering) connect();
        // Code 66 is one the collector's errors name, so kill and dump report it too.
        answering->refuse(op.requestType, 66, "not now");
        TAV6_Capture capture;
        std::string before = server->remembered();
        // The result is the collector's own code, not a code of the server.
        EXPECT_EQ(op.call(*server), 66u);
        if (*op.failureMessage) {
            EXPECT_EQ(capture.count(op.failureMessage), 1u);
        }
        if (*op.successMessage) {
            EXPECT_EQ(capture.count(op.successMessage), 0u);
        }
        EXPECT_EQ(server->remembered(), before);
        EXPECT_TRUE(server->isConnectedWithProfiler());
        // A refused trace leaves no file behind.
        EXPECT_FALSE(fs::exists(traceFile));
    }
}

// A refusal with code 0 and no text still yields a nonzero result, 18, and the threshold of 5 is
// not remembered.
TEST_F(ServerOperations, ARefusalWithoutACodeStaysARefusal) {
    connect();
    answering->refuse(18, 0, nullptr);
    EXPECT_EQ(server->handleSetInflightThreshold(5), 18u);
    EXPECT_EQ(server->remembered(), Untouched);
}

// connect() is never called, so every operation finds the server without a collector: each returns
// 21, stores nothing and creates no trace file.
TEST_F(ServerOperations, WithoutAConnectionNothingIsSent) {
    const std::string traceFile = traces + "/zev42.trc";
    for (const Operation& op : operations(traceFile)) {
        SCOPED_TRACE(op.name);
        TAV6_Capture capture;
        EXPECT_EQ(op.call(*server), 21u);
        EXPECT_EQ(server->remembered(), Untouched);
        EXPECT_FALSE(fs::exists(traceFile));
    }
    // Lock analysis also reports that it is not possible.
    TAV6_Capture capture;
    // Lock analysis logs its failure message ZEV0129E even with no connection.
    server->handleCollectMonitorAccessCommand(1, 0, 1);
    EXPECT_EQ(capture.count("ZEV0129E"), 1u);
}

// The peer resets the connection when it receives the operation's request type, so connect() runs
// again on each pass.
TEST_F(ServerOperations, ATransportFailureReturnsItsCodeAndDropsTheConnection) {
    const std::string traceFile = traces + "/zev42.trc";
    for (const Operation& op : operations(traceFile)) {
        SCOPED_TRACE(op.name);
        fs::remove(traceFile);
        connect();
        answering->resetOn(op.requestType);
        TAV6_Capture capture;
        unsigned rc = op.call(*server);
        EXPECT_NE(rc, 0u);
        // The result differs from both the no-connection code 21 and the code-less refusal result
        // 18.
        EXPECT_NE(rc, 21u);
        EXPECT_NE(rc, 18u);
        EXPECT_FALSE(server->isConnectedWithProfiler());
        EXPECT_EQ(capture.count("ZEV0015E"), 1u);
        // Kill (6) and DUMPJVM (7) share ZEV0041E; for them only ZEV0015E is checked.
        if (*op.failureMessage && op.requestType != 6 && op.requestType != 7) {
            EXPECT_EQ(capture.count(op.failureMessage), 1u);
        }
        EXPECT_EQ(server->remembered(), Untouched);
    }
}

TEST_F(ServerOperations, EdgeCasesOfTheRememberedSettings) {
    connect();
    // A workload stop: 65, flag cleared, workload anchors marked, settings emptied.
    ASSERT_EQ(server->processCollectWorkload("Servlet", "a.*", 1, 3), 0u);
    EXPECT_STREQ(server->getWorkloadParms(), "W");
    // Files the PMI anchors so the stop below can be checked for which data source it marks.
    fileAnchors(*server);
    TAV6_Capture capture;
    // An empty class type means a stop: the names and counts passed are dropped and the settings
    // become requested 1 with empty text and zeros.
    EXPECT_EQ(server->processCollectWorkload("", "ignored", 1, 3), 0u);
    EXPECT_EQ(capture.count("ZEV0065I"), 1u);
    EXPECT_STREQ(server->getWorkloadParms(), "");
    for (const auto& anchor : filedAnchors(*server))
        EXPECT_EQ(anchor.first->isPendingLogicallyDeleted() != 0, anchor.second == ZEVSample::WorkloadAnalysisDataSource)
            << anchor.second;
    EXPECT_EQ(server->remembered(),
              "workload 1 '' '' 0 0; exception 0 '' 0 0; lock -1 -1; inflight -1; capture 0 0; gc 0 0 0; heap 0");

    // An empty exception workload remembers 0 and 0; 66 shows the empty name.
    EXPECT_EQ(server->processSetExceptionWorkload("", 9, 9), 0u);
    EXPECT_EQ(capture.count("is set to ''"), 1u);
    EXPECT_NE(server->remembered().find("exception 1 '' 0 0"), std::string::npos);

    // Capture percents 0 and 25: both sent, only the heap remembered, message with "".
    EXPECT_EQ(server->handleSetCapturePercent(0, 25), 0u);
    std::vector<SentRecord> seen = answering->seen();
    // A capture percent of 0 adds no field, so the record falls back to the default -1; only the
    // heap percent 25 is sent and remembered.
    EXPECT_EQ(seen.back().numeric(679, -1), -1);  // 0 is not written
    EXPECT_EQ(seen.back().numeric(680), 25);
    EXPECT_NE(server->remembered().find("capture 0 25"), std::string::npos);
    EXPECT_EQ(capture.count("are set:  HeapPercent: 25"), 1u);

    // Lock level 7 accepted: "Unknown"; level 0 accepted clears the flag.
    EXPECT_EQ(server->handleCollectMonitorAccessCommand(7, 5, 0), 0u);
    EXPECT_EQ(capture.count("set to level Unknown with minimum cost 5"), 1u);
    EXPECT_STREQ(server->getLockAnalysisParms(), "L");
    EXPECT_EQ(server->handleCollectMonitorAccessCommand(0, 0, 0), 0u);
    EXPECT_EQ(capture.count("set to level Disabled"), 1u);
    EXPECT_STREQ(server->getLockAnalysisParms(), "");

    // Heap: two remembered, then a stop with remember set clears them.
    EXPECT_EQ(server->handleCollectHeapDataCommand("a.B", "low", 1), 0u);
    EXPECT_EQ(server->handleCollectHeapDataCommand("c.D", "HIGH", 1), 0u);
    EXPECT_NE(server->remembered().find("heap 2"), std::string::npos);
    EXPECT_EQ(server->handleCollectHeapDataCommand("", "n", 1), 0u);
    EXPECT_NE(server->remembered().find("heap 0"), std::string::npos);
    EXPECT_STREQ(server->getHeapParms(), "");
    // A level text that is no level: its code, nothing sent.
    std::size_t before = answering->seen().size();
    // An unknown level text returns 127 before anything is sent.
    EXPECT_EQ(server->handleCollectHeapDataCommand("a.B", "extreme", 1), 127u);
    EXPECT_EQ(answering->seen().size(), before);

    // A GC stop remembers 0 and 60 and retires the GC anchors.
    fileAnchors(*server);
    EXPECT_EQ(server->processGCCollectData(1, 15, 1, 200), 0u);
    // The stop keeps requested at 1, sets action 0 and remembers a poll frequency of 60, not the
    // 15 passed, while the GC anchors are marked and the flag is cleared.
    EXPECT_EQ(server->processGCCollectData(0, 15, 1, 200), 0u);
    EXPECT_NE(server->remembered().find("gc 1 0 60"), std::string::npos);
    for (const auto& anchor : filedAnchors(*server))
        if (anchor.second == ZEVSample::GarbageCollectionDataSource) {
            EXPECT_TRUE(anchor.first->isPendingLogicallyDeleted());
        }
    EXPECT_STREQ(server->getGCParms(), "");

    // Refresh with applications restarts them; a failed restart is the result with 96.
    EXPECT_EQ(server->handleRefreshInstrumentationRequest("zeviuser.xml", "Shop,My*"), 0u);
    EXPECT_EQ(server->restarts, (std::vector<std::string>{"Shop,My* on server1"}));
    EXPECT_EQ(capture.count("applications to restart: 'Shop,My*'"), 1u);
    server->restartRc = 161;
    EXPECT_EQ(server->handleRefreshInstrumentationRequest("zeviuser.xml", "None"), 161u);
    EXPECT_EQ(capture.count("ZEV0096E"), 1u);
}

// The second server has no verbose GC log set, so GCCollect returns 116 and logs ZEV0120E without
// sending anything to its connected collector.
TEST_F(ServerOperations, GCCollectNeedsAVerboseGCFileAndAnIncludedServer) {
    auto bare = std::make_unique<OpsServer>("server1", Pid + 1);
    bare->init();
    session->admission.add(bare.get());
    auto other = connectPeer(*session, Pid + 1);
    ASSERT_TRUE(eventually([&] { return bare->isConnectedWithProfiler() != 0; }));
    AnsweringPeer otherAnswers(other->peer);
    TAV6_Capture capture;
    EXPECT_EQ(bare->processGCCollectData(1, 60, 1, 200), 116u);
    EXPECT_EQ(capture.count("ZEV0120E"), 1u);
    EXPECT_EQ(otherAnswers.seen().size(), 0u);
    // The answering thread stops before its peer is destroyed, and the admission list is cleared
    // so it does not keep a pointer to the local server.
    otherAnswers.stop();
    session->admission.clear();
}

TEST_F(ServerOperations, StartAppTraceRefusesAnUnknownTypeAndLeavesNoFile) {
    connect();
    // Only the exact type is accepted, so the empty text and the near miss "Portlets" both return
    // 98 before a request is sent or a file is made.
    for (const char* type : {"", "Applet", "Portlets"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(server->processStartAppTrace(type, -1, -1, nullptr, nullptr, nullptr, 0), 98u);
    }
    EXPECT_EQ(answering->seen().size(), 0u);
    EXPECT_TRUE(fs::is_empty(traces));
}

TEST_F(ServerOperations, AReconnectionReplaysWhatWasRemembered) {
    connect();
    ASSERT_EQ(server->processCollectWorkload("Servlet", "com.acme.*", 1, 4), 0u);
    ASSERT_EQ(server->handleSetInflightThreshold(700), 0u);
    answering.reset();
    peer.reset();
    connect();
    // A new collector receives the remembered workload and threshold as requests 8 and 18; this
    // waits for both, and the workload is the first record.
    ASSERT_TRUE(eventually([&] { return answering->count(8) == 1 && answering->count(18) == 1; }));
    std::vector<SentRecord> seen = answering->seen();
    const SentRecord& workload = seen[0];
    EXPECT_EQ(workload.kind, 8);
    EXPECT_EQ(workload.text(650), "Servlet");
    EXPECT_EQ(workload.text(651), "com.acme.*");
    EXPECT_EQ(workload.numeric(652), 1);
    EXPECT_EQ(workload.numeric(654), 4);

    // After a workload stop the next connection replays nothing of it.
    ASSERT_EQ(server->processCollectWorkload("", "", 0, 0), 0u);
    answering.reset();
    peer.reset();
    connect();
    // Nothing is expected to arrive, so the test waits for the third hand-over instead, after
    // which any replay would already have been sent.
    ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 3; }));
    EXPECT_EQ(answering->count(8), 0u);
}

// A remembered lock-analysis level is announced once to a new collector: the workload replay
// sends it, and the lock replay after it sends it again without telling it again; without a
// workload the lock replay alone sends and tells it.
TEST_F(ServerOperations, AReconnectionSendsAndAnnouncesTheLockAnalysisLevelOnce) {
    // A new collector, once the server has replayed to it what it remembers.
    auto reconnect = [&] {
        // Counts hand-overs before reconnecting, so the wait ends only once this new collector has
        // been handed over and replayed to.
        const int handOvers = session->admission.handOversDone.load();
        answering.reset();
        peer.reset();
        connect();
        return eventually([&] { return session->admission.handOversDone.load() == handOvers + 1; });
    };
    for (bool workload : {true, false}) {
        SCOPED_TRACE(workload ? "with a remembered workload" : "without a workload");
        ASSERT_TRUE(reconnect());
        // With the flag false an empty class type stops the workload, leaving only the lock level
        // to replay.
        ASSERT_EQ(server->processCollectWorkload(workload ? "Servlet" : "", workload ? "com.acme.*" : "", 1, 4), 0u);
        ASSERT_EQ(server->handleCollectMonitorAccessCommand(2, 40, 1), 0u);
        // Capture starts after the settings are made, so only the replay's messages are counted.
        TAV6_Capture capture;
        ASSERT_TRUE(reconnect());
        EXPECT_EQ(sent(8), workload ? 1u : 0u);
        // With a workload the lock level goes out twice, once by the workload replay and once by
        // the lock replay; without one, only once.
        EXPECT_EQ(sent(20), workload ? 2u : 1u);
        EXPECT_EQ(capture.count("ZEV0092I"), 1u);
    }
}

}  // namespace
