// The table-request road driven as the framework drives it: real requests on the test table
// ZVT.ROADTEST, registered servers with filed samples, fresh samples from a recording server.
#include "AllocationFaults.h"
#include "FakePMICollector.h"
#include "RoadTestTable.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "agent/runtime/ZEVRecovery.h"
#include "platform/framework/GIR6_FILTERINFO.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/rw/RWBinaryTree.h"
#include "platform/services/TAV6.h"
#include "tests/support/ConsoleAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
// Requests of the test table ask for this type unless a test changes it. A later test asserts that
// its data source is PMI.
const int PMIType = 9;
// The subnode names the agent gives server1 and server2. Requests name servers by these, and the
// expected rows start with them.
const char* const Subnode1 = "server1:host1:ZEVB";
const char* const Subnode2 = "server2:host1:ZEVB";

// The fixture over AppServerAgent. start() makes the agent from MonitorAppServer elements and
// registers ZVT.ROADTEST. The helpers define servers, file samples, run one request, and read back
// what the table saw.
class TableRetrieval : public AppServerAgent {
protected:
    // `beforeStart` registers the agent's real tasks (a PMI collector) before it is made.
    void start(const std::string& servers = "", void (*beforeStart)() = nullptr) {
        // The two empty strings are passed as they stand. beforeStart runs before the agent is
        // made, so collectors it installs are there when the agent starts.
        startAgent(servers, "", "", beforeStart);
        RoadTestTable::registerTable();
        RoadTestTable::setSampleType(PMIType);
        // The trace switch starts at 0, so predicate dumps appear only where a test turns them on.
        RoadTestTable::setTraceSwitch(0);
    }
    RoadServer* define(const char* name, Server::_AppServerStatus status) {
        // Each server is initialised before it is registered, so the agent never sees an
        // uninitialised server.
        RoadServer* server = new RoadServer(name, status);
        server->init();
        ZEVAgent::getAgent()->defineNewAppServer(server);
        return server;
    }
    static void file(RoadServer* server, const char* name, long long value, int type = PMIType) {
        // Files one current (NormalSample) row. Historical rows are saved directly with
        // HistoricalSample where a test needs them.
        server->saveSample(new RowSample(type, name, value), ZEVResourceAnchor::NormalSample, 1);
    }
    // What one request answered: its rows as "subnode/name=value", and what its framework
    // request was told it lost, from which source.
    struct Answer {
        std::vector<std::string> rows;
        // Defaults to RowsWhole with an empty source, so a request that fails to open reports
        // nothing lost.
        vuaxo::RowLoss lost = vuaxo::RowsWhole;
        std::string source;
    };
    static Answer answer(const RequestDetail& detail) {
        Answer answered;
        auto open = FrameworkTest::Open("ZVT.ROADTEST", detail);
        // An EXPECT rather than an ASSERT, because the helper returns a value. A failed open gives
        // an empty Answer.
        EXPECT_NE(open, nullptr);
        if (!open) return answered;
        EXPECT_TRUE(open->TakeSample());
        // Rows are rendered as "subnode/name=value". The name and origin node are fixed
        // 32-character fields read by text().
        for (const roadtest_data_t& row : RoadTestTable::rowsOf(open->Rows()))
            answered.rows.push_back(RoadTestTable::text(row.originnode, 32) + "/" + RoadTestTable::text(row.name, 32) +
                                    "=" + std::to_string(row.value));
        // What the framework request was told it lost, and which server the loss was named for.
        answered.lost = open->get()->LostRows();
        answered.source = open->get()->LostRowsSource();
        return answered;
    }
    // Runs one request; answers its rows.
    static std::vector<std::string> request(RequestDetail detail) { return answer(detail).rows; }
    // How a case asks server1 for its rows: by its subnode, over every server, for history, or
    // with NEW_SAMP=1.
    enum Ask { BySubnode, EveryServer, History, NewSampOne };
    // Turns an Ask into the RequestDetail that asks server1 that way.
    static RequestDetail asked(Ask ask) {
        RequestDetail detail;
        switch (ask) {
        case BySubnode: detail.AddSubnode(Subnode1); break;
        case EveryServer: detail.AddSubnode(""); break;
        // A history request names its server through an ORIGINNODE equality, not through a
        // subnode.
        case History: detail.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, Subnode1); break;
        // NEW_SAMP with exactly "1" makes a filter that takes only stored samples (see
        // ParmaCases). Any other value still allows a fresh sample.
        case NewSampOne: detail.AddSubnode(Subnode1).AddParma("TOP;NEW_SAMP;1"); break;
        }
        return detail;
    }
    // Two running servers that take a fresh sample at every request; server1 keeps history.
    std::pair<RoadServer*, RoadServer*> startTwoServers() {
        // A zero minimum sampling interval lets each request take a fresh sample.
        start("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\"/>\n"
              "<MonitorAppServer Name=\"server2\" MinimumSamplingInterval=\"0\"/>\n");
        return {define("server1", Server::Running), define("server2", Server::Running)};
    }
    // Requests ask for the type; server1 has a current and a historical sample of it (a=5, a=7),
    // server2 a current one (b=6).
    static void fileRows(const std::pair<RoadServer*, RoadServer*>& servers, int type) {
        RoadTestTable::setSampleType(type);
        file(servers.first, "a", 5, type);
        // The historical a=7 differs from the current a=5, so the rows show which kind of sample
        // answered.
        servers.first->saveSample(new RowSample(type, "a", 7), ZEVResourceAnchor::HistoricalSample, 1);
        file(servers.second, "b", 6, type);
    }
    // A request of server1's rows, asked as `ask`, whose fresh sample answered `rc`: its rows,
    // what it was told it lost (naming server1 when anything), and getSamples' code as before
    // (the failure's code, or 0 for a walk that handed rows).
    static void expectAnswer(Ask ask, unsigned rc, vuaxo::RowLoss lost, const std::vector<std::string>& rows) {
        const Answer answered = answer(asked(ask));
        EXPECT_EQ(sorted(answered.rows), rows);
        EXPECT_EQ(answered.lost, lost);
        // The source names server1 exactly when the request lost anything, and is empty when it
        // lost nothing.
        EXPECT_EQ(answered.source, lost == vuaxo::RowsWhole ? "" : "server1");
        // The return code is checked only for the by-subnode request, whose single pass is
        // server1's.
        if (ask == BySubnode) {
            EXPECT_EQ(codes(), std::vector<unsigned>{rc});
        }
    }
    static std::vector<std::string> sorted(std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The codes of the last request's passes, in order, one pass per subnode asked. "nosuch"
    // followed by server2 gives {7, 0}.
    static std::vector<unsigned> codes() {
        std::vector<unsigned> rcs;
        for (const RoadTestTable::Pass& pass : RoadTestTable::lastSeen().passes) rcs.push_back(pass.rc);
        return rcs;
    }
};

// ---- servers and return codes ------------------------------------------------------------

TEST_F(TableRetrieval, NoServerAnswers7WithOrWithoutSubnode) {
    // No server is defined.
    start();
    for (const char* subnode : {"", Subnode1}) {
        SCOPED_TRACE(subnode);
        EXPECT_TRUE(request(RequestDetail().AddSubnode(subnode)).empty());
        // With no server, the request answers code 7 whether it walks every server or names one.
        EXPECT_EQ(codes(), std::vector<unsigned>{7});
    }
}

TEST_F(TableRetrieval, AStoppedAndARunningServer) {
    start();
    define("server1", Server::Stopped);
    RoadServer* running = define("server2", Server::Running);
    file(running, "a", 5);
    file(running, "b", 6);
    std::vector<std::string> both{std::string(Subnode2) + "/a=5", std::string(Subnode2) + "/b=6"};
    // The walk skips the stopped server1 and answers server2's two rows with one pass of code 0.
    EXPECT_EQ(sorted(request(RequestDetail().AddSubnode(""))), both);
    EXPECT_EQ(codes(), std::vector<unsigned>{0});
    EXPECT_EQ(sorted(request(RequestDetail().AddSubnode(Subnode2))), both);

    TAV6_Capture capture;
    // Naming the stopped server gives code 41 and a single ZEV0028W naming the server and its
    // status.
    EXPECT_TRUE(request(RequestDetail().AddSubnode(Subnode1)).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{41});
    EXPECT_EQ(capture.count("ZEV0028W"), 1u);
    EXPECT_EQ(capture.count("Servlet data cannot be collected for application server server1 because the server is "
                            "Stopped"),
              1u);
    // An unknown subnode gives code 7 and adds no message 28: the reason is logged only for a
    // server the agent knows.
    EXPECT_TRUE(request(RequestDetail().AddSubnode("nosuch:host1:ZEVB")).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{7});
    EXPECT_EQ(capture.count("ZEV0028W"), 1u);
}

TEST_F(TableRetrieval, ADisabledCollectorIsTheReason) {
    start();
    RoadServer* server = define("server1", Server::Running);
    // A running server whose PMI collector is disabled answers code 9, with that reason in message
    // 28.
    server->pmiEnabled = 0;
    TAV6_Capture capture;
    EXPECT_TRUE(request(RequestDetail().AddSubnode(Subnode1)).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{9});
    EXPECT_EQ(capture.count("because the collector for PMI data is disabled"), 1u);
}

