// The sampling path every table gets from its declaration, over real servers of a real
// agent with filed test samples, driven through the framework's test API; and the
// workload-name builder.
#include "AllocationFaults.h"
#include "ComponentTraceArguments.h"
#include "RowBytes.h"
#include "AppServerTestKit.h"
#include "RoadRecorder.h"
#include "TestTables.h"

#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "agent/runtime/ZEVTime.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/tables/ZEVTableSampling.h"
#include "agent/tables/ZEVTableSortedRows.h"
#include "platform/framework/ConsoleSession.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/services/TAV6.h"
#include "tests/support/ConsoleAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Server = ZEVApplicationServerBase;
// The servers of these tests record what the road asks of them.
using RoadServer = RoadRecorder<RecordingServer>;

// One resource of the fixture: its size (plain key 62), its calls counter (key 65) at the
// first and the second filing, and its busy counters (keys 314 and 305, the percent of 314)
// at the second.
struct Resource {
    const char* name;
    long long size;
    long long callsBefore;
    long long callsNow;
    long long busyBase;
    long long busy;
};

// server1 and server2 hold the same four resources of type 9 (ZVTESTA) and of type 8
// (ZVTESTC); the sizes, the calls (and so their rates) and the busy percents each order
// them differently.
const Resource Resources[] = {
    {"alpha", 400, 100, 400, 1000, 100},  // calls +300, busy 10 %
    {"beta", 950, 900, 950, 1000, 900},   // calls +50, 90 %
    {"gamma", 810, 10, 810, 1000, 500},   // calls +800, 50 %
    {"delta", 700, 700, 700, 1000, 300},  // calls +0, 30 %
};

class Sampling : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
    }
    void TearDown() override {
        TableSample::clonesFail = false;
        zvtestaQueryAnchorFails = false;
        FrameworkTest::Reset();
        TestTables::group().releaseManagers();
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        AppServerAgent::TearDown();
    }

    // An agent with two running servers that keep history, both tables registered and
    // every resource filed twice (and once as history).
    // `attributes` go into both servers' elements.
    void build(const std::string& attributes = "") {
        startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"" + attributes + "/>\n"
                   "<MonitorAppServer Name=\"server2\" CollectHistorical=\"ALL\"" + attributes + "/>\n");
        for (const ZEVTableEntry* table : TestTables::group()) ASSERT_EQ(table->init(), 0u) << table->table;
        for (const char* name : {"server1", "server2"}) {
            std::unique_ptr<RoadServer> server(new RoadServer(name, Server::Running, Server::MonitoredServerType));
            server->init();
            servers.push_back(server.get());
            agent->defineNewAppServer(server.release());
        }
        for (Server* server : servers)
            for (int type : {9, 8})
                for (const Resource& r : Resources) file(*server, type, r);
    }
    static void file(Server& server, int type, const Resource& r) {
        TableSample* before = new TableSample(type, r.name, clockNow - 60);
        before->saveNumericData(65, r.callsBefore);
        before->saveNumericData(314, 0);
        before->saveNumericData(305, 0);
        server.saveSample(before, ZEVResourceAnchor::NormalSample, 1);
        TableSample* now = new TableSample(type, r.name, clockNow);
        now->saveNumericData(65, r.callsNow);
        now->saveNumericData(314, r.busyBase);
        now->saveNumericData(305, r.busy);
        now->saveNumericData(17, 0);
        now->saveNumericData(62, r.size);
        server.saveSample(now, ZEVResourceAnchor::NormalSample, 2);
        TableSample* history = new TableSample(type, r.name, clockNow);
        history->saveNumericData(65, r.callsNow);
        server.saveSample(history, ZEVResourceAnchor::HistoricalSample, 2);
    }

    std::string subnode(int i) const { return servers[i]->getSubnodeName(); }
    RoadServer& road(int i) const { return *static_cast<RoadServer*>(servers[i]); }

    // "server/resource" of every row, in the order inserted.
    static std::vector<std::string> answer(FrameworkTest::Request& request) {
        std::vector<std::string> rows;
        const bool prefixC = std::string(request->TableName()) == "ZVTESTC";
        for (const std::string& row : request.Rows()) {
            std::string server = prefixC ? row.substr(276, 256) : row.substr(128, 256);
            std::string name = prefixC ? row.substr(532, 16) : row.substr(660, 32);
            rows.push_back(trimmed(server) + "/" + trimmed(name));
        }
        return rows;
    }

    std::vector<Server*> servers;
};

struct RequestCase {
    const char* name;
    const char* table;
    std::function<void(RequestDetail&, const std::vector<std::string>& subnodes)> ask;
    std::vector<std::string> rows;
};

