// The sampling path every table gets from its declaration, over real servers of a real
// agent with filed test samples, driven through the framework's test API; and the
// workload-name builder.
#include "AppServerTestKit.h"
#include "TestTables.h"

#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

std::string trimmed(const std::string& field) {
    std::size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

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
        FrameworkTest::Reset();
        delete zev_zvtesta_static_manager.exchange(nullptr);
        delete zev_zvtestc_static_manager.exchange(nullptr);
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        AppServerAgent::TearDown();
    }

    // An agent with two running servers that keep history, both tables registered and
    // every resource filed twice (and once as history).
    void build() {
        startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"/>\n"
                   "<MonitorAppServer Name=\"server2\" CollectHistorical=\"ALL\"/>\n");
        ASSERT_EQ(zev_zvtesta_init(), 0u);
        ASSERT_EQ(zev_zvtestc_init(), 0u);
        for (const char* name : {"server1", "server2"}) {
            auto server = makeServer(name, Server::Running);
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
        delete zev_zvtesta_static_manager.exchange(nullptr);
        delete zev_zvtestc_static_manager.exchange(nullptr);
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

}  // namespace