// A framework asks every table of every server again and again. Message 28 is logged once per
// server and reason, its repeats traced; a changed reason is logged, and so is one that went (a
// request found the server running and its collector enabled, or the server started) and came
// back. Each server keeps its own.
TEST_F(TableRetrieval, EachReasonIsLoggedOncePerServerUntilItChangesOrGoes) {
    start();
    RoadServer* server = define("server1", Server::Stopped);
    define("server2", Server::Stopped);
    // Types of the PMI, profiler, workload, garbage-collection and heap sources.
    const std::vector<int> everyTable = {2, 3, 5, 9, 10, 11, 14, 31, 58};
    // The PMI types, where pmiEnabled is the reason. The other types go to a data collector
    // instead.
    const std::vector<int> pmiTables = {2, 3, 5, 9};
    const std::vector<int> collectorTables = {10, 11, 14, 31, 58};
    // Each step asks every one of its types in each of six rounds.
    const int Rounds = 6;  // a minute of requests every 10 s
    struct Step {
        const char* name;
        std::function<void()> apply;
        const char* subnode;
        // A reference to the vectors above, which outlive the steps array.
        const std::vector<int>& types;
        // How many ZEV0028W lines the step's requests produce. Every other request repeats the
        // reason with "(logged before)".
        std::size_t logged;
        const char* reason;  // null: the requests find none
    };
    // The steps run in order against the same two servers, so each step's expectation depends on
    // the reasons left by the ones before it. A StopRequested stop that ends as Stopped counts as
    // the same planned stop: nothing new is logged, but the Stopped reason is still repeated in
    // every request.
    const Step steps[] = {
        {"a stopped server", [] {}, Subnode1, everyTable, 1, "because the server is Stopped"},
        {"its status changes", [&] { server->setServerStatus(Server::LostContact); }, Subnode1, everyTable, 1,
         "because the server is LostContact"},
        {"running, its collector enabled: the reason goes", [&] { server->setServerStatus(Server::Running); },
         Subnode1, pmiTables, 0, nullptr},
        {"stopped again: the reason came back", [&] { server->setServerStatus(Server::LostContact); }, Subnode1,
         everyTable, 1, "because the server is LostContact"},
        {"started and stopped with no request between",
         [&] {
             // A start between two LostContact states, with no request in between, makes the
             // reason go. So the same LostContact is logged again.
             server->setStatus(Server::Running);
             server->setStatus(Server::LostContact);
         },
         Subnode1, everyTable, 1, "because the server is LostContact"},
        {"a stop asked for", [&] { server->setServerStatus(Server::StopRequested); }, Subnode1, everyTable, 1,
         "because the server is StopRequested"},
        {"the stop asked for has ended: the same planned stop", [&] { server->setServerStatus(Server::Stopped); },
         Subnode1, everyTable, 0, "because the server is Stopped"},
        {"running, no data collector connected since the start: not disabled, nothing is said",
         [&] { server->setServerStatus(Server::Running); }, Subnode1, collectorTables, 0, nullptr},
        {"a data collector admitted, then the PMI collector disabled",
         [&] {
             // Records that a data collector was admitted for the current process. Only after this
             // does a disabled collector count as a reason.
             server->getDataUnavailableNotices().collectorAdmitted(server->getProcessId());
             server->pmiEnabled = 0;
         },
         Subnode1, pmiTables, 1, "because the collector for PMI data is disabled"},
        {"the collector enabled: the reason goes", [&] { server->pmiEnabled = 1; }, Subnode1, pmiTables, 0, nullptr},
        {"disabled again: the reason came back", [&] { server->pmiEnabled = 0; }, Subnode1, pmiTables, 1,
         "because the collector for PMI data is disabled"},
        {"a data collector admitted again, its collections switched off: one reason",
         [&] { server->getDataUnavailableNotices().collectorAdmitted(server->getProcessId()); }, Subnode1,
         collectorTables, 1, "because the collector for"},
        {"the server runs another process, whose collector has not connected: nothing is said",
         [&] {
             // The server moves to a new process, and the admission is recorded for the old one.
             // The new process's collector has not connected, so nothing is said.
             server->setProcess(server->getProcessId() + 1);
             server->getDataUnavailableNotices().collectorAdmitted(server->getProcessId() - 1);
         },
         Subnode1, collectorTables, 0, nullptr},
        {"another stopped server is told of its own", [] {}, Subnode2, everyTable, 1,
         "server2 because the server is Stopped"},
    };
    // Flow tracing is added for ZEVCARET, since the "(logged before)" lines are counted below. The
    // saved flags are put back after the loop.
    const unsigned flags = TAV6_FlagsFor("ZEVCARET");
    TAV6_SetFlags("ZEVCARET", flags | TAV6_FLOW);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        TAV6_Capture capture;
        for (int round = 0; round < Rounds; ++round)
            for (int type : step.types) {
                RoadTestTable::setSampleType(type);
                EXPECT_TRUE(request(RequestDetail().AddSubnode(step.subnode)).empty());
                // Every request answers a nonzero code, because each step leaves the server with a
                // reason not to give rows, or without data.
                EXPECT_NE(codes().at(0), 0u);
            }
        EXPECT_EQ(capture.count("ZEV0028W"), step.logged);
        const std::size_t requests = Rounds * step.types.size();
        // With 6 rounds of the 9 types, there are 54 requests. One is logged, so 53 carry "(logged
        // before)". A step with no reason has none.
        EXPECT_EQ(capture.count("(logged before)"), step.reason ? requests - step.logged : 0u);
        if (step.reason) {
            // The reason's text appears once per request, in the logged message or in its traced
            // repeats.
            EXPECT_EQ(capture.count(step.reason), requests);
        }
    }
    TAV6_SetFlags("ZEVCARET", flags);
}

// Two disabled collectors after a data collector's admission (garbage collection and heap
// analysis off): the first one asked for is told, the other is kept quiet while that reason
// stands. Once the told collector is enabled, its reason goes and the one kept quiet is news.
TEST_F(TableRetrieval, ACollectorKeptQuietIsToldOnceTheToldOnesReasonHasGone) {
    start();
    RoadServer* server = define("server1", Server::Running);
    // The admission makes the disabled garbage-collection and heap collectors count as reasons.
    server->getDataUnavailableNotices().collectorAdmitted(server->getProcessId());
    // The garbage-collection and heap types from the list in the test above.
    const int GCType = 14, HeapType = 58;
    struct Step {
        const char* name;
        std::function<void()> apply;
        std::size_t gcLogged, heapLogged;
    };
    const Step steps[] = {
        {"both disabled: the first asked for is told", [] {}, 1, 0},
        {"garbage collection enabled: the heap's reason is news", [&] { server->gcEnabled = 1; }, 0, 1},
        {"garbage collection disabled again: the heap's reason stands", [&] { server->gcEnabled = 0; }, 0, 0},
        {"heap enabled: garbage collection is news", [&] { server->heapEnabled = 1; }, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        TAV6_Capture capture;
        // Each step asks both types six times: 12 requests.
        for (int round = 0; round < 6; ++round)
            for (int type : {GCType, HeapType}) {
                RoadTestTable::setSampleType(type);
                EXPECT_TRUE(request(RequestDetail().AddSubnode(Subnode1)).empty());
            }
        // The total of message 28 is the sum of the two collectors' own counts, so no other reason
        // is logged.
        EXPECT_EQ(capture.count("ZEV0028W"), step.gcLogged + step.heapLogged);
        EXPECT_EQ(capture.count("collector for JVM Garbage-Collection data is disabled"), step.gcLogged);
        EXPECT_EQ(capture.count("collector for Heap Analysis data is disabled"), step.heapLogged);
    }
}

// ---- fresh samples -----------------------------------------------------------------------

// The first sample type of a profiler data source that the server collects only on demand.
int onDemandOnlyType(const RoadServer& server) {
    // Scans the types from 10 up to the number of types, and returns the first one obtained from
    // the profiler that this server collects only on demand. It returns -1 if none does, and the
    // callers assert a positive result.
    for (int type = 10; type < ZEVResourceAnchorTable::NumSampleTypes; ++type)
        if (Server::isObtainedFromProfiler(static_cast<ZEVSample::_SampleType>(type)) &&
            server.collectOnDemandOnly(static_cast<ZEVSample::_SampleType>(type)))
            return type;
    return -1;
}

TEST_F(TableRetrieval, AFailedFreshSampleEndsACurrentRequestButNotAHistoryRequest) {
    start("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\"/>\n");
    RoadServer* server = define("server1", Server::Running);
    file(server, "a", 5);
    server->saveSample(new RowSample(PMIType, "a", 7), ZEVResourceAnchor::HistoricalSample, 1);
    // Code 34 is what the server's next fresh samples answer.
    server->freshRc = 34;
    // The current request's failed fresh sample ends it: no rows, a single pass with code 34, and
    // one fresh sample attempted.
    EXPECT_TRUE(request(RequestDetail().AddSubnode(Subnode1)).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{34});
    EXPECT_EQ(server->freshSamples.load(), 1);
    std::vector<std::string> history =
        request(RequestDetail().SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, Subnode1));
    // The history request also takes a fresh sample (the count goes to 2). Its failure does not
    // stop the stored historical row a=7 from being answered with code 0.
    EXPECT_EQ(server->freshSamples.load(), 2);
    EXPECT_EQ(codes(), std::vector<unsigned>{0});
    EXPECT_EQ(history, std::vector<std::string>{std::string(Subnode1) + "/a=7"});
}