TEST_F(Sampling, RequestsMakeOnePassPerSubnodeAndSortAndCutWithinIt) {
    build();
    std::vector<std::string> subnodes = {subnode(0), subnode(1)};
    // The order in which a server's anchors hand out their samples (the same on both
    // servers and in both tables); unsorted answers follow it.
    RequestDetail plain;
    plain.AddSubnode(subnodes[0]);
    auto first = FrameworkTest::Open("ZVTESTA", plain);
    ASSERT_TRUE(first && first->TakeSample());
    std::vector<std::string> arrival;
    for (const std::string& row : answer(*first)) arrival.push_back(row.substr(row.find('/') + 1));
    ASSERT_EQ(arrival.size(), 4u);
    // The rows of one server: the first n resources in arrival order (all for -1).
    auto arrived = [&](const std::string& server, int n = -1) {
        std::vector<std::string> rows;
        for (const std::string& name : arrival)
            if (n < 0 || static_cast<int>(rows.size()) < n) rows.push_back(server + "/" + name);
        return rows;
    };
    auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto except = [](std::vector<std::string> rows, const std::string& gone) {
        rows.erase(std::remove(rows.begin(), rows.end(), gone), rows.end());
        return rows;
    };
    const std::string s1 = "server1/", s2 = "server2/";
    std::vector<RequestCase> cases = {
        {"no subnode: no pass, no rows", "ZVTESTA", [](RequestDetail&, auto&) {}, {}},
        {"two subnodes: two passes in their order", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[1]).AddSubnode(s[0]); },
         both(arrived("server2"), arrived("server1"))},
        {"history without ORIGINNODE: one pass over every server", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.SetHistory(true).AddSubnode(s[1]); },
         both(arrived("server1"), arrived("server2"))},
        {"history with ORIGINNODE: that server only", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[1]);
         },
         arrived("server2")},
        {"history with ORIGINNODE NE: every server, the filter drops that one", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_NE, s[1]);
         },
         arrived("server1")},
        {"TOP by value, 3 rows per subnode, descending", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.AddSubnode(s[0]).AddSubnode(s[1]).AddParma("TOP;COLUMN;size;ROWS;3");
         },
         {s1 + "beta", s1 + "gamma", s1 + "delta", s2 + "beta", s2 + "gamma", s2 + "delta"}},
        {"TOP ascending, the column named in any case", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.AddSubnode(s[0]).AddParma("TOP;COLUMN;SIZE;ROWS;3;ORDER;ASC");
         },
         {s1 + "alpha", s1 + "delta", s1 + "gamma"}},
        {"TOP by rate", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;COLUMN;rte_calls"); },
         {s1 + "gamma", s1 + "alpha", s1 + "beta", s1 + "delta"}},
        {"TOP by percent", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.AddSubnode(s[0]).AddParma("TOP;COLUMN;pct_busy;ROWS;2");
         },
         {s1 + "beta", s1 + "gamma"}},
        {"TOP by a key no column shows: equal values keep arrival order", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;COLUMN;hidden;ROWS;3"); },
         arrived("server1", 3)},
        {"ROWS without a known column in a sort-key table: no limit", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;COLUMN;nosuch;ROWS;2"); },
         arrived("server1")},
        {"ROWS without a column in a row-limit table: arrival order, cut", "ZVTESTC",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddSubnode(s[1]).AddParma("TOP;ROWS;2"); },
         both(arrived("server1", 2), arrived("server2", 2))},
        {"a COLUMN without ROWS in a row-limit table sorts nothing", "ZVTESTC",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;COLUMN;calls"); },
         arrived("server1")},
        {"a row-limit table sorts by a known column", "ZVTESTC",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;COLUMN;calls;ROWS;2"); },
         {s1 + "gamma", s1 + "alpha"}},
        {"a second PARMA is ignored", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.AddSubnode(s[0]).AddParma("TOP;COLUMN;size;ROWS;1").AddParma("TOP;COLUMN;size;ROWS;3");
         },
         {s1 + "beta"}},
        {"NE on a key column: every other row", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.AddSubnode(s[0]).AddTextPredicate("RES_NAME", INTF_NE, "beta");
         },
         except(arrived("server1"), s1 + "beta")},
        {"EQ on a key column narrows the query", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddTextPredicate("RES_NAME", INTF_EQ, "gamma"); },
         {s1 + "gamma"}},
        {"the framework's filter on a sorted answer", "ZVTESTA",
         [](RequestDetail& d, auto& s) {
             d.AddSubnode(s[0]).AddIntegerPredicate("SIZE", INTF_GT, 700).AddParma("TOP;COLUMN;size;ORDER;ASC");
         },
         {s1 + "gamma", s1 + "beta"}},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Server* server : servers) static_cast<RecordingServer*>(server)->pmiCollections = 0;
        RequestDetail detail;
        c.ask(detail, subnodes);
        auto request = FrameworkTest::Open(c.table, detail);
        ASSERT_TRUE(request);
        ASSERT_TRUE(request->TakeSample());
        EXPECT_EQ(answer(*request), c.rows);
        if (c.rows.empty()) {
            for (Server* server : servers)
                EXPECT_EQ(static_cast<RecordingServer*>(server)->pmiCollections, 0);
        }
    }
}

TEST_F(Sampling, TheDirectPassFillsEveryColumnFromItsSource) {
    build();
    // A name longer than the column is cut to it; a value beyond 32 bits keeps its low ones.
    TableSample* longName = new TableSample(9, "a-resource-name-longer-than-thirty-two", clockNow);
    longName->saveNumericData(62, 4294967296LL);
    servers[0]->saveSample(longName, ZEVResourceAnchor::NormalSample, 2);

    RequestDetail detail;
    detail.AddSubnode(subnode(0));
    auto request = FrameworkTest::Open("ZVTESTA", detail);
    ASSERT_TRUE(request && request->TakeSample());
    ASSERT_EQ(request->RowCount(), 5);
    const zev_zvtesta_data_t* row = nullptr;
    for (int i = 0; i < request->RowCount(); ++i) {
        auto* candidate = reinterpret_cast<const zev_zvtesta_data_t*>(request->get()->Data(i));
        if (std::string(candidate->res_name, 2) == "a-") row = candidate;
    }
    ASSERT_NE(row, nullptr);
    auto field = [](const char* f, std::size_t width) { return std::string(f, width); };
    EXPECT_EQ(field(row->originnode, 128), std::string(subnode(0)) + std::string(128 - subnode(0).size(), ' '));
    EXPECT_EQ(trimmed(field(row->server_nam, 256)), "server1");
    EXPECT_EQ(field(row->server_nam, 256).size(), 256u);
    EXPECT_EQ(trimmed(field(row->node_name, 256)), "host1");
    char stamp[16];
    long interval = 0;
    longName->copySampleTimeAndDuration(stamp, interval);
    EXPECT_EQ(field(row->sdate_time, 16), field(stamp, 16));
    EXPECT_EQ(row->int_time, 0);  // a resource's first filing has no interval yet
    EXPECT_EQ(field(row->res_name, 32), "a-resource-name-longer-than-thir");
    EXPECT_EQ(row->summary, -1);
    EXPECT_EQ(row->calls, -1);  // nor a counter's change
    EXPECT_EQ(row->rte_calls, -1);
    EXPECT_EQ(row->size, 0);
    EXPECT_EQ(row->iltype, 4);
    EXPECT_EQ(row->dummy_1, -1);
    EXPECT_EQ(row->calls_x2, -1);
    EXPECT_EQ(static_cast<zev_zvtesta_agent*>(request->get())->doubled, 5);
    EXPECT_EQ(row->others, 4);  // the server's four samples of type 8, by a nested query
    EXPECT_EQ(field(row->spare, 8), std::string(8, '\0'));

    // A second filing gives rates and percents, which the row shows as the sample has them.
    RequestDetail gamma;
    gamma.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "gamma");
    auto second = FrameworkTest::Open("ZVTESTA", gamma);
    ASSERT_TRUE(second && second->TakeSample());
    ASSERT_EQ(second->RowCount(), 1);
    row = reinterpret_cast<const zev_zvtesta_data_t*>(second->get()->Data(0));
    EXPECT_EQ(field(row->res_name, 32), "gamma" + std::string(27, ' '));
    EXPECT_EQ(row->calls, 800);  // a counter's value is its change since the last filing
    EXPECT_EQ(row->size, 810);
    EXPECT_EQ(row->summary, 0);
    EXPECT_EQ(row->int_time, 60);
    EXPECT_GT(row->rte_calls, 0);
    EXPECT_EQ(row->pct_busy, 500);  // 500 of 1000, in tenths of a percent
    EXPECT_EQ(row->calls_x2, 1600);
}