TEST_F(TableRetrieval, NewSampOneAndBackgroundCollectionsTakeNoFreshSample) {
    start("<MonitorAppServer Name=\"server1\" MinimumSamplingInterval=\"0\"/>\n");
    RoadServer* server = define("server1", Server::Running);
    // An on-demand-only profiler type, whose current request would otherwise take a fresh sample.
    int onDemand = onDemandOnlyType(*server);
    ASSERT_GT(onDemand, 0);
    RoadTestTable::setSampleType(onDemand);
    file(server, "p", 3, onDemand);
    const std::vector<std::string> stored{std::string(Subnode1) + "/p=3"};
    // NEW_SAMP=1 answers the stored p=3 without asking the server.
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode1).AddParma("TOP;NEW_SAMP;1")), stored);
    EXPECT_EQ(server->freshSamples.load(), 0);
    // Without NEW_SAMP the on-demand type is collected first, and so it is for any other value.
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode1).AddParma("TOP;NEW_SAMP;yes")), stored);
    EXPECT_EQ(server->freshSamples.load(), 1);

    // PMI is not on-demand only, so whether a fresh sample is taken turns on backgroundPMI.
    RoadTestTable::setSampleType(PMIType);
    ASSERT_EQ(server->collectOnDemandOnly(static_cast<ZEVSample::_SampleType>(PMIType)), 0);
    file(server, "a", 5);
    // While the PMI collection runs in the background, a request answers the stored a=5 and takes
    // no fresh sample (the count stays 1).
    server->backgroundPMI = 1;
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode1)), std::vector<std::string>{std::string(Subnode1) + "/a=5"});
    EXPECT_EQ(server->freshSamples.load(), 1);
    server->backgroundPMI = 0;
    // With background collection off, the same request takes a fresh sample (the count goes to 2).
    request(RequestDetail().AddSubnode(Subnode1));
    EXPECT_EQ(server->freshSamples.load(), 2);
}

// A current request whose fresh sample from the data collector failed hands out none of the
// server's rows. While the server runs and its collector was there to ask, those rows were lost:
// the request is told so, naming the server, and a walk still hands out the other server's rows.
// Where nothing was to be had (no collector connected, the type not collected, the server
// stopped meanwhile, a history request, NEW_SAMP=1) the request stays whole.
TEST_F(TableRetrieval, AFailedFreshSampleOfARunningServersCollectorLosesItsRows) {
    const auto servers = startTwoServers();
    RoadServer* server1 = servers.first;
    // An on-demand-only type, so every current request below polls the data collector.
    const int type = onDemandOnlyType(*server1);
    ASSERT_GT(type, 0);
    fileRows(servers, type);
    // The return codes the fake collector answers with.
    const unsigned TimedOut = ZEVReturnCode::TheSocketRequestTimed;
    const unsigned BadData = ZEVReturnCode::InvalidOrUnsupportedDataReceivedSocketConnection;
    const unsigned Raised = ZEVReturnCode::ExceptionCaught;
    const unsigned NotActive = ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr;
    const std::string a = std::string(Subnode1) + "/a=5";
    const std::string b = std::string(Subnode2) + "/b=6";
    struct Case {
        const char* what;
        int connectedBefore;
        unsigned rc;
        int connectedAfter;
        int statusAfter;
        Ask ask;
        vuaxo::RowLoss lost;
        std::vector<std::string> rows;
    };
    // A NotActive code loses rows only when the collector's connection changed while the request
    // waited (connectedAfter 0 or 2, against 1 before). When connectedAfter stays 1, the collector
    // is read as collecting nothing of the type. statusAfter is -1 in every case but the
    // operator's stop.
    const Case cases[] = {
        {"the poll timed out", 1, TimedOut, 0, -1, BySubnode, vuaxo::RowsNotAnswered, {}},
        {"the collector sent what is no sample", 1, BadData, 0, -1, BySubnode, vuaxo::RowsNotAnswered, {}},
        {"the poll raised", 1, Raised, 1, -1, BySubnode, vuaxo::RowsNotAnswered, {}},
        {"the connection went while the request waited", 1, NotActive, 0, -1, BySubnode, vuaxo::RowsNotAnswered, {}},
        {"the collector dropped and was admitted again while the request waited", 1, NotActive, 2, -1, BySubnode,
         vuaxo::RowsNotAnswered, {}},
        {"a walk: the other server's rows still come", 1, TimedOut, 0, -1, EveryServer, vuaxo::RowsNotAnswered, {b}},
        {"no data collector connected", 0, NotActive, 0, -1, BySubnode, vuaxo::RowsWhole, {}},
        {"a collector that collects nothing of the type", 1, NotActive, 1, -1, BySubnode, vuaxo::RowsWhole, {}},
        {"a walk without a connected collector", 0, NotActive, 0, -1, EveryServer, vuaxo::RowsWhole, {b}},
        {"the operator's stop cut the poll", 1, TimedOut, 0, Server::StopRequested, BySubnode, vuaxo::RowsWhole, {}},
        {"a history request", 1, TimedOut, 0, -1, History, vuaxo::RowsWhole, {std::string(Subnode1) + "/a=7"}},
        {"NEW_SAMP=1 asks nothing", 1, TimedOut, 0, -1, NewSampOne, vuaxo::RowsWhole, {a}},
        {"a fresh sample that succeeds", 1, 0, 1, -1, BySubnode, vuaxo::RowsWhole, {a}},
    };
    // Each case resets server1 to running, then sets what the collector reports and answers. The
    // cases stay independent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server1->setServerStatus(Server::Running);
        server1->connected = c.connectedBefore;
        server1->freshRc = c.rc;
        server1->connectedAfter = c.connectedAfter;
        server1->statusAfter = c.statusAfter;
        expectAnswer(c.ask, c.rc, c.lost, c.rows);
    }
    // Puts server1 back into the timed-out poll state for the console query.
    server1->setServerStatus(Server::Running);
    server1->connected = 1;
    server1->freshRc = TimedOut;
    server1->connectedAfter = 0;
    server1->statusAfter = -1;
    const std::vector<std::string> lines = zevtest::consoleAnswer("QUERY ZVT.ROADTEST");
    ASSERT_FALSE(lines.empty());
    // The console's last line names server1 and the single lost row, a=5.
    EXPECT_EQ(lines.back(), "ERROR no rows of application server server1: its data collector did not answer (1 rows)");
}

const char* const PMINotCollected =
    "ERROR no rows of application server server1: its PMI data could not be collected (1 rows)";

// A current request whose on-demand PMI collection failed for a running server hands out none
// of its rows and is told it lost them, naming the server, whatever failed: the client's
// recoverable or fatal exception, a local frame, a program fault; in a walk the other server's
// rows still come. Where there was nothing to give, nothing is lost: no PMI collector (this
// agent has none), PMI not enabled for the server (also when the failed call is what found it
// out), the server excluded or stopped meanwhile, a history request, NEW_SAMP=1.
TEST_F(TableRetrieval, AFailedOnDemandPmiCollectionOfARunningServerLosesItsRows) {
    // Confirms that PMIType is a PMI type, so its fresh samples go through the PMI collection.
    ASSERT_EQ(ZEVSample::getDataSource(static_cast<ZEVSample::_SampleType>(PMIType)), ZEVSample::PMIDataSource);
    const auto servers = startTwoServers();
    RoadServer* server1 = servers.first;
    fileRows(servers, PMIType);
    const unsigned Recoverable = ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData;
    const unsigned Fatal = ZEVReturnCode::UnableCollectPMIDataFatalJavaException;
    const unsigned NoFrame = ZEVReturnCode::UnableCollectPMIDataPushLocalFrameError;
    const unsigned Raised = ZEVReturnCode::ExceptionCaught;
    const unsigned NotEnabled = ZEVReturnCode::PMINotEnabled;
    const unsigned NoCollector = ZEVReturnCode::ThePMICollectorNotActive;
    const unsigned Excluded = ZEVReturnCode::TheApplicationServerExcludedMonitoring;
    const std::string a = std::string(Subnode1) + "/a=5";
    const std::string b = std::string(Subnode2) + "/b=6";
    struct Case {
        const char* what;
        unsigned rc;
        int pmiEnabledAfter;
        int statusAfter;
        Ask ask;
        vuaxo::RowLoss lost;
        std::vector<std::string> rows;
    };
    // Each exception or fault, counted as a collection failure, loses the rows (RowsNotCollected).
    // Where no collector exists, PMI is off, or the server is excluded or stopped, nothing is
    // lost. pmiEnabledAfter 0 is the case where the failed call itself finds PMI off.
    const Case cases[] = {
        {"a recoverable Java exception", Recoverable, -1, -1, BySubnode, vuaxo::RowsNotCollected, {}},
        {"a fatal Java exception", Fatal, -1, -1, BySubnode, vuaxo::RowsNotCollected, {}},
        {"no local frame for the call", NoFrame, -1, -1, BySubnode, vuaxo::RowsNotCollected, {}},
        {"a program fault in the collection", Raised, -1, -1, BySubnode, vuaxo::RowsNotCollected, {}},
        {"a walk: the other server's rows still come", Recoverable, -1, -1, EveryServer, vuaxo::RowsNotCollected, {b}},
        {"no PMI collector", NoCollector, -1, -1, BySubnode, vuaxo::RowsWhole, {}},
        {"PMI not enabled for the server", NotEnabled, -1, -1, BySubnode, vuaxo::RowsWhole, {}},
        {"the failed call found PMI not enabled", Recoverable, 0, -1, BySubnode, vuaxo::RowsWhole, {}},
        {"the server excluded", Excluded, -1, -1, BySubnode, vuaxo::RowsWhole, {}},
        {"the server stopped meanwhile", Recoverable, -1, Server::Stopped, BySubnode, vuaxo::RowsWhole, {}},
        {"a history request", Fatal, -1, -1, History, vuaxo::RowsWhole, {std::string(Subnode1) + "/a=7"}},
        {"NEW_SAMP=1 asks nothing", Fatal, -1, -1, NewSampOne, vuaxo::RowsWhole, {a}},
        {"a collection that succeeds", 0, -1, -1, BySubnode, vuaxo::RowsWhole, {a}},
    };
    // Each case resets server1 to running with PMI enabled, then sets its answer and what changes
    // during the call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server1->setServerStatus(Server::Running);
        server1->pmiEnabled = 1;
        server1->freshRc = c.rc;
        server1->pmiEnabledAfter = c.pmiEnabledAfter;
        server1->statusAfter = c.statusAfter;
        expectAnswer(c.ask, c.rc, c.lost, c.rows);
    }
    server1->setServerStatus(Server::Running);
    server1->freshRc = Recoverable;
    server1->pmiEnabledAfter = -1;
    server1->statusAfter = -1;
    TAV6_Capture capture;
    const std::vector<std::string> lines = zevtest::consoleAnswer("QUERY ZVT.ROADTEST");
    ASSERT_FALSE(lines.empty());
    // The query with a recoverable failure ends on the PMI line naming server1 and its one lost
    // row.
    EXPECT_EQ(lines.back(), PMINotCollected);
    // The server runs and its PMI is enabled: message 28 has no reason to give.
    EXPECT_EQ(capture.count("ZEV0028W"), 0u);
}