TEST_F(Sampling, NestedQueriesReadTheSameServersLatestSamplesInEveryKindOfPass) {
    build();
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
    } cases[] = {
        {"current", [&](RequestDetail& d) { d.AddSubnode(subnode(0)); }},
        {"history", [&](RequestDetail& d) { d.SetHistory(true); }},
        {"sorted replay", [&](RequestDetail& d) { d.AddSubnode(subnode(1)).AddParma("TOP;COLUMN;size;ROWS;2"); }},
        {"sorted without a limit", [&](RequestDetail& d) { d.AddSubnode(subnode(1)).AddParma("TOP;COLUMN;size"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail;
        c.ask(detail);
        auto request = FrameworkTest::Open("ZVTESTA", detail);
        ASSERT_TRUE(request && request->TakeSample());
        ASSERT_GT(request->RowCount(), 0);
        for (int i = 0; i < request->RowCount(); ++i)
            EXPECT_EQ(reinterpret_cast<const zev_zvtesta_data_t*>(request->get()->Data(i))->others, 4);
    }
}

TEST_F(Sampling, AStoppedServerIsReportedAndTheNextSubnodeServed) {
    build();
    servers[0]->setStatus(Server::Stopped);
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddSubnode(subnode(1)).AddTextPredicate("RES_NAME", INTF_EQ, "alpha");
    auto request = FrameworkTest::Open("ZVTESTA", detail);
    ASSERT_TRUE(request);
    TAV6_Capture capture;
    ASSERT_TRUE(request->TakeSample());
    EXPECT_EQ(answer(*request), std::vector<std::string>{"server2/alpha"});
    EXPECT_EQ(capture.count("ZEV0028"), 1u);
}

// A history request without ORIGINNODE walks every server: without the agent lock it cannot,
// and its answer ends with an ERROR line, not with OK as if no server kept rows. What a
// request lacks for a reason the Parts give (a stopped server, told by message 28; a filter;
// a row limit) is no loss: those answers end OK.
TEST_F(Sampling, AWalkThatCannotHaveTheAgentLockEndsWithAnErrorLine) {
    refusableAgentLock = true;
    build();
    const std::string history = "QUERY ZVTESTA HISTORY=YES";
    refuseAgentLock(true);
    EXPECT_EQ(zevtest::consoleAnswer(history).back(), "ERROR the table request ended early (0 rows)");
    refuseAgentLock(false);
    EXPECT_EQ(zevtest::consoleAnswer(history).back(), "OK 8 rows");

    servers[0]->setStatus(Server::Stopped);
    const std::string first = "QUERY ZVTESTA SUBNODE=" + subnode(0);
    const std::string second = "QUERY ZVTESTA SUBNODE=" + subnode(1);
    for (const auto& asked : std::vector<std::pair<std::string, std::string>>{
             {first, "OK 0 rows"},
             {second + " WHERE RES_NAME EQ nosuch", "OK 0 rows"},
             {second + " WHERE PARMA EQ TOP;COLUMN;size;ROWS;2", "OK 2 rows"},
             {second + " WHERE PARMA EQ TOP;ROWS;2", "OK 4 rows"}}) {
        SCOPED_TRACE(asked.first);
        TAV6_Capture capture;
        EXPECT_EQ(zevtest::consoleAnswer(asked.first).back(), asked.second);
        if (asked.first == first) {
            EXPECT_EQ(capture.count("ZEV0028"), 1u);
        }
    }
}

// What the road allocates on its way to the rows and cannot (an allocation answered null)
// loses rows, told by an ERROR line rather than left out of an answer that ends OK: the query
// anchor, without which no server is asked, and under a row limit the clone of a sample that
// may become a row.
TEST_F(Sampling, WhatCannotBeAllocatedOnTheWayEndsTheAnswerWithAnErrorLine) {
    build();
    const std::string plain = "QUERY ZVTESTA SUBNODE=" + subnode(0);
    const std::string sorted = plain + " WHERE PARMA EQ TOP;COLUMN;size;ROWS;3";
    const std::string noRoom = "ERROR the answer lost rows it had no room to keep (0 rows)";
    struct Case {
        const char* what;
        std::atomic<bool>& fails;
        std::string request;
        std::string whole;
    };
    for (const Case& c : {Case{"the query anchor", zvtestaQueryAnchorFails, plain, "OK 4 rows"},
                          Case{"the query anchor of a sorted request", zvtestaQueryAnchorFails, sorted, "OK 3 rows"},
                          Case{"a sample's clone", TableSample::clonesFail, sorted, "OK 3 rows"}}) {
        SCOPED_TRACE(c.what);
        c.fails = true;
        EXPECT_EQ(zevtest::consoleAnswer(c.request).back(), noRoom);
        c.fails = false;
        EXPECT_EQ(zevtest::consoleAnswer(c.request).back(), c.whole);
    }
}

// Under a row limit, a sample whose clone the memory manager has no room for loses a row only
// where it would have been among the rows answered: the answer then ends with an ERROR line
// and its rows differ from those of an answer with every clone made; else the answer is that
// answer, OK and all. Each clone of the request fails in turn, in both orders (each leaves out
// another resource, so one of them is handed over, and cloned, before the limit is reached).
TEST_F(Sampling, AnUnkeptSampleEndsTheAnswerWithAnErrorLineOnlyWhereItWouldHaveBeenARow) {
    build();
    int errors = 0, wholeDespiteAFailure = 0;
    for (const char* order : {"", ";ORDER;ASC"}) {
        const std::string request =
            "QUERY ZVTESTA SUBNODE=" + subnode(0) + " WHERE PARMA EQ TOP;COLUMN;size;ROWS;3" + order;
        const std::vector<std::string> whole = zevtest::consoleAnswer(request);
        ASSERT_EQ(whole.back(), "OK 3 rows");
        for (int clone = 0; clone < 4; ++clone) {
            SCOPED_TRACE(request + ", clone " + std::to_string(clone) + " fails");
            std::vector<std::string> answer;
            int failed = 0;
            {
                AllocationFaults::Failing noRoom(sizeof(TableSample), clone);
                answer = zevtest::consoleAnswer(request);
                failed = AllocationFaults::failures();
            }
            ASSERT_FALSE(answer.empty());
            if (answer.back() == "OK 3 rows") {
                EXPECT_EQ(answer, whole);
                wholeDespiteAFailure += failed;
            } else {
                EXPECT_EQ(failed, 1);
                EXPECT_EQ(answer.back().rfind("ERROR the answer lost rows it had no room to keep (", 0), 0u)
                    << answer.back();
                EXPECT_NE(std::vector<std::string>(answer.begin(), answer.end() - 1),
                          std::vector<std::string>(whole.begin(), whole.end() - 1));
                ++errors;
            }
        }
    }
    EXPECT_GT(errors, 0);
    EXPECT_GT(wholeDespiteAFailure, 0);
}

// The entries of the agent's component trace, each as its name and argument titles.
std::vector<std::string> traceEntries(ZEVAgent& agent) {
    std::vector<std::string> entries;
    if (!agent.getComponentTrace()) return entries;
    RWSlistCollectablesIterator next(*agent.getComponentTrace());
    while (RWCollectable* item = next()) {
        auto* entry = static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item);
        std::string text = entry->getName().data();
        RWSlistCollectablesIterator arguments(const_cast<RWSlistCollectables&>(entry->getArguments()));
        while (RWCollectable* a = arguments()) {
            auto* argument = static_cast<ZEVComponentTraceEntryArgument*>(a);
            text += "|" + std::string(argument->getTitle()->data()) + ":" +
                    std::to_string(argument->getValue()->length());
        }
        entries.push_back(text);
    }
    return entries;
}

TEST_F(Sampling, TheComponentTraceKeepsOneEntryPerRequestUnlessSwitchedOff) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "trace on" : "ZEV_AGENT_COMPONENT_TRACE=NO");
        if (!on) setenv("ZEV_AGENT_COMPONENT_TRACE", "NO", 1);
        build();
        RequestDetail detail;
        detail.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "beta");
        auto request = FrameworkTest::Open("ZVTESTA", detail);
        ASSERT_TRUE(request && request->TakeSample());
        EXPECT_EQ(request->RowCount(), 1);
        std::vector<std::string> expected;
        if (on) expected = {"ZVTESTA|RES_NAME:4|Add data value:736"};
        EXPECT_EQ(traceEntries(*agent), expected);
        servers.clear();
        FrameworkTest::Reset();
        TestTables::group().releaseManagers();
    }
}