// The PMI collector of the request: one that serves it with a failure, one without a Java client
// that takes it and completes it unserved, one that takes no requests since its thread ended,
// and none at all. Only the first two owed the running server's rows.
std::atomic<unsigned> servedRc{0};
// The serving collector answers every request with whatever servedRc holds at the time.
unsigned serveWithServedRc(ZEVEPMDataCollector::EPMCollectionRequest&) { return servedRc.load(); }
void installServingCollector() { FakePMICollector::install("6.1.0.0", &serveWithServedRc); }
// No serve function is given: the collector has no Java client and completes requests unserved.
void installClientlessCollector() { FakePMICollector::install("6.1.0.0"); }

TEST_F(TableRetrieval, APmiCollectorThatTookTheRequestOwedItTheRows) {
    // ThreadEnded shuts the installed collector down before the request, so it takes no requests.
    enum Thread { ThreadRuns, ThreadEnded };
    struct Case {
        const char* what;
        void (*install)();
        Thread thread;
        unsigned rc;
        vuaxo::RowLoss lost;
    };
    const Case cases[] = {
        {"it served the request with a failure", &installServingCollector, ThreadRuns,
         ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData, vuaxo::RowsNotCollected},
        {"it has no Java client and completed the request unserved", &installClientlessCollector, ThreadRuns,
         ZEVReturnCode::ThePMICollectorNotActive, vuaxo::RowsNotCollected},
        {"its thread has ended", &installServingCollector, ThreadEnded, ZEVReturnCode::ThePMICollectorNotActive,
         vuaxo::RowsWhole},
        {"there is none", nullptr, ThreadRuns, ZEVReturnCode::ThePMICollectorNotActive, vuaxo::RowsWhole},
    };
    // Set once, before the loop. Only the cases with a serving collector read it.
    servedRc = ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts the agent again, with its collector installed before the agent is made.
        start("<MonitorAppServer Name=\"server1\" MinimumSamplingInterval=\"0\"/>\n", c.install);
        RoadServer* server = define("server1", Server::Running);
        server->askPMICollector = true;
        file(server, "a", 5);
        // Only a case that ended its collector's thread needs one installed, which the ASSERT
        // confirms.
        if (c.thread == ThreadEnded) {
            ASSERT_NE(FakePMICollector::current(), nullptr);
            FakePMICollector::current()->shutdown();
        }
        const Answer answered = answer(asked(BySubnode));
        // No case answers rows. Only the loss differs: RowsNotCollected when a collector took the
        // request, RowsWhole when none did.
        EXPECT_TRUE(answered.rows.empty());
        EXPECT_EQ(answered.lost, c.lost);
        EXPECT_EQ(codes(), std::vector<unsigned>{c.rc});
        // In every case the server attempted one fresh sample.
        EXPECT_EQ(server->freshSamples.load(), 1);
    }
}

// ---- log events and product events -------------------------------------------------------

std::vector<std::string> eventsSeen;
std::vector<const ZEVApplicationServerBase*> eventServers;
// Records the message text and server of each event delivered. It returns 0, so delivery is never
// stopped.
unsigned collectEvent(ZEVSampleCallbackParms*, const void* sample, const ZEVApplicationServerBase* server) {
    eventsSeen.push_back(static_cast<const ZEVProductEventSample*>(sample)->getMsgDesc().data());
    eventServers.push_back(server);
    return 0;
}

TEST_F(TableRetrieval, LogEventsComeFromTheServersLogFile) {
    start();
    define("server1", Server::Running);
    ZEVApplicationServer* variant = new ZEVApplicationServer("server2", Server::Running, Server::MonitoredServerType,
                                                             4711, "", "", 0);
    variant->init();
    ZEVAgent* agent = ZEVAgent::getAgent();
    agent->defineNewAppServer(variant);
    eventsSeen.clear();
    // An unknown subnode gives code 7.
    EXPECT_EQ(agent->getLogFileSamples(&collectEvent, nullptr, "nosuch"), 7u);
    // Only the server variants keep a log file.
    EXPECT_EQ(agent->getLogFileSamples(&collectEvent, nullptr, Subnode1), 9u);
    // For the full server variant, the agent returns whatever the server's own log-file reading
    // returns.
    EXPECT_EQ(agent->getLogFileSamples(&collectEvent, nullptr, variant->getSubnodeName()),
              variant->returnLogFileSamples(&collectEvent, nullptr));
    // None of the three calls delivered an event to the callback.
    EXPECT_TRUE(eventsSeen.empty());
}

// ---- the data collectors' messages -------------------------------------------------------

TEST_F(TableRetrieval, WorkloadAnalysisMessagesSkipBackgroundCollections) {
    start("<MonitorAppServer Name=\"server1\" MinimumSamplingInterval=\"0\"/>\n"
          "<MonitorAppServer Name=\"server2\" MinimumSamplingInterval=\"0\"/>\n");
    ZEVAgent* agent = ZEVAgent::getAgent();
    // Called with no server defined, to check that the empty case goes through.
    agent->getWorkloadAnalysisMessages();  // an empty registry: nothing to ask
    RoadServer* background = define("server1", Server::Running);
    RoadServer* onDemand = define("server2", Server::Running);
    // Starts a background profiler collection on server1, which the ASSERT confirms covers the
    // message type.
    background->collectProfilerInBackground(60);
    ASSERT_EQ(background->runningBackgroundCollection(ZEVSample::MessageSampleType), 1);
    agent->getWorkloadAnalysisMessages();
    background->collectProfilerInBackground(0);
    // The server collecting in the background was not asked. The on-demand one was asked once.
    EXPECT_EQ(background->freshSamples.load(), 0);
    EXPECT_EQ(onDemand->freshSamples.load(), 1);
}

// ---- the request's filter ----------------------------------------------------------------

TEST_F(TableRetrieval, OnlyASoleEqualityNarrowsAndTheFrameworkFilterKeepsTheRightRows) {
    start();
    file(define("server1", Server::Running), "a", 1);
    file(define("server2", Server::Running), "b", 2);
    const std::vector<std::string> second{std::string(Subnode2) + "/b=2"};
    struct Case {
        const char* name;
        RequestDetail detail;
    } cases[] = {
        {"NE", RequestDetail().AddTextPredicate("ORIGINNODE", INTF_NE, Subnode1)},
        {"twice", RequestDetail()
                      .AddTextPredicate("ORIGINNODE", INTF_EQ, Subnode2)
                      .AddTextPredicate("ORIGINNODE", INTF_EQ, Subnode2)},
        {"EQ then GE", RequestDetail()
                           .AddTextPredicate("ORIGINNODE", INTF_EQ, Subnode2)
                           .AddTextPredicate("ORIGINNODE", INTF_GE, Subnode2)},
    };
    // A reference, because the SetHistory and AddSubnode calls below change the case's detail in
    // place.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A history request names its one subnode through ORIGINNODE: left open, every
        // server answers.
        EXPECT_EQ(request(c.detail.SetHistory(false).AddSubnode("")), second);
        EXPECT_EQ(RoadTestTable::lastSeen().originnode, "");
        EXPECT_EQ(RoadTestTable::lastSeen().arguments.size(), c.detail.Predicates().size());
    }
    // A sole equality names the server.
    request(RequestDetail().AddTextPredicate("ORIGINNODE", INTF_EQ, Subnode2).AddSubnode(""));
    // A single ORIGINNODE equality narrows the request to that server, even though the subnode is
    // left open.
    EXPECT_EQ(RoadTestTable::lastSeen().originnode, Subnode2);
}

TEST_F(TableRetrieval, AHistoryRequestWithAnOpenOriginNodeAsksEveryServer) {
    start("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"/>\n"
          "<MonitorAppServer Name=\"server2\" CollectHistorical=\"ALL\"/>\n");
    RoadServer* first = define("server1", Server::Running);
    RoadServer* second = define("server2", Server::Running);
    // Each server gets a current row of 0 and a historical row with its own value, so the history
    // answer can be told apart.
    for (auto [server, name, value] : {std::tuple<RoadServer*, const char*, int>{first, "a", 1}, {second, "b", 2}}) {
        file(server, name, 0);
        server->saveSample(new RowSample(PMIType, name, value), ZEVResourceAnchor::HistoricalSample, 1);
    }
    // An NE on ORIGINNODE leaves the history request open. One pass over every server runs with
    // code 0, and the framework filter keeps server2's b=2.
    EXPECT_EQ(request(RequestDetail().SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_NE, Subnode1)),
              std::vector<std::string>{std::string(Subnode2) + "/b=2"});
    ASSERT_EQ(RoadTestTable::lastSeen().passes.size(), 1u);
    EXPECT_EQ(RoadTestTable::lastSeen().passes[0].subnode, "");
    EXPECT_EQ(RoadTestTable::lastSeen().passes[0].rc, 0u);
}

TEST_F(TableRetrieval, PredicatesFillTargetsAndTraceArguments) {
    start();
    file(define("server1", Server::Running), "a", -5);
    // A value two bytes long, for the case where a 2-byte integer is ignored.
    std::string twoBytes("\xfb\xff", 2);
    struct Case {
        const char* name;
        RequestDetail detail;
        std::string originnode, resource, value;
        std::vector<std::string> arguments;  // "title=value"
        bool extended;
        // The filtered rows expected for each case. The one filed row is a=-5.
        std::size_t rows;  // what the framework's filter keeps of the one row
    } cases[] = {
        {"character values keep their blanks",
         RequestDetail().AddTextPredicate("ORIGINNODE", INTF_EQ, std::string(Subnode1) + "   "),
         std::string(Subnode1) + "   ", "", "", {"ORIGINNODE=" + std::string(Subnode1) + "   "}, false, 1},
        {"a column the filter table does not list", RequestDetail().AddIntegerPredicate("RATE", INTF_NE, 12345), "",
         "", "", {}, false, 1},
        {"an integer", RequestDetail().AddIntegerPredicate("VALUE", INTF_EQ, -5), "", "", "-5", {"VALUE=-5"}, false, 1},
        {"an integer that does not narrow", RequestDetail().AddIntegerPredicate("VALUE", INTF_LE, -5), "", "", "",
         {"VALUE=-5"}, false, 1},
        {"a 2-byte integer is ignored", RequestDetail().AddPredicate("VALUE", INTF_EQ, 496, twoBytes), "", "", "", {},
         false, 0},
        {"an unknown value type", RequestDetail().AddPredicate("NAME", INTF_EQ, 500, "a"), "", "", "", {}, false, 1},
        {"lower-case parma is taken", RequestDetail().AddTextPredicate("parma", INTF_EQ, "TOP;ROWS;1"), "", "", "", {},
         true, 1},
        {"a PARMA after one that gives no filter is read", RequestDetail().AddParma("ROWS;1").AddParma("TOP"), "", "",
         "", {"PARMA ignored=PARMA ROWS;1 (no TOP: no extended filter)"}, true, 1},
        {"a lower-case column is not", RequestDetail().AddTextPredicate("name", INTF_EQ, "a"), "", "", "", {}, false,
         1},
        {"varchar", RequestDetail().AddPredicate("NAME", INTF_EQ, 460, "a"), "", "a", "", {"NAME=a"}, false, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case asks server1 for its one row, then compares what the table saw: the narrowed
        // origin node, resource name, value, extended filter, and trace arguments.
        EXPECT_EQ(request(c.detail.AddSubnode(Subnode1)).size(), c.rows);
        RoadTestTable::Seen seen = RoadTestTable::lastSeen();
        EXPECT_EQ(seen.originnode, c.originnode);
        EXPECT_EQ(seen.name, c.resource);
        EXPECT_EQ(seen.value, c.value);
        EXPECT_EQ(seen.hadExtendedFilter, c.extended);
        // With the component trace active, which is the default here (see the test that turns it
        // off), every request writes a trace entry.
        EXPECT_TRUE(seen.traceEntry);
        std::vector<std::string> arguments;
        for (const RoadTestTable::Argument& a : seen.arguments) arguments.push_back(a.title + "=" + a.value);
        EXPECT_EQ(arguments, c.arguments);
    }
}

// With the trace switch at 1, each predicate column is dumped once, including PARMA. At 0, none is
// dumped.
TEST_F(TableRetrieval, TheTraceSwitchDumpsEveryPredicate) {
    start();
    file(define("server1", Server::Running), "a", 1);
    RoadTestTable::setTraceSwitch(1);
    {
        TAV6_Capture capture;
        request(RequestDetail().AddSubnode(Subnode1).AddTextPredicate("NAME", INTF_EQ, "a").AddParma("TOP"));
        EXPECT_EQ(capture.count("Contents of NAME column follows"), 1u);
        EXPECT_EQ(capture.count("Contents of PARMA column follows"), 1u);
    }
    RoadTestTable::setTraceSwitch(0);
    TAV6_Capture capture;
    request(RequestDetail().AddSubnode(Subnode1).AddTextPredicate("NAME", INTF_EQ, "a"));
    EXPECT_EQ(capture.count("column follows"), 0u);
}

TEST_F(TableRetrieval, WithoutTheComponentTraceTheValuesAreReadAllTheSame) {
    // The variable is set only while the agent starts, and removed straight after so it does not
    // reach later tests.
    setenv("ZEV_AGENT_COMPONENT_TRACE", "NO", 1);
    start();
    unsetenv("ZEV_AGENT_COMPONENT_TRACE");
    ASSERT_EQ(ZEVAgent::getAgent()->isComponentTraceActive(), 0);
    file(define("server1", Server::Running), "a", 1);
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode1).AddTextPredicate("NAME", INTF_EQ, "a")).size(), 1u);
    // No trace entry is written, but the NAME predicate still fills the resource name.
    EXPECT_FALSE(RoadTestTable::lastSeen().traceEntry);
    EXPECT_EQ(RoadTestTable::lastSeen().name, "a");
}

// ---- PARMA -------------------------------------------------------------------------------