TEST_F(Sampling, TraceFlagsAnnounceTheRequestAndDumpEachRow) {
    build();
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "beta");
    auto request = FrameworkTest::Open("ZVTESTA", detail);
    ASSERT_TRUE(request);
    TAV6_SetFlags("ZEVTTEST", 0x08 | 0x04);
    TAV6_Capture capture;
    ASSERT_TRUE(request->TakeSample());
    TAV6_Configure(nullptr);
    EXPECT_EQ(capture.count("ZVTESTA Table entered"), 1u);
    EXPECT_EQ(capture.count("Next zvtesta record emitted follows: "), 1u);
}

TEST_F(Sampling, ARaiseKeepsTheRowsInsertedAndReleasesWhatTheRequestHeld) {
    build();
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddSubnode(subnode(1)).AddParma("TOP;COLUMN;calls");
    auto request = FrameworkTest::Open("ZVTESTA", detail);
    ASSERT_TRUE(request);
    // The first row of the second server's sorted replay raises.
    static_cast<zev_zvtesta_agent*>(request->get())->raiseAtRow = 4;
    const int samplesBefore = TableSample::liveCount();
    request->TakeSample();
    EXPECT_EQ(answer(*request), (std::vector<std::string>{"server1/gamma", "server1/alpha",
                                                          "server1/beta", "server1/delta"}));
    // The clones of the interrupted pass are gone, and the request's trace entry was kept.
    EXPECT_EQ(TableSample::liveCount(), samplesBefore);
    std::string rowArgument = "|Add data value:736";
    std::string expected = "ZVTESTA";
    for (int i = 0; i < 4; ++i) expected += rowArgument;
    EXPECT_EQ(traceEntries(*agent), std::vector<std::string>{expected});
}

// A sorting pass holds no more samples than its row limit, and without a limit no clone at
// all (its rows are kept, past a bound on disk): over a server with many resources of few
// distinct sizes, the answer is the whole order's first rows, equal sizes in arrival order.
TEST_F(Sampling, ASortingPassHoldsNoMoreSamplesThanItsLimitAndNoneWithoutOne) {
    build();
    const int Many = 500;
    std::map<std::string, long long> sizes;
    for (int i = 0; i < Many; ++i) {
        const std::string name = "r" + std::to_string(i);
        TableSample* sample = new TableSample(9, name.c_str(), clockNow);
        sizes[name] = (i * 37) % 11;
        sample->saveNumericData(62, sizes[name]);
        servers[0]->saveSample(sample, ZEVResourceAnchor::NormalSample, 2);
    }
    for (const Resource& r : Resources) sizes[r.name] = r.size;
    RequestDetail plain;
    plain.AddSubnode(subnode(0));
    auto all = FrameworkTest::Open("ZVTESTA", plain);
    ASSERT_TRUE(all && all->TakeSample());
    const std::vector<std::string> arrival = answer(*all);
    ASSERT_EQ(arrival.size(), static_cast<std::size_t>(Many + 4));
    struct Case {
        std::string parma;
        bool ascending;
        std::size_t rows;
        int held;  // the most clones alive at once
    } cases[] = {
        {"TOP;COLUMN;size;ROWS;10", false, 10, 11},
        {"TOP;COLUMN;size;ROWS;3;ORDER;ASC", true, 3, 4},
        {"TOP;COLUMN;size", false, arrival.size(), 0},
        {"TOP;COLUMN;size;ORDER;ASC", true, arrival.size(), 0},
        // A limit whose clones would pass the bound keeps rows as an unlimited pass does.
        {"TOP;COLUMN;size;ROWS;400", false, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parma);
        std::vector<std::string> expected = arrival;
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            const long long x = sizes.at(a.substr(8)), y = sizes.at(b.substr(8));
            return c.ascending ? x < y : x > y;
        });
        expected.resize(c.rows);
        RequestDetail detail;
        detail.AddSubnode(subnode(0)).AddParma(c.parma);
        auto request = FrameworkTest::Open("ZVTESTA", detail);
        ASSERT_TRUE(request);
        const int before = TableSample::liveCount();
        TableSample::resetPeak();
        ASSERT_TRUE(request->TakeSample());
        EXPECT_LE(TableSample::peakCount() - before, c.held);
        EXPECT_EQ(TableSample::liveCount(), before);
        EXPECT_EQ(answer(*request), expected);
    }
}

// The spooled rows of a pass: past the bound they go to the file, and come back in the
// filter's order, equal values in arrival order, cut to a limit; without a usable file they
// stay in memory and come back the same; a file that cannot be read back cuts them.
TEST(SortedRows, RowsPastTheBoundGoToTheFileAndComeBackInTheFiltersOrder) {
    using F = ZEVAgent::ExtendedFilter;
    struct Row {
        long long value;
        char name[8];
    };
    std::vector<Row> rows;
    for (int i = 0; i < 20; ++i) {
        Row row{(i * 7) % 4, {}};
        std::snprintf(row.name, sizeof row.name, "n%d", i);
        rows.push_back(row);
    }
    struct Opener {
        const char* name;
        std::function<int()> open;
        bool spills;
        bool readable;
    } openers[] = {
        {"an unnamed file", [] { return static_cast<int>(::memfd_create("zevsorted", MFD_CLOEXEC)); }, true, true},
        {"no file", [] {
             errno = ENOENT;
             return -1;
         }, false, true},
        {"a full disk", [] { return ::open("/dev/full", O_RDWR | O_CLOEXEC); }, false, true},
        {"a file that cannot be read back", [] { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }, true, false},
    };
    for (const Opener& o : openers) {
        for (F::_SortOrder order : {F::Descending, F::Ascending}) {
            for (unsigned limit : {0u, 5u}) {
                SCOPED_TRACE(std::string(o.name) + (order == F::Ascending ? " ascending" : " descending") + " limit " +
                             std::to_string(limit));
                const F filter(limit, order, ZEVAgent::GetNewSampleAllowed, 62, F::SortByValue);
                ZEVTableSortedRows sorted(sizeof(Row), filter, 3 * sizeof(Row),
                                          [&o](const std::string&) { return o.open(); });
                for (const Row& row : rows) sorted.add(row.value, reinterpret_cast<const char*>(&row));
                EXPECT_EQ(sorted.rows(), rows.size());
                EXPECT_EQ(sorted.spilledRows() > 0, o.spills);
                std::vector<Row> expected = rows;
                std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
                    return order == F::Ascending ? a.value < b.value : a.value > b.value;
                });
                if (limit) expected.resize(limit);
                std::vector<std::string> want, got;
                for (const Row& row : expected) want.push_back(row.name);
                const bool whole = sorted.forEach(
                    [&](const char* bytes) {
                        Row row;
                        std::memcpy(&row, bytes, sizeof row);
                        got.push_back(row.name);
                    },
                    limit);
                EXPECT_EQ(whole, o.readable);
                if (o.readable) {
                    EXPECT_EQ(got, want);
                }
            }
        }
    }
}