TEST(ExtendedFilterText, ParmaCases) {
    // The table ends at the entry with a null name. Names match in any case, so "percent" finds
    // "Percent". The cases show the third field choosing the value type: 0 value, 1 rate, 2
    // percent.
    const ZEVAgent::_KeywordTable keywords[] = {
        {"mem_free", 12, 0}, {"rate", 240, 1}, {"Percent", 305, 2}, {nullptr, 0, 0}};
    using F = ZEVAgent::ExtendedFilter;
    struct Case {
        std::string text;
        bool made;
        unsigned rows;
        F::_SortOrder order;
        ZEVAgent::_GetNewSample newSample;
        unsigned key;
        F::_SortValueType type;
    } cases[] = {
        {"TOP;COLUMN;mem_free;ROWS;5", true, 5, F::Descending, ZEVAgent::GetNewSampleAllowed, 12, F::SortByValue},
        {"top;column;MEM_FREE;rows;5;order;asc", true, 5, F::Ascending, ZEVAgent::GetNewSampleAllowed, 12,
         F::SortByValue},
        {"TOP;;COLUMN;;mem_free;", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 12, F::SortByValue},
        {";TOP;ROWS;3", true, 3, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;COLUMN;mem_free;ROWS", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 12, F::SortByValue},
        {"TOP;ORDER; ASC", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ORDER;ASC;ORDER;DESC", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"ROWS;5", false, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOPS;ROWS;5", false, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"", false, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;NEW_SAMP;1", true, 0, F::Descending, ZEVAgent::StoredSamplesOnly, 0, F::SortByValue},
        {"TOP;NEW_SAMP;yes", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;NEW_SAMP; 1", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;COLUMN;nosuch;ROWS;2", true, 2, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;COLUMN;rate", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 240, F::SortByRate},
        {"TOP;COLUMN;percent", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 305, F::SortByPercent},
        {"TOP;COLUMN;rate;COLUMN;mem_free", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 12, F::SortByValue},
        {"TOP;UNKNOWN;x;ROWS;4", true, 4, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ROWS; +7 rows", true, 7, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ROWS;x", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ROWS;-5", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ROWS;4294967295", true, 4294967295u, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ROWS;4294967296", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0, F::SortByValue},
        {"TOP;ROWS;99999999999999999999999", true, 0, F::Descending, ZEVAgent::GetNewSampleAllowed, 0,
         F::SortByValue},
        {std::string("TOP;ROWS;2\0;ORDER;ASC", 21), true, 2, F::Ascending, ZEVAgent::GetNewSampleAllowed, 0,
         F::SortByValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The length is passed explicitly, so the case with an embedded NUL is read to its full 21
        // bytes: its ORDER;ASC still counts.
        GIR6_FILTERINFO info{"PARMA", INTF_EQ, GIR6_TYPE_CHAR, static_cast<int>(c.text.size()), c.text.data()};
        std::unique_ptr<F> filter(ZEVAgent::createExtendedFilterFromParmA(&info, keywords));
        ASSERT_EQ(filter != nullptr, c.made);
        if (!filter) continue;
        EXPECT_EQ(filter->getNumberToReturn(), c.rows);
        EXPECT_EQ(filter->getOrder(), c.order);
        EXPECT_EQ(filter->getNewSample(), c.newSample);
        EXPECT_EQ(filter->getSortKey(), c.key);
        EXPECT_EQ(filter->getValueType(), c.type);
        // The copy keeps the row count and the sort key.
        F copy(*filter);
        EXPECT_EQ(copy.getNumberToReturn(), c.rows);
        EXPECT_EQ(copy.getSortKey(), c.key);
    }
    // Without a keyword table a COLUMN still gives a filter, with sort key 0.
    std::string text = "TOP;COLUMN;mem_free;ROWS;1";
    GIR6_FILTERINFO info{"PARMA", INTF_EQ, GIR6_TYPE_CHAR, static_cast<int>(text.size()), text.data()};
    // Without a keyword table, COLUMN matches nothing, so the sort key is 0, but ROWS is still
    // read.
    std::unique_ptr<F> filter(ZEVAgent::createExtendedFilterFromParmA(&info, nullptr));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getSortKey(), 0u);
    EXPECT_EQ(filter->getNumberToReturn(), 1u);
}

// Whatever its PARMA text, a request is answered: the text is read as far as it goes, and
// what the reading passed over is named in the request's trace entry, once per request.
TEST_F(TableRetrieval, APARMAReadingAnswersRowsAndTracesWhatItPassedOver) {
    start();
    RoadServer* server = define("server1", Server::Running);
    file(server, "a", 3);
    file(server, "b", 9);
    file(server, "c", 5);
    std::vector<std::string> arrival;
    for (const std::string& row : request(RequestDetail().AddSubnode(Subnode1)))
        arrival.push_back(row.substr(row.find('/') + 1));
    // The unfiltered answer order, used as the expected order wherever nothing sorts.
    ASSERT_EQ(sorted(arrival), (std::vector<std::string>{"a=3", "b=9", "c=5"}));
    struct Case {
        std::string parma;
        bool filter;
        std::vector<std::string> rows;  // names and values, in answer order
        std::string ignored;            // the trace entry's "PARMA ignored", "" for none
    } cases[] = {
        {"TOP;COLUMN;value;ROWS;2", true, {"b=9", "c=5"}, ""},
        {"top;column;VALUE;rows;1;order;asc", true, {"a=3"}, ""},
        {"ROWS;5", false, arrival, "PARMA ROWS;5 (no TOP: no extended filter)"},
        {"", false, arrival, "PARMA  (no TOP: no extended filter)"},
        {"TOP;COLUMN;nosuch;ROWS;2", true, arrival, "COLUMN nosuch (no sort column of the table: no sorting)"},
        // Only the final reading's own passes are named: a pair a later one replaced was not
        // read for what it said, and a replacing pair speaks for itself.
        {"TOP;COLUMN;nosuch;COLUMN;value;ROWS;2", true, {"b=9", "c=5"}, "COLUMN nosuch (replaced by value)"},
        {"TOP;COLUMN;value;COLUMN;nosuch;ROWS;2", true, arrival,
         "COLUMN value (replaced by nosuch); COLUMN nosuch (no sort column of the table: no sorting)"},
        {"TOP;COLUMN;value;ROWS;2x;ROWS;1", true, {"b=9"}, "ROWS 2x (replaced by 1)"},
        {"TOP;COLUMN;value;ROWS;1;ROWS;-1", true, {"b=9", "c=5", "a=3"},
         "ROWS 1 (replaced by -1); ROWS -1 (read as no limit)"},
        {"TOP;COLUMN;nosuch;ROWS;x;SIZE;3;COLUMN;value;ROWS;2", true, {"b=9", "c=5"},
         "COLUMN nosuch (replaced by value); ROWS x (replaced by 2); keyword SIZE 3 (unknown)"},
        {"TOP;COLUMN;value;ROWS;2x", true, {"b=9", "c=5"}, "ROWS 2x (read as 2)"},
        {"TOP;COLUMN;value;ROWS; +1", true, {"b=9"}, ""},
        {"TOP;COLUMN;value;ROWS;-1", true, {"b=9", "c=5", "a=3"}, "ROWS -1 (read as no limit)"},
        {"TOP;COLUMN;value;ROWS;abc", true, {"b=9", "c=5", "a=3"}, "ROWS abc (read as no limit)"},
        {"TOP;COLUMN;value;ROWS;4294967296", true, {"b=9", "c=5", "a=3"}, "ROWS 4294967296 (read as no limit)"},
        {"TOP;COLUMN;value;SIZE;3;ROWS", true, {"b=9", "c=5", "a=3"},
         "keyword SIZE 3 (unknown); keyword ROWS (no value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parma);
        std::vector<std::string> shown;
        for (const std::string& row : request(RequestDetail().AddSubnode(Subnode1).AddParma(c.parma)))
            shown.push_back(row.substr(row.find('/') + 1));
        EXPECT_EQ(shown, c.rows);
        const RoadTestTable::Seen seen = RoadTestTable::lastSeen();
        EXPECT_EQ(seen.hadExtendedFilter, c.filter);
        std::vector<std::string> ignored;
        for (const RoadTestTable::Argument& argument : seen.arguments)
            if (argument.title == "PARMA ignored") ignored.push_back(argument.value);
        // Passed-over items are joined into one argument per request. A request with nothing
        // passed over has none.
        EXPECT_EQ(ignored, c.ignored.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.ignored});
    }
    // A second PARMA predicate is not read: it neither replaces the first nor goes unnoticed.
    request(RequestDetail().AddSubnode(Subnode1).AddParma("TOP;COLUMN;value").AddParma("garbage"));
    const RoadTestTable::Seen seen = RoadTestTable::lastSeen();
    EXPECT_TRUE(seen.hadExtendedFilter);
    ASSERT_EQ(seen.arguments.size(), 1u);
    EXPECT_EQ(seen.arguments[0].title, "PARMA ignored");
    EXPECT_EQ(seen.arguments[0].value, "a second PARMA predicate");
}

// A request's PARMA is read by the extended-filter reading itself, the one the cases above
// hold to, once per request: its entry shows in the trace, and a second PARMA is not read.
TEST_F(TableRetrieval, ARequestsPARMAIsReadByTheExtendedFilterReading) {
    start();
    file(define("server1", Server::Running), "a", 1);
    const unsigned flags = TAV6_FlagsFor("ZEVCAFLT");
    // Entry and exit tracing for ZEVCAFLT, so each call of the PARMA reader leaves an "Entry"
    // line. The saved flags are put back after the capture.
    TAV6_SetFlags("ZEVCAFLT", flags | TAV6_ENTRY_EXIT);
    std::size_t readings = 0;
    {
        TAV6_Capture capture;
        request(RequestDetail().AddSubnode(Subnode1).AddParma("TOP;COLUMN;value").AddParma("TOP;ROWS;1"));
        for (const TAV6_CapturedLine& line : capture.lines())
            if (line.function == "ZEVAgent::createExtendedFilterFromParmA" && line.text == "Entry") ++readings;
    }
    TAV6_SetFlags("ZEVCAFLT", flags);
    // Two PARMA predicates, but one reading.
    EXPECT_EQ(readings, 1u);
    EXPECT_TRUE(RoadTestTable::lastSeen().hadExtendedFilter);
}

// ---- sorted replay -----------------------------------------------------------------------

TEST_F(TableRetrieval, SortedReplayPerSubnode) {
    start();
    RoadServer* first = define("server1", Server::Running);
    RoadServer* second = define("server2", Server::Running);
    for (auto [name, value] : {std::pair<const char*, int>{"a", 3}, {"b", 9}, {"c", 1}, {"d", 7}}) file(first, name, value);
    for (auto [name, value] : {std::pair<const char*, int>{"x", 2}, {"y", 8}, {"z", 5}}) file(second, name, value);
    auto rows = [](const char* subnode, std::vector<std::string> names) {
        std::vector<std::string> shown;
        for (const std::string& n : names) shown.push_back(std::string(subnode) + "/" + n);
        return shown;
    };
    struct Case {
        const char* parma;
        std::vector<std::string> expected;
    } cases[] = {
        {"TOP;COLUMN;value", [&] {
             // Each subnode is sorted and cut on its own, and the answers follow each other in
             // subnode order. ROWS;2 gives b=9, d=7 and then y=8, z=5, not the top two overall.
             auto all = rows(Subnode1, {"b=9", "d=7", "a=3", "c=1"});
             for (auto& r : rows(Subnode2, {"y=8", "z=5", "x=2"})) all.push_back(r);
             return all;
         }()},
        {"TOP;COLUMN;value;ROWS;2", [&] {
             auto all = rows(Subnode1, {"b=9", "d=7"});
             for (auto& r : rows(Subnode2, {"y=8", "z=5"})) all.push_back(r);
             return all;
         }()},
        {"top;column;VALUE;rows;2;order;asc", [&] {
             auto all = rows(Subnode1, {"c=1", "a=3"});
             for (auto& r : rows(Subnode2, {"x=2", "z=5"})) all.push_back(r);
             return all;
         }()},
        {"TOP;COLUMN;value;ROWS;9", [&] {
             // A limit of 9, above either server's row count, cuts nothing.
             auto all = rows(Subnode1, {"b=9", "d=7", "a=3", "c=1"});
             for (auto& r : rows(Subnode2, {"y=8", "z=5", "x=2"})) all.push_back(r);
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parma);
        EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode1).AddSubnode(Subnode2).AddParma(c.parma)), c.expected);
    }
    // Without COLUMN nothing is sorted nor cut: the rows come as the road hands them over.
    std::vector<std::string> arrival = request(RequestDetail().AddSubnode(Subnode1).AddSubnode(Subnode2));
    EXPECT_EQ(arrival.size(), 7u);
    // TOP;ROWS;3 without COLUMN gives back all 7 rows, in arrival order.
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode1).AddSubnode(Subnode2).AddParma("TOP;ROWS;3")), arrival);
    // A second PARMA is skipped.
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode2).AddParma("TOP;COLUMN;value;ROWS;1").AddParma("TOP;ROWS;9")),
              rows(Subnode2, {"y=8"}));
    // A failed pass replays nothing and the next subnode is still served.
    EXPECT_EQ(request(RequestDetail().AddSubnode("nosuch").AddSubnode(Subnode2).AddParma("TOP;COLUMN;value;ROWS;1")),
              rows(Subnode2, {"y=8"}));
    // The unknown subnode's pass answers 7, and server2's pass still answers 0.
    EXPECT_EQ(codes(), (std::vector<unsigned>{7, 0}));
}

TEST_F(TableRetrieval, EqualValuesKeepArrivalOrderInBothDirections) {
    start();
    RoadServer* server = define("server1", Server::Running);
    // Six equal values between one low and one high value.
    for (const char* name : {"p", "q", "r", "s", "t", "u"}) file(server, name, 4);
    file(server, "low", 1);
    file(server, "high", 9);
    std::vector<std::string> arrival;
    for (const std::string& row : request(RequestDetail().AddSubnode(Subnode1)))
        if (row.substr(row.size() - 2) == "=4") arrival.push_back(row);
    ASSERT_EQ(arrival.size(), 6u);
    std::vector<std::string> descending = request(RequestDetail().AddSubnode(Subnode1).AddParma("TOP;COLUMN;value"));
    std::vector<std::string> ascending =
        request(RequestDetail().AddSubnode(Subnode1).AddParma("TOP;COLUMN;value;ORDER;ASC"));
    ASSERT_EQ(descending.size(), 8u);
    ASSERT_EQ(ascending.size(), 8u);
    EXPECT_EQ(descending.front(), std::string(Subnode1) + "/high=9");
    EXPECT_EQ(ascending.front(), std::string(Subnode1) + "/low=1");
    // In both directions, the six equal rows keep the order they arrived in: ascending does not
    // reverse them.
    EXPECT_EQ(std::vector<std::string>(descending.begin() + 1, descending.end() - 1), arrival);
    EXPECT_EQ(std::vector<std::string>(ascending.begin() + 1, ascending.end() - 1), arrival);
}

// Under a row limit the tree never holds more sorted samples than the limit, whatever the
// road hands over, and its replay is the first rows of the whole order: equal values in the
// order they came, in either direction, and a sample equal to the last kept one left out.
TEST(SortedCollection, ARowLimitKeepsTheTreeToItAndReplaysTheFirstRowsOfTheWholeOrder) {
    using F = ZEVAgent::ExtendedFilter;
    struct Named {
        std::string name;
        long long value;
    };
    std::vector<Named> arrivals;
    // Values (i*7)%5 give many ties in 0..4. At i=41, 287%5 is 2, and adding 9 gives the single
    // largest value, 11.
    for (int i = 0; i < 60; ++i) arrivals.push_back({"s" + std::to_string(i), (i * 7) % 5 + (i == 41 ? 9 : 0)});
    // Static, so the capture-free lambda converts to the plain ZEVSampleCallback function pointer.
    static std::vector<std::string> replayed;
    const ZEVSampleCallback collectName = [](ZEVSampleCallbackParms*, const void* sample,
                                             const ZEVApplicationServerBase*) -> unsigned {
        replayed.push_back(static_cast<const RowSample*>(sample)->name);
        return 0;
    };
    for (F::_SortOrder order : {F::Descending, F::Ascending}) {
        for (unsigned limit : {1u, 3u, 7u, 60u, 70u}) {
            SCOPED_TRACE(std::to_string(limit) + (order == F::Ascending ? " ascending" : " descending"));
            F filter(limit, order, ZEVAgent::GetNewSampleAllowed, RowSample::ValueKey, F::SortByValue);
            // The expected replay is a stable sort of every arrival, cut to the limit. A limit of
            // 70 leaves all 60.
            std::vector<Named> expected = arrivals;
            std::stable_sort(expected.begin(), expected.end(), [&](const Named& a, const Named& b) {
                return order == F::Ascending ? a.value < b.value : a.value > b.value;
            });
            expected.resize(std::min<std::size_t>(limit, expected.size()));
            RWBinaryTree tree;
            ZEVSampleCallbackParms parms;
            parms.extendedFilter = &filter;
            parms.sortedSamples = &tree;
            std::size_t most = 0;
            for (const Named& n : arrivals) {
                RowSample sample(PMIType, n.name.c_str(), n.value);
                // collect returns 1 for every sample offered, whether it is kept or not.
                EXPECT_EQ(ZEVAgent::SortedSample::collect(&parms, &sample, nullptr), 1);
                most = std::max(most, tree.entries());
            }
            // The tree's largest size over the whole run equals min(limit, 60).
            EXPECT_EQ(most, expected.size());
            replayed.clear();
            // replay returns the number of rows it handed to the callback, and hands them over in
            // the expected order.
            EXPECT_EQ(ZEVAgent::SortedSample::replay(tree, filter, collectName, parms), expected.size());
            std::vector<std::string> names;
            for (const Named& n : expected) names.push_back(n.name);
            EXPECT_EQ(replayed, names);
            // Deletes the samples the tree holds before the next case builds a new one.
            tree.clearAndDestroy();
        }
    }
}

// A request that only takes what it is told of its rows.
class LossOnly : public vuaxo {
public:
    // A request built on the detail, with the two other arguments null.
    explicit LossOnly(RequestDetail& detail) : vuaxo(&detail, nullptr, nullptr) {}
    // Does nothing, so only LostRows() matters.
    void TakeSample() override {}
};