// ---- answers through the console -------------------------------------------------------------

namespace {
std::vector<std::pair<std::string, std::string>> toldTroubles;
void tellTrouble(const std::string& what, const std::string& reason) { toldTroubles.emplace_back(what, reason); }
}  // namespace

// Requests of server1 through the real console session, as zevctl sends them, over more rows
// than an answer keeps in memory: the table's frame makes a sorting pass's rows into a file,
// and the console lays the answer out in a file of its own. The test makes those files, in
// the order they are opened: the first ones as `plan` says, the rest as the console would.
class ConsoleAnswers : public Sampling {
protected:
    enum Make { Readable, Unreadable, Refused };
    static constexpr const char* TemporaryFolder = "/zev-test-answers/tmp";
    static constexpr const char* FallbackFolder = "/zev-test-answers/logs";
    // Over the bound of memory that a pass's rows keep, and that the answer's text keeps (some 85
    // bytes a row).
    static constexpr int Many = 4000;
    static constexpr int Rows = Many + 4;

    void SetUp() override {
        Sampling::SetUp();
        toldTroubles.clear();
        build();
        for (int i = 0; i < Many; ++i) {
            const std::string name = "r" + std::to_string(i);
            TableSample* sample = new TableSample(9, name.c_str(), clockNow);
            sample->saveNumericData(62, (i * 37) % 11);
            servers[0]->saveSample(sample, ZEVResourceAnchor::NormalSample, 2);
        }
        FrameworkTest::SetAnswerTemporaryFolder(TemporaryFolder);
        ConsoleSession::SetAnswerFallback(FallbackFolder, &tellTrouble);
        FrameworkTest::SetAnswerFileOpener([this](const std::string& folder) {
            opened.push_back(folder);
            const Make make = plan.empty() ? Readable : plan.front();
            if (!plan.empty()) plan.erase(plan.begin());
            switch (make) {
            case Readable: return static_cast<int>(::memfd_create("zevanswer", MFD_CLOEXEC));
            case Unreadable: return ::open("/dev/null", O_WRONLY | O_CLOEXEC);  // takes rows, gives none back
            case Refused: break;
            }
            errno = ENOSPC;
            return -1;
        });
    }
    void TearDown() override {
        zvtestaRaiseAtRow = -1;
        Sampling::TearDown();
    }

    // Every line the console writes for the request (on server1).
    std::vector<std::string> ask(const std::string& request) {
        return zevtest::consoleAnswer(std::string("QUERY ZVTESTA SUBNODE=") + subnode(0) + request);
    }

    std::vector<Make> plan;
    std::vector<std::string> opened;
};

// An answer that lost rows ends with an ERROR line, however they were lost: a sorting pass
// whose file cannot be read back (with or without a row limit), a plain answer whose file
// cannot, a raise while the sorted rows are replayed. A whole answer ends OK.
TEST_F(ConsoleAnswers, AnAnswerThatLostRowsEndsWithAnErrorLine) {
    const std::string sorted = " WHERE PARMA EQ TOP;COLUMN;size";
    const std::string unreadable = "ERROR the answer could not be read back from its temporary file";
    struct Case {
        const char* name;
        std::string request;
        std::vector<Make> plan;
        int raiseAtRow;
        std::string last;
    } cases[] = {
        {"sorted, its pass's file unreadable", sorted, {Unreadable}, -1, unreadable},
        {"sorted under a large limit, its pass's file unreadable", sorted + ";ROWS;400", {Unreadable}, -1,
         unreadable},
        {"sorted, the console's file unreadable", sorted, {Readable, Unreadable}, -1, unreadable},
        {"plain, the console's file unreadable", "", {Unreadable}, -1, unreadable},
        {"plain, a raise at the fourth row", "", {}, 3, "ERROR the table request ended early (3 rows)"},
        {"sorted, a raise at the fourth row built", sorted, {}, 3, "ERROR the table request ended early (0 rows)"},
        {"sorted, whole", sorted, {}, -1, "OK " + std::to_string(Rows) + " rows"},
        {"plain, whole", "", {}, -1, "OK " + std::to_string(Rows) + " rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plan = c.plan;
        zvtestaRaiseAtRow = c.raiseAtRow;
        const std::vector<std::string> lines = ask(c.request);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.rfind("OK", 0) == 0 || line.rfind("ERROR", 0) == 0;
                                }),
                  1);
        EXPECT_TRUE(plan.empty()) << "files planned but not opened";
    }
    EXPECT_TRUE(toldTroubles.empty());
}

// A folder that does not take a sorting pass's file hands it to the next, and the operator is
// told once which folder failed, why and where the rows went, as for the console's own files;
// without a folder the rows stay in memory and that is told once too. The answers stay whole.
TEST_F(ConsoleAnswers, AFolderThatFailsASortingPassesFileIsToldOnce) {
    const std::string sorted = " WHERE PARMA EQ TOP;COLUMN;size;ORDER;ASC";
    const std::string ok = "OK " + std::to_string(Rows) + " rows";
    // Named for what it holds, not as a console answer's file: the road sorts for any request.
    const std::string written = std::string("a sorted table request's temporary file in ") + TemporaryFolder +
                                " (open; written in " + FallbackFolder + " instead)";
    const std::string inMemory = std::string("a sorted table request's temporary file in ") + FallbackFolder +
                                 " (open; kept in memory instead)";
    const std::string full = std::strerror(ENOSPC);
    struct Step {
        const char* name;
        std::vector<Make> plan;  // the pass's file first, then the console's
        std::vector<std::string> folders;
        std::vector<std::pair<std::string, std::string>> told;  // so far
    } steps[] = {
        {"the temporary folder refuses the pass's file", {Refused},
         {TemporaryFolder, FallbackFolder, TemporaryFolder}, {{written, full}}},
        {"again: told before", {Refused}, {TemporaryFolder, FallbackFolder, TemporaryFolder}, {{written, full}}},
        {"no folder takes it", {Refused, Refused},
         {TemporaryFolder, FallbackFolder, TemporaryFolder}, {{written, full}, {inMemory, full}}},
        {"again: told before", {Refused, Refused},
         {TemporaryFolder, FallbackFolder, TemporaryFolder}, {{written, full}, {inMemory, full}}},
    };
    std::vector<std::string> whole;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        plan = step.plan;
        opened.clear();
        const std::vector<std::string> lines = ask(sorted);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), ok);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(Rows) + 2);
        if (whole.empty()) whole = lines;
        EXPECT_EQ(lines, whole);
        EXPECT_EQ(opened, step.folders);
        EXPECT_EQ(toldTroubles, step.told);
    }
}

// ---- the road's options, on the option tables ------------------------------------------------

// The rows of a request as records of the table.
template <class Row>
std::vector<Row> rowsOf(FrameworkTest::Request& request) {
    std::vector<Row> rows;
    for (const std::string& row : request.Rows()) {
        Row record;
        std::memcpy(&record, row.data(), sizeof record);
        rows.push_back(record);
    }
    return rows;
}

template <class Row>
std::string nameOf(const Row& row) {
    return trimmed(std::string(row.res_name, sizeof row.res_name));
}

class Options : public Sampling {
protected:
    // Every request asks for a fresh sample when its flag allows, so the recording servers
    // tell the flag.
    void build() { Sampling::build(" MinimumSamplingInterval=\"0\""); }
    // The order in which server1 hands out the four resources (the same on both servers).
    std::vector<std::string> arrival() {
        RequestDetail detail;
        detail.AddSubnode(subnode(0));
        auto request = FrameworkTest::Open("ZVTESTA", detail);
        std::vector<std::string> names;
        if (request && request->TakeSample())
            for (const auto& row : rowsOf<zev_zvtesta_data_t>(*request)) names.push_back(nameOf(row));
        return names;
    }
    // "name:number" of every row of an option table.
    template <class Row>
    std::vector<std::string> numbered(RequestDetail detail, const char* table) {
        auto request = FrameworkTest::Open(table, detail);
        std::vector<std::string> rows;
        if (!request || !request->TakeSample()) return {"no answer"};
        for (const Row& row : rowsOf<Row>(*request)) rows.push_back(nameOf(row) + ":" + std::to_string(row.row_num));
        return rows;
    }
    void clearCalls() {
        for (int i = 0; i < 2; ++i) road(i).calls.clear();
    }
};

struct PolicyCase {
    const char* name;
    const char* table;
    std::function<void(RequestDetail&, const std::vector<std::string>&)> ask;
    std::vector<GetSamplesCall> server1, server2;  // the calls for the table's sample type
};

TEST_F(Options, GetSamplesIsAskedForTheDeclaredSampleKindAndNewSampleFlag) {
    build();
    const std::vector<std::string> s = {subnode(0), subnode(1)};
    const GetSamplesCall current0{9, "", 0, 0}, current1{9, "", 0, 1}, history0{9, "", 1, 0};
    const std::vector<PolicyCase> cases = {
        {"PARMA's flag: 0 without PARMA", "ZVTESTA", [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]); },
         {current0}, {}},
        {"PARMA's flag: NEW_SAMP 1", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;NEW_SAMP;1"); }, {current1}, {}},
        {"by the history flag: the history of one server", "ZVTESTA",
         [](RequestDetail& d, auto& s) { d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[0]); },
         {history0}, {}},
        {"by the history flag: the history of every server", "ZVTESTA",
         [](RequestDetail& d, auto&) { d.SetHistory(true); }, {history0}, {history0}},
        {"always current: a history request reads the latest samples, in one pass", "ZVTESTP",
         [](RequestDetail& d, auto& s) { d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[1]); }, {},
         {current1}},
        {"always 1, whatever PARMA says", "ZVTESTP",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddSubnode(s[1]).AddParma("TOP;NEW_SAMP;0"); },
         {current1}, {current1}},
        {"always 0, whatever PARMA says", "ZVTESTZ",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).AddParma("TOP;NEW_SAMP;1"); }, {current0}, {}},
        {"1 unless a situation: no situation", "ZVTESTO", [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]); },
         {current1}, {}},
        {"1 unless a situation: a situation", "ZVTESTO",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).SetSituation("HighCalls"); }, {current0}, {}},
        {"1 unless a situation: PARMA's flag wins", "ZVTESTO",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[0]).SetSituation("HighCalls").AddParma("TOP;NEW_SAMP;1"); },
         {current1}, {}},
        {"1 unless a situation: the history filter's flag wins", "ZVTESTO",
         [](RequestDetail& d, auto& s) { d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[0]); },
         {history0}, {}},
        {"the query anchor names the requested resource", "ZVTESTO",
         [](RequestDetail& d, auto& s) { d.AddSubnode(s[1]).AddTextPredicate("RES_NAME", INTF_EQ, "gamma"); }, {},
         {{9, "gamma", 0, 1}}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        RequestDetail detail;
        c.ask(detail, s);
        auto request = FrameworkTest::Open(c.table, detail);
        ASSERT_TRUE(request && request->TakeSample());
        EXPECT_EQ(road(0).callsOfType(9), c.server1);
        EXPECT_EQ(road(1).callsOfType(9), c.server2);
    }
}

TEST_F(Options, RowNumbersCountTheRowsBuiltPerPassOrPerRequest) {
    build();
    std::vector<std::string> kept;  // ZVTESTO's sample test drops delta
    for (const std::string& name : arrival())
        if (name != "delta") kept.push_back(name);
    ASSERT_EQ(kept.size(), 3u);
    auto numberedFrom = [](const std::vector<std::string>& names, int first) {
        std::vector<std::string> rows;
        for (const std::string& name : names) rows.push_back(name + ":" + std::to_string(first++));
        return rows;
    };
    auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    RequestDetail twoSubnodes;
    twoSubnodes.AddSubnode(subnode(0)).AddSubnode(subnode(1));
    EXPECT_EQ(numbered<zev_zvtesto_data_t>(twoSubnodes, "ZVTESTO"), both(numberedFrom(kept, 1), numberedFrom(kept, 1)))
        << "per pass: 1, 2, 3, then 1 on the next subnode";
    const std::vector<std::string> all = arrival();
    EXPECT_EQ(numbered<zev_zvtestp_data_t>(twoSubnodes, "ZVTESTP"), both(numberedFrom(all, 1), numberedFrom(all, 5)))
        << "per request: 1 to 4, then 5 on the next subnode";
    EXPECT_EQ(numbered<zev_zvtestp_data_t>(twoSubnodes, "ZVTESTP"), both(numberedFrom(all, 1), numberedFrom(all, 5)))
        << "a new request starts at 1";

    // A row the framework's filter rejects still used its number.
    RequestDetail notBeta;
    notBeta.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_NE, "beta");
    std::vector<std::string> expected = numberedFrom(kept, 1);
    expected.erase(std::remove(expected.begin(), expected.end(),
                               "beta:" + std::to_string(std::find(kept.begin(), kept.end(), "beta") - kept.begin() + 1)),
                   expected.end());
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(numbered<zev_zvtesto_data_t>(notBeta, "ZVTESTO"), expected);

    // A sorted replay is numbered in its order.
    RequestDetail sorted;
    sorted.AddSubnode(subnode(0)).AddParma("TOP;COLUMN;size;ROWS;2");
    EXPECT_EQ(numbered<zev_zvtesto_data_t>(sorted, "ZVTESTO"), (std::vector<std::string>{"beta:1", "gamma:2"}));
}