// A sample whose clone cannot be made under a row limit is a lost row only when it would have
// been among the rows answered: the request is told so exactly when the failed samples change
// the answer an unfailed collection gives (one of them ranks within the limit in the whole
// order, equal values in the order they came), and the rows replayed are the first of the
// order of the samples kept.
TEST(SortedCollection, AnUnkeptSampleLosesARowOnlyWhereItWouldHaveBeenAmongTheRowsAnswered) {
    using F = ZEVAgent::ExtendedFilter;
    struct Named {
        std::string name;
        long long value;
    };
    std::vector<Named> arrivals;
    // Here (i*7)%5 ties in 0..4. At i=17, 119%5 is 4, and adding 9 gives the single largest value,
    // 13.
    for (int i = 0; i < 24; ++i) arrivals.push_back({"s" + std::to_string(i), (i * 7) % 5 + (i == 17 ? 9 : 0)});
    static std::vector<std::string> replayed;
    const ZEVSampleCallback collectName = [](ZEVSampleCallbackParms*, const void* sample,
                                             const ZEVApplicationServerBase*) -> unsigned {
        replayed.push_back(static_cast<const RowSample*>(sample)->name);
        return 0;
    };
    // Which arrivals fail: each one alone, and pairs (the later one ranking before or after).
    std::vector<std::vector<std::size_t>> failing;
    for (std::size_t k = 0; k < arrivals.size(); ++k) {
        failing.push_back({k});
        // k is paired with (k*11+5)%24, for example 0 with 5 and 3 with 14. So the second failure
        // sometimes ranks before the first and sometimes after.
        failing.push_back({k, (k * 11 + 5) % arrivals.size()});
    }
    int lossesTold = 0, failuresNotTold = 0;
    for (F::_SortOrder order : {F::Descending, F::Ascending}) {
        const auto before = [&](const Named& a, const Named& b) {
            return order == F::Ascending ? a.value < b.value : a.value > b.value;
        };
        std::vector<std::size_t> rank(arrivals.size());
        {
            std::vector<std::size_t> sorted(arrivals.size());
            for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
            std::stable_sort(sorted.begin(), sorted.end(),
                             [&](std::size_t a, std::size_t b) { return before(arrivals[a], arrivals[b]); });
            // rank is each arrival's position in the stable whole order of all 24. With descending
            // order, s17 has rank 0.
            for (std::size_t r = 0; r < sorted.size(); ++r) rank[sorted[r]] = r;
        }
        for (unsigned limit : {1u, 3u, 7u, 30u}) {
            F filter(limit, order, ZEVAgent::GetNewSampleAllowed, RowSample::ValueKey, F::SortByValue);
            for (const std::vector<std::size_t>& fails : failing) {
                SCOPED_TRACE(std::to_string(limit) + (order == F::Ascending ? " ascending" : " descending") +
                             ", failing s" + std::to_string(fails.front()) +
                             (fails.size() > 1 ? " and s" + std::to_string(fails.back()) : std::string()));
                RequestDetail detail;
                LossOnly request(detail);
                RWBinaryTree tree;
                ZEVSampleCallbackParms parms;
                parms.tableAgent = &request;
                parms.extendedFilter = &filter;
                parms.sortedSamples = &tree;
                bool failed = false;
                std::vector<Named> kept;
                for (std::size_t i = 0; i < arrivals.size(); ++i) {
                    RowSample sample(PMIType, arrivals[i].name.c_str(), arrivals[i].value);
                    if (std::find(fails.begin(), fails.end(), i) != fails.end()) {
                        // While noRoom lives, allocations of a RowSample's size can fail.
                        // failures() shows whether one was actually refused.
                        AllocationFaults::Failing noRoom(sizeof(RowSample), 0);
                        EXPECT_EQ(ZEVAgent::SortedSample::collect(&parms, &sample, nullptr), 1);
                        failed = failed || AllocationFaults::failures() > 0;
                    } else {
                        EXPECT_EQ(ZEVAgent::SortedSample::collect(&parms, &sample, nullptr), 1);
                        // kept lists the arrivals whose clone was made, for the expected replay.
                        kept.push_back(arrivals[i]);
                    }
                }
                bool changesTheAnswer = false;
                // The answer changes only if a failing arrival ranks within the limit. With limit
                // 1 descending, only a failing s17 changes it.
                for (std::size_t k : fails) changesTheAnswer = changesTheAnswer || rank[k] < limit;
                std::stable_sort(kept.begin(), kept.end(), before);
                kept.resize(std::min<std::size_t>(limit, kept.size()));
                replayed.clear();
                EXPECT_EQ(ZEVAgent::SortedSample::replay(tree, filter, collectName, parms), kept.size());
                std::vector<std::string> names;
                for (const Named& n : kept) names.push_back(n.name);
                EXPECT_EQ(replayed, names);
                // The request is told RowsNotTaken exactly when the answer changed.
                EXPECT_EQ(request.LostRows(), changesTheAnswer ? vuaxo::RowsNotTaken : vuaxo::RowsWhole);
                lossesTold += changesTheAnswer ? 1 : 0;
                // Counts refused clones that fell outside the limit and so were never told.
                failuresNotTold += failed && !changesTheAnswer ? 1 : 0;
                tree.clearAndDestroy();
            }
        }
    }
    // Both roads were taken: failed clones that lost a row and failed clones that did not.
    EXPECT_GT(lossesTold, 0);
    // Both counts must be positive, so both branches were actually taken.
    EXPECT_GT(failuresNotTold, 0);
}

TEST_F(TableRetrieval, ValueRateAndPercentColumnsEachSort) {
    start();
    RoadServer* server = define("server1", Server::Running);
    // value, counter total, percent total (of a base of 100)
    server->saveSample(new RowSample(PMIType, "a", 1, 300, 20, 100), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RowSample(PMIType, "b", 3, 100, 50, 100), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RowSample(PMIType, "c", 2, 200, 10, 100), ZEVResourceAnchor::NormalSample, 1);
    auto names = [&](const char* parma) {
        auto open = FrameworkTest::Open("ZVT.ROADTEST", RequestDetail().AddSubnode(Subnode1).AddParma(parma));
        EXPECT_TRUE(open->TakeSample());
        std::string order;
        for (const roadtest_data_t& row : RoadTestTable::rowsOf(open->Rows())) order += RoadTestTable::text(row.name, 32);
        return order;
    };
    // Value order: b(3), c(2), a(1).
    EXPECT_EQ(names("TOP;COLUMN;value"), "bca");
    // Rate order follows the counter totals: a(300), c(200), b(100).
    EXPECT_EQ(names("TOP;COLUMN;rate"), "acb");
    // Percent order: b(50), a(20), c(10). Ascending gives the reverse, cab.
    EXPECT_EQ(names("TOP;COLUMN;percent"), "bac");
    EXPECT_EQ(names("TOP;COLUMN;percent;ORDER;asc"), "cab");
}

// ---- a fresh sample that waits ------------------------------------------------------------

// A server whose data collector keeps every fresh sample waiting until the test lets it go,
// and then answers as a collector whose connection is gone.
class StalledServer : public RoadServer {
public:
    using RoadServer::RoadServer;
    // Each fresh sample counts itself as waiting, wakes waitForWaiting, and blocks until release()
    // runs. It then returns 21.
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor*) override {
        std::unique_lock<std::mutex> hold(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
        return 21;
    }
    bool waitForWaiting(int count) {
        std::unique_lock<std::mutex> hold(mutex);
        // Waits at most 60 seconds. A timeout returns false, so the ASSERT fails instead of
        // hanging.
        return changed.wait_for(hold, std::chrono::seconds(60), [&] { return waiting >= count; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(mutex);
        // released is set under the mutex, so every waiter's predicate sees it. notify_all wakes
        // them all.
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool released = false;
};

// A walk of every server that waits on one server's data collector holds no agent lock
// meanwhile: the registry can be taken exclusively (as the PMI status pass takes it) and
// another server's request is answered; the walk then ends with the other server's samples.
TEST_F(TableRetrieval, AWalkWaitingOnOneServersCollectorLeavesTheRegistryFree) {
    start("<MonitorAppServer Name=\"server1\" MinimumSamplingInterval=\"0\"/>\n"
          "<MonitorAppServer Name=\"server2\" MinimumSamplingInterval=\"0\"/>\n");
    StalledServer* stalled = new StalledServer("server1", Server::Running);
    stalled->init();
    ZEVAgent::getAgent()->defineNewAppServer(stalled);
    RoadServer* other = define("server2", Server::Running);
    const int type = onDemandOnlyType(*other);
    ASSERT_GT(type, 0);
    RoadTestTable::setSampleType(type);
    file(other, "b", 2, type);
    const std::vector<std::string> others{std::string(Subnode2) + "/b=2"};

    std::vector<std::string> walked;
    // The walk runs on its own thread and stays blocked inside the stalled server's fresh sample.
    std::thread walk([&] { walked = request(RequestDetail().AddSubnode("")); });
    // The walk ends however the checks go.
    struct Join {
        StalledServer* server;
        std::thread& walk;
        // Releases the server and joins the walk even when an ASSERT returns early, so no joinable
        // thread is destroyed. After the explicit join below, joinable() is false and no second
        // join happens.
        ~Join() {
            server->release();
            if (walk.joinable()) walk.join();
        }
    } join{stalled, walk};
    // The probes below must run while the walk is inside the collector's wait.
    ASSERT_TRUE(stalled->waitForWaiting(1));

    int exclusive = -1;
    std::thread([&] {
        ZEVAgent* agent = ZEVAgent::getAgent();
        // ZEVNoWait makes the call return at once. 0 means the exclusive lock was taken, and only
        // then is it released.
        exclusive = agent->lock(ZEVExclusive, ZEVNoWait);
        if (exclusive == 0) agent->release(ZEVExclusive);
    }).join();
    EXPECT_EQ(exclusive, 0);
    // Another server's request is answered while the walk waits.
    EXPECT_EQ(request(RequestDetail().AddSubnode(Subnode2)), others);

    stalled->release();
    walk.join();
    // The stalled server answers 21, so the walk ends with only server2's row.
    EXPECT_EQ(walked, others);
}

// ---- a raising callback ------------------------------------------------------------------

unsigned raise(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) {
    // Raises from inside the walk's callback.
    throw std::runtime_error("callback fault");
}

TEST_F(TableRetrieval, ARaisingCallbackLeavesTheAgentAndSamplesLocksFree) {
    start();
    file(define("server1", Server::Running), "a", 1);
    ZEVAgent* agent = ZEVAgent::getAgent();
    ZEVResourceAnchor all(static_cast<ZEVSample::_SampleType>(PMIType), "");
    // ZEVProtect returns false because the block raised. The walk asks every server for stored
    // samples only.
    EXPECT_FALSE(ZEVProtect("ZEVTROAD", "walk", [&] {
        agent->getSamples(&raise, nullptr, "", &all, ZEVAgent::CurrentSamples, ZEVAgent::StoredSamplesOnly);
    }));
    // The product event walk with the raising callback.
    EXPECT_FALSE(ZEVProtect("ZEVTROAD", "events", [&] { ZEVAgent::getProductEventSamples(&raise, nullptr, nullptr); }));
    // Another thread gets both locks at once.
    int agentLock = -1, samplesLock = -1;
    std::thread([&] {
        ZEVProtect("ZEVTROAD", "probe", [&] {
            // Each lock is taken without waiting on another thread, where 0 means taken. It is
            // released again so nothing stays held.
            agentLock = agent->lock(ZEVExclusive, ZEVNoWait);
            if (agentLock == 0) agent->release(ZEVExclusive);
            samplesLock = agent->getProductEventCollector()->getSamplesLock();
            if (samplesLock == 0) agent->getProductEventCollector()->releaseSamplesLock();
        });
    }).join();
    // Both locks could be taken, so neither walk left one held after its callback raised.
    EXPECT_EQ(agentLock, 0);
    EXPECT_EQ(samplesLock, 0);
}

}  // namespace