TEST_F(Options, MinusOneShowsAsZeroOnlyWhereDeclaredAndStillSorts) {
    build();
    // A resource filed once: no counter change, no size.
    servers[0]->saveSample(new TableSample(9, "fresh", clockNow), ZEVResourceAnchor::NormalSample, 2);
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddParma("TOP;COLUMN;calls;ORDER;ASC");
    auto request = FrameworkTest::Open("ZVTESTO", detail);
    ASSERT_TRUE(request && request->TakeSample());
    std::vector<std::string> rows;
    for (const auto& row : rowsOf<zev_zvtesto_data_t>(*request))
        rows.push_back(nameOf(row) + " " + std::to_string(row.calls) + " " + std::to_string(row.rte_calls > 0 ? 1 : row.rte_calls) +
                       " " + std::to_string(row.size));
    // Sorted by the sample's -1 (lowest), shown as 0; size keeps its -1.
    EXPECT_EQ(rows, (std::vector<std::string>{"fresh 0 0 -1", "beta 50 1 950", "alpha 300 1 400", "gamma 800 1 810"}));

    RequestDetail plain;
    plain.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "fresh");
    auto undeclared = FrameworkTest::Open("ZVTESTA", plain);
    ASSERT_TRUE(undeclared && undeclared->TakeSample());
    ASSERT_EQ(undeclared->RowCount(), 1);
    EXPECT_EQ(rowsOf<zev_zvtesta_data_t>(*undeclared)[0].calls, -1);
}

TEST_F(Options, AnAbsentIntegerFilterReadsAsTheTableDeclares) {
    build();
    struct Case {
        const char* table;
        bool given;
        long long expected;
        const long long* lastRead;
    } cases[] = {
        {"ZVTESTO", false, 0, &zvtestoLastLimit},
        {"ZVTESTP", false, -1, &zvtestpLastLimit},
        {"ZVTESTO", true, 7, &zvtestoLastLimit},
        {"ZVTESTP", true, 7, &zvtestpLastLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.given ? " LIM=7" : " no LIM"));
        RequestDetail detail;
        detail.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "alpha");
        if (c.given) detail.AddIntegerPredicate("LIM", INTF_EQ, 7);
        auto request = FrameworkTest::Open(c.table, detail);
        ASSERT_TRUE(request && request->TakeSample());
        EXPECT_EQ(*c.lastRead, c.expected);
        if (!c.given) {  // the pre-filled column keeps the value too
            ASSERT_EQ(request->RowCount(), 1);
            int lim;
            std::memcpy(&lim, request->Rows()[0].data() + (std::string(c.table) == "ZVTESTO" ? 708 : 704), sizeof lim);
            EXPECT_EQ(lim, c.expected);
        }
    }
}

TEST_F(Options, TheRowKeepsWhatTracesMaskAndTracesUseTheDeclaredNames) {
    build();
    const long long loaded = 1765000000000LL;
    TableSample* vault = new TableSample(9, "vault", clockNow);
    vault->saveStringData(7, "hunter2");
    vault->saveNumericData(17, loaded);
    servers[0]->saveSample(vault, ZEVResourceAnchor::NormalSample, 2);
    servers[0]->saveSample(new TableSample(9, "never", clockNow), ZEVResourceAnchor::NormalSample, 2);

    // A filter on the sensitive column is traced masked too.
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "vault").AddTextPredicate("SECRET", INTF_EQ, "hunter2");
    auto request = FrameworkTest::Open("ZVTESTO", detail);
    ASSERT_TRUE(request);
    TAV6_SetFlags("ZEVTTEST", 0x08 | 0x04);
    TAV6_Capture capture;
    ASSERT_TRUE(request->TakeSample());
    TAV6_Configure(nullptr);
    ASSERT_EQ(request->RowCount(), 1);
    const std::string row = request->Rows()[0];
    const zev_zvtesto_data_t record = rowsOf<zev_zvtesto_data_t>(*request)[0];

    EXPECT_EQ(std::string(record.secret, sizeof record.secret), "hunter2     ");
    EXPECT_EQ(std::string(record.zname, sizeof record.zname), std::string("vault\0\0\0\0\0", 10));
    EXPECT_EQ(std::string(record.pad_1, sizeof record.pad_1), std::string(2, '\0'));
    EXPECT_EQ(std::string(record.pad_2, sizeof record.pad_2), std::string(2, '\0'));
    EXPECT_EQ(record.iltype, 9);
    EXPECT_EQ(record.dummy_6, -1);
    char stamp[17] = {0};
    ZEVTime time;
    time.convertFromJavaTime(loaded);
    time.getVUTime(stamp, sizeof stamp);
    EXPECT_EQ(std::string(record.stamp, sizeof record.stamp), std::string(stamp, 16));

    // The component trace: the declared entry name, the row with its secret masked.
    EXPECT_EQ(traceEntries(*agent), std::vector<std::string>{"ZVOPTS|RES_NAME:5|SECRET:7|Add data value:780"});
    EXPECT_EQ(traceArguments(*agent, "RES_NAME"), std::vector<std::string>{"vault"});
    EXPECT_EQ(traceArguments(*agent, "SECRET"), std::vector<std::string>{"*******"});
    std::vector<std::string> copies = traceArguments(*agent, "Add data value");
    ASSERT_EQ(copies.size(), 1u);
    std::string expectedCopy = row;
    expectedCopy.replace(offsetof(zev_zvtesto_data_t, secret), 12, std::string(12, '*'));
    EXPECT_EQ(copies[0], expectedCopy);

    // The trace: the declared names; the dump shows the masked copy.
    EXPECT_EQ(capture.count("ZVOPTSIN Table entered"), 1u);
    EXPECT_EQ(capture.count("ZVTESTO Table entered"), 0u);
    EXPECT_EQ(capture.count("Next zvoptsrow record emitted follows: "), 1u);
    EXPECT_EQ(capture.count("Contents of SECRET column follows"), 1u);
    std::string dump;
    for (const TAV6_CapturedLine& line : capture.lines()) dump += line.text + "\n";
    std::transform(dump.begin(), dump.end(), dump.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(dump.find("hunter2"), std::string::npos);
    EXPECT_EQ(dump.find("68756e74"), std::string::npos);
    EXPECT_NE(dump.find("2a2a2a2a"), std::string::npos);

    // A Java time of -1 gives blanks.
    RequestDetail never;
    never.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "never");
    auto blank = FrameworkTest::Open("ZVTESTO", never);
    ASSERT_TRUE(blank && blank->TakeSample());
    ASSERT_EQ(blank->RowCount(), 1);
    EXPECT_EQ(std::string(rowsOf<zev_zvtesto_data_t>(*blank)[0].stamp, 16), std::string(16, ' '));
}

TEST_F(Options, TheSampleTestHistoryFilterAndSampleHookAreReached) {
    build();
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        int hooked, tested;
        std::function<void(const std::vector<zev_zvtesto_data_t>&)> check;
    } cases[] = {
        {"a direct pass: the test drops delta", [&](RequestDetail& d) { d.AddSubnode(subnode(0)); }, 4, 4,
         [](const std::vector<zev_zvtesto_data_t>& rows) {
             EXPECT_EQ(rows.size(), 3u);
             for (const auto& row : rows) EXPECT_NE(nameOf(row), "delta");
         }},
        {"a sorted pass: hooked and tested once, before sorting",
         [&](RequestDetail& d) { d.AddSubnode(subnode(0)).AddParma("TOP;COLUMN;size;ORDER;ASC"); }, 4, 4,
         [](const std::vector<zev_zvtesto_data_t>& rows) {
             std::vector<std::string> names;
             for (const auto& row : rows) names.push_back(nameOf(row));
             EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma", "beta"}));
         }},
        {"a history request without PARMA: the history filter sorts ascending by size",
         [&](RequestDetail& d) { d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnode(0)); }, 4, 4,
         [](const std::vector<zev_zvtesto_data_t>& rows) {
             std::vector<std::string> sizes;
             for (const auto& row : rows) sizes.push_back(nameOf(row) + " " + std::to_string(row.size));
             EXPECT_EQ(sizes, (std::vector<std::string>{"alpha 400", "gamma 810", "beta 950"}));
         }},
        {"a history request with PARMA: its own filter",
         [&](RequestDetail& d) {
             d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnode(0)).AddParma("TOP;COLUMN;size;ROWS;2");
         },
         4, 4,
         [](const std::vector<zev_zvtesto_data_t>& rows) {
             std::vector<std::string> sizes;
             for (const auto& row : rows) sizes.push_back(nameOf(row) + " " + std::to_string(row.size));
             EXPECT_EQ(sizes, (std::vector<std::string>{"beta 950", "gamma 810"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail;
        c.ask(detail);
        auto request = FrameworkTest::Open("ZVTESTO", detail);
        ASSERT_TRUE(request && request->TakeSample());
        auto* table = static_cast<zev_zvtesto_agent*>(request->get());
        EXPECT_EQ(table->hooked, c.hooked);
        EXPECT_EQ(table->tested, c.tested);
        c.check(rowsOf<zev_zvtesto_data_t>(*request));
    }
}

// A nested query reads the row's own server, never its history; a row without a server
// answers 7.
int nestedSeen = 0;

TEST_F(Options, ANestedQueryReadsTheRowsServer) {
    build();
    struct Count {
        static unsigned callback(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) {
            ++nestedSeen;
            return 0;
        }
    };
    const ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(8), "");
    for (const Server* server : {static_cast<const Server*>(servers[0]), static_cast<const Server*>(nullptr)}) {
        SCOPED_TRACE(server ? server->getResourceName() : "no server");
        nestedSeen = 0;
        road(0).calls.clear();
        ZEVTableRowContext context{nullptr, nullptr, nullptr, nullptr, server, nullptr};
        EXPECT_EQ(context.nestedQuery(&Count::callback, query), server ? 0u : 7u);
        EXPECT_EQ(nestedSeen, server ? 4 : 0);
        if (server) {
            EXPECT_EQ(road(0).calls, (std::vector<GetSamplesCall>{{8, "", 0, 1}}));
        }
    }
}

struct NameCase {
    const char* first;
    const char* second;
    int width;
    const char* expected;
};

TEST(WorkloadName, JoinsTwoNamesWithinTheWidth) {
    NameCase cases[] = {
        {"accounting", "reporting", 12, "...ing,re..."},
        {"abc", "reporting", 10, "abc,rep..."},
        {"reporting", "abc", 10, "...ing,abc"},
        {"accounting", "reporting", 20, "accounting,reporting"},
        {"accounting", "reporting", 32, "accounting,reporting"},
        {"accounting", "", 11, "accounting,"},
        {"accounting", "", 8, "...ting,"},
        {"", "", 5, ","},
        {"accounting", "reporting", 5, "ng,re"},
        {"accounting", "reporting", 2, "g,"},
        {"accounting", "reporting", 1, ","},
        {"accounting", "reporting", 0, ""},
        {"accounting", "reporting", -3, ""},
        {nullptr, "reporting", 10, ",reporting"},
        {nullptr, "reporting", 9, ",repor..."},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(std::string(ZEVTableSampling::createWorkloadName(c.first, c.second, c.width).data()),
                  c.expected)
            << (c.first ? c.first : "(null)") << "," << c.second << " in " << c.width;
}

// A Java time's stamp shows the whole second its instant lies in, rounded down also before
// 1970; -1 and an instant whose local year no stamp holds (before 1901, after 2099) are blank.
TEST(JavaTimeStamp, ShowsTheWholeSecondOfTheInstantOrBlanks) {
    const char* zone = std::getenv("TZ");
    const std::string previous = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const ZEVTableColumn column{"stamp", 0, 16, COLUMNINFO_TYPE_CHAR, zevcol::javaTimeStamp(17)};
    const std::string blank(16, ' ');
    const std::pair<long long, std::string> cases[] = {
        {-1, blank},
        {0, "1700101000000000"},
        {999, "1700101000000000"},
        {-999, "1691231235959000"},
        {-1000, "1691231235959000"},
        {-1001, "1691231235958000"},
        {-2177452799000LL, "1010101000001000"},
        {-2177452800000LL, blank},
        {4102444799000LL, "0991231235959000"},
        {4102444800000LL, blank},
        {std::numeric_limits<long long>::min(), blank},
        {std::numeric_limits<long long>::max(), blank},
    };
    for (const auto& [milliseconds, stamp] : cases) {
        SCOPED_TRACE(milliseconds);
        std::string row(17, '#');
        column.putJavaTimeStamp(&row[0], milliseconds);
        EXPECT_EQ(row, stamp + "#");
    }
    if (zone)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
