// Tables with a row source of their own, through the framework's test API: a pass over plain
// items, two retrievals into one sorted tree over real servers of a real agent, and a
// pushed table with its source; golden rows of each.
#include "RowBytes.h"
#include "AppServerTestKit.h"
#include "TestPassTables.h"

#include "platform/framework/AXO.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "tests/support/ConsoleAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

std::string int32(std::int32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}
std::int32_t intAt(const std::string& row, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, row.data() + offset, 4);
    return value;
}

class PassTables : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        FrameworkTest::Reset();
        plainItems() = {{"alpha", 10}, {"beta", 20}, {"gamma", 30}, {"delta", 40}};
        registerTables();
    }
    void TearDown() override {
        releaseTables();
        AppServerAgent::TearDown();
    }
    // A fresh framework with the three tables (also after an agent started).
    static void registerTables() {
        releaseTables();
        ASSERT_EQ(zev_zvplain_init(), 0u);
        ASSERT_EQ(zev_zvtwice_init(), 0u);
        ASSERT_EQ(zev_zvpushd_init(), 0u);
        ASSERT_EQ(zev_zvcols_init(), 0u);
    }
    static void releaseTables() {
        FrameworkTest::Reset();
        delete zev_zvplain_static_manager.exchange(nullptr);
        delete zev_zvtwice_static_manager.exchange(nullptr);
        delete zev_zvpushd_static_manager.exchange(nullptr);
        delete zev_zvcols_static_manager.exchange(nullptr);
    }
};

// ---- a pass over plain items --------------------------------------------------------------

// "<label>=<value>" of every ZVPLAIN row, in the order inserted.
std::vector<std::string> plainAnswer(FrameworkTest::Request& request) {
    std::vector<std::string> rows;
    for (const std::string& row : request.Rows())
        rows.push_back(trimmed(row.substr(152, 24)) + "=" + std::to_string(intAt(row, 176)));
    return rows;
}

struct PlainCase {
    const char* name;
    std::function<void(RequestDetail&)> ask;
    std::vector<std::string> rows;
    int stoppedAt;  // items walked when add refused more; -1 when the pass walked them all
};

TEST_F(PassTables, APlainPassWalksItsItemsOnceAndTakesTheRowLimitAndOrder) {
    const std::vector<PlainCase> cases = {
        {"no PARMA: every item, forward", [](RequestDetail&) {},
         {":alpha=10", ":beta=20", ":gamma=30", ":delta=40"}, -1},
        {"subnodes do not make passes", [](RequestDetail& d) { d.AddSubnode("a").AddSubnode("b"); },
         {":alpha=10", ":beta=20", ":gamma=30", ":delta=40"}, -1},
        {"ROWS 2, ascending", [](RequestDetail& d) { d.AddParma("TOP;ROWS;2;ORDER;ASC"); },
         {":alpha=10", ":beta=20"}, 2},
        {"ROWS 3, descending", [](RequestDetail& d) { d.AddParma("TOP;ROWS;3"); },
         {":delta=40", ":gamma=30", ":beta=20"}, 3},
        {"a sort column is no column here: no sorting, the limit holds",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;value;ROWS;1;ORDER;ASC"); }, {":alpha=10"}, 1},
        {"the pre-filled tag reaches the row builder",
         [](RequestDetail& d) { d.AddTextPredicate("TAG", INTF_EQ, "t1"); },
         {"t1:alpha=10", "t1:beta=20", "t1:gamma=30", "t1:delta=40"}, -1},
        {"a row the filter rejects is not in the answer; the limit counts rows handed on",
         [](RequestDetail& d) {
             d.AddIntegerPredicate("VALUE", INTF_NE, 20).AddParma("TOP;ROWS;3;ORDER;ASC");
         },
         {":alpha=10", ":gamma=30"}, 3},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail;
        c.ask(detail);
        auto request = FrameworkTest::Open("ZVPLAIN", detail);
        ASSERT_TRUE(request && request->TakeSample());
        EXPECT_EQ(plainAnswer(*request), c.rows);
        auto& agent = *static_cast<zev_zvplain_agent*>(request->get());
        EXPECT_EQ(agent.passes, 1);
        EXPECT_EQ(agent.stoppedAt, c.stoppedAt);
    }
}

TEST_F(PassTables, APlainRowKeepsThePreFillAndIsGolden) {
    RequestDetail detail;
    detail.AddTextPredicate("ORIGINNODE", INTF_EQ, "node1").AddTextPredicate("TAG", INTF_EQ, "t1");
    detail.AddTextPredicate("NAME", INTF_EQ, "beta");
    auto request = FrameworkTest::Open("ZVPLAIN", detail);
    ASSERT_TRUE(request && request->TakeSample());
    ASSERT_EQ(request->RowCount(), 1);
    const std::string golden = padded("node1", 128) + padded("t1", 8) + padded("beta", 16) +
                               padded("t1:beta", 24) + int32(20);
    EXPECT_EQ(request->Row(0), golden);
}

// ---- two retrievals into one sorted tree -------------------------------------------------

struct Sized {
    int type;
    const char* name;
    long long size;
};
// Type 9 resources below 500 make no row (the first retrieval's test); type 8 all do.
const Sized Resources[] = {
    {9, "alpha", 400}, {9, "beta", 950}, {9, "gamma", 810}, {9, "delta", 700},
    {8, "e1", 600},    {8, "e2", 300},   {8, "e3", 900},
};

class TwoRetrievals : public PassTables {
protected:
    void build() {
        startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"/>\n"
                   "<MonitorAppServer Name=\"server2\" CollectHistorical=\"ALL\"/>\n");
        registerTables();
        for (const char* name : {"server1", "server2"}) {
            auto server = makeServer(name, Server::Running);
            servers.push_back(server.get());
            agent->defineNewAppServer(server.release());
        }
        for (Server* server : servers)
            for (const Sized& r : Resources) {
                TableSample* now = new TableSample(r.type, r.name, clockNow);
                now->saveNumericData(62, r.size);
                now->saveNumericData(17, r.size / 10);
                server->saveSample(now, ZEVResourceAnchor::NormalSample, 1);
            }
    }
    std::string subnode(int i) const { return servers[i]->getSubnodeName(); }

    // "server/resource" of every row, in the order inserted.
    static std::vector<std::string> answer(FrameworkTest::Request& request) {
        std::vector<std::string> rows;
        for (const std::string& row : request.Rows())
            rows.push_back(trimmed(row.substr(128, 32)) + "/" + trimmed(row.substr(160, 16)));
        return rows;
    }
    static std::vector<std::string> sortedCopy(std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::vector<Server*> servers;
};

TEST_F(TwoRetrievals, BothRetrievalsOfAPassFillOneSortedTreeAndTheLimitCountsBoth) {
    build();
    const std::string s1 = "server1/", s2 = "server2/";
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"by size, descending, 4 rows: both kinds interleaved",
         [&](RequestDetail& d) { d.AddSubnode(subnode(0)).AddParma("TOP;COLUMN;size;ROWS;4"); },
         {s1 + "beta", s1 + "e3", s1 + "gamma", s1 + "delta"}},
        {"ascending, 3 rows", [&](RequestDetail& d) {
             d.AddSubnode(subnode(0)).AddParma("TOP;COLUMN;SIZE;ROWS;3;ORDER;ASC");
         },
         {s1 + "e2", s1 + "e1", s1 + "delta"}},
        {"two subnodes: the sort and the limit apply per pass",
         [&](RequestDetail& d) {
             d.AddSubnode(subnode(1)).AddSubnode(subnode(0)).AddParma("TOP;COLUMN;calls;ROWS;2");
         },
         {s2 + "beta", s2 + "e3", s1 + "beta", s1 + "e3"}},
        {"the first retrieval's filter value narrows its anchor only",
         [&](RequestDetail& d) {
             d.AddSubnode(subnode(0)).AddTextPredicate("RES_NAME", INTF_EQ, "gamma").AddParma(
                 "TOP;COLUMN;size");
         },
         {s1 + "gamma"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail;
        c.ask(detail);
        auto request = FrameworkTest::Open("ZVTWICE", detail);
        ASSERT_TRUE(request && request->TakeSample());
        EXPECT_EQ(answer(*request), c.rows);
    }
}

TEST_F(TwoRetrievals, WithoutASortColumnRowsComeRetrievalByRetrieval) {
    build();
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddParma("TOP;ROWS;2");
    auto request = FrameworkTest::Open("ZVTWICE", detail);
    ASSERT_TRUE(request && request->TakeSample());
    std::vector<std::string> rows = answer(*request);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(sortedCopy({rows.begin(), rows.begin() + 3}),
              (std::vector<std::string>{"server1/beta", "server1/delta", "server1/gamma"}));
    EXPECT_EQ(sortedCopy({rows.begin() + 3, rows.end()}),
              (std::vector<std::string>{"server1/e1", "server1/e2", "server1/e3"}));
}

TEST_F(TwoRetrievals, AFailedRetrievalEndsItsPassAndTheNextSubnodeIsServed) {
    build();
    RequestDetail detail;
    detail.AddSubnode("nosuch:host1:ZEVB").AddSubnode(subnode(1)).AddParma("TOP;COLUMN;size;ROWS;1");
    auto request = FrameworkTest::Open("ZVTWICE", detail);
    ASSERT_TRUE(request && request->TakeSample());
    EXPECT_EQ(answer(*request), (std::vector<std::string>{"server2/beta"}));
    auto& agent = *static_cast<zev_zvtwice_agent*>(request->get());
    EXPECT_EQ(agent.retrievals,
              (std::vector<std::string>{"nosuch:host1:ZEVB:7", subnode(1) + ":0"}));
}

// A pass without a row builder fills its rows from the columns' sources, a computed one
// reaching the request object; a sorted replay builds them in its order.
TEST_F(TwoRetrievals, APassWithoutARowBuilderFillsItsRowsFromTheColumns) {
    build();
    // "<server>/<resource>/<size>/<eighth>" of every row, in the order inserted.
    const auto rowsOf = [&](const char* parma) {
        RequestDetail detail;
        detail.AddSubnode(subnode(0));
        if (*parma) detail.AddParma(parma);
        auto request = FrameworkTest::Open("ZVCOLS", detail);
        EXPECT_TRUE(request && request->TakeSample());
        std::vector<std::string> rows;
        for (const std::string& row : request ? request->Rows() : std::vector<std::string>()) {
            EXPECT_EQ(row.substr(0, 128), padded(subnode(0), 128));
            rows.push_back(trimmed(row.substr(128, 32)) + "/" + trimmed(row.substr(160, 16)) + "/" +
                           std::to_string(intAt(row, 176)) + "/" + std::to_string(intAt(row, 180)));
        }
        return rows;
    };
    // Unsorted: the type-9 rows first, then the type-8 ones numbered 1, 2, 3 as built.
    std::vector<std::string> rows = rowsOf("");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(sortedCopy({rows.begin(), rows.begin() + 4}),
              (std::vector<std::string>{"server1/alpha/400/0", "server1/beta/950/0", "server1/delta/700/0",
                                        "server1/gamma/810/0"}));
    std::vector<std::string> eighths;
    for (std::size_t i = 4; i < 7; ++i) eighths.push_back(rows[i].substr(rows[i].rfind('/') + 1));
    EXPECT_EQ(eighths, (std::vector<std::string>{"1", "2", "3"}));
    // Sorted by size, 3 rows: both kinds, numbered in the replay's order.
    EXPECT_EQ(rowsOf("TOP;COLUMN;size;ROWS;3"),
              (std::vector<std::string>{"server1/beta/950/0", "server1/e3/900/1", "server1/gamma/810/0"}));
}

TEST_F(TwoRetrievals, AHistoryRequestMakesOnePassForItsOriginNode) {
    build();
    struct Case {
        const char* name;
        bool named;
        std::vector<std::string> servers;  // whose rows, in the order of the pass's retrievals
        const char* retrieval;
    };
    const std::vector<Case> cases = {
        {"without ORIGINNODE: one pass over every server", false, {"server1", "server2"}, ":0"},
        {"with ORIGINNODE: that server", true, {"server2"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail;
        detail.SetHistory(true).AddSubnode(subnode(0));
        if (c.named) detail.AddTextPredicate("ORIGINNODE", INTF_EQ, subnode(1));
        auto request = FrameworkTest::Open("ZVTWICE", detail);
        ASSERT_TRUE(request && request->TakeSample());
        auto& agent = *static_cast<zev_zvtwice_agent*>(request->get());
        EXPECT_EQ(agent.retrievals,
                  (std::vector<std::string>{c.retrieval ? std::string(c.retrieval) : subnode(1) + ":0"}));
        // The first retrieval's rows (type 9, three per server), then the second's (type 8).
        std::vector<std::string> expected;
        for (int kind : {9, 8})
            for (const std::string& server : c.servers)
                for (const Sized& r : Resources)
                    if (r.type == kind && (kind == 8 || r.size >= 500)) expected.push_back(server + "/" + r.name);
        std::vector<std::string> rows = answer(*request);
        ASSERT_EQ(rows.size(), expected.size());
        const std::size_t firstPart = 3 * c.servers.size();
        EXPECT_EQ(sortedCopy({rows.begin(), rows.begin() + firstPart}),
                  sortedCopy({expected.begin(), expected.begin() + firstPart}));
        EXPECT_EQ(sortedCopy({rows.begin() + firstPart, rows.end()}),
                  sortedCopy({expected.begin() + firstPart, expected.end()}));
    }
}

TEST_F(TwoRetrievals, RowsOfBothKindsAreGolden) {
    build();
    RequestDetail detail;
    detail.AddSubnode(subnode(0)).AddParma("TOP;COLUMN;size;ROWS;2");
    auto request = FrameworkTest::Open("ZVTWICE", detail);
    ASSERT_TRUE(request && request->TakeSample());
    ASSERT_EQ(request->RowCount(), 2);
    const std::string node = padded(subnode(0), 128);
    EXPECT_EQ(request->Row(0), node + padded("server1", 32) + padded("beta", 16) + int32(9) +
                                   int32(950) + int32(95));
    EXPECT_EQ(request->Row(1), node + padded("server1", 32) + padded("e3", 16) + int32(8) +
                                   int32(900) + int32(90));
}

// ---- a pushed table -------------------------------------------------------------------------

// The golden row of an event without a server: msg zero-filled, the padding zero.
std::string eventRow(const std::string& subnode, int seq, const std::string& text) {
    return padded(subnode, 32) + padded(text, 30, '\0') + std::string(2, '\0') + int32(seq) +
           padded("", 12);
}

std::vector<std::string> pushedRows(FrameworkTest::Request& request) {
    std::vector<std::string> rows;
    for (const auto& batch : request.Dispatched()) rows.insert(rows.end(), batch.begin(), batch.end());
    return rows;
}

TEST_F(PassTables, APushReachesEveryOpenRequestAndAnswersZeroOr45) {
    TestEventSource s1("s1", 100);

    // No request open: 0, and nothing is sent; the event stays retained.
    EXPECT_EQ(s1.file(1, "first"), 0u);
    RequestDetail onS1;
    onS1.AddSubnode("s1");
    auto first = FrameworkTest::Open("ZVPUSHD", onS1);
    auto second = FrameworkTest::Open("ZVPUSHD", onS1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(pushedRows(*first).empty());

    // The first request fails to take the row: 45, and the second still has it.
    first->FailDispatches(1);
    EXPECT_EQ(s1.file(2, "second"), 45u);
    EXPECT_TRUE(pushedRows(*first).empty());
    EXPECT_EQ(pushedRows(*second), (std::vector<std::string>{eventRow("s1", 2, "second")}));

    // Both take the next one.
    EXPECT_EQ(s1.file(3, "a text longer than thirty characters"), 0u);
    EXPECT_EQ(pushedRows(*first), (std::vector<std::string>{eventRow("s1", 3, "a text longer than thirty characters")}));
    EXPECT_EQ(pushedRows(*second).size(), 2u);
}

TEST_F(PassTables, APushBeforeTheTableIsRegisteredAnswersZero) {
    delete zev_zvpushd_static_manager.exchange(nullptr);
    FrameworkTest::Reset();
    TestEvent event{"s1", 1, "early"};
    EXPECT_EQ(zev_zvpushd_agent::emitEvent(&event, nullptr), 0u);
    ASSERT_EQ(zev_zvpushd_init(), 0u);
    EXPECT_EQ(zev_zvpushd_agent::emitEvent(&event, nullptr), 0u);
}

TEST_F(PassTables, APushedRowIsThePulledRowByteForByte) {
    TestEventSource s1("s1", 100);
    RequestDetail onS1;
    onS1.AddSubnode("s1");
    auto open = FrameworkTest::Open("ZVPUSHD", onS1);
    ASSERT_TRUE(open);
    // With a server, so that every column is written.
    auto server = makeServer("server9", Server::Running);
    for (int seq : {7, 8}) {
        TestEvent event{"s1", seq, "exactly thirty characters long"};
        ASSERT_EQ(zev_zvpushd_agent::emitEvent(&event, server.get()), 0u);
    }
    ASSERT_EQ(s1.file(9, "short"), 0u);
    std::vector<std::string> pushed = pushedRows(*open);
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[2], eventRow("s1", 9, "short"));
    EXPECT_EQ(pushed[0].substr(68), padded("server9", 12));

    // A later request pulls the retained event: the same bytes as its push, also after the
    // request's ORIGINNODE value was pre-filled into the work row.
    RequestDetail pull;
    pull.AddSubnode("s1").AddTextPredicate("ORIGINNODE", INTF_EQ, "s1");
    auto later = FrameworkTest::Open("ZVPUSHD", pull);
    ASSERT_TRUE(later && later->TakeSample());
    ASSERT_EQ(later->RowCount(), 1);
    EXPECT_EQ(later->Row(0), pushed[2]);
}

TEST_F(PassTables, ARequestGetsEachEventPushedDuringItsTakeSampleOnce) {
    TestEventSource a("a", 100), b("b", 100);
    ASSERT_EQ(a.file(1, "before open"), 0u);
    RequestDetail both;
    both.AddSubnode("a").AddSubnode("b");
    auto request = FrameworkTest::Open("ZVPUSHD", both);
    ASSERT_TRUE(request);
    // Pushed after the request opened, before its TakeSample: retained at that moment, so
    // the answer holds it too (the history rule).
    ASSERT_EQ(b.file(2, "before take"), 0u);
    // Pushed while the TakeSample runs, before the pass reads each source: delivered once.
    a.beforeRead = [&] {
        ASSERT_EQ(b.file(3, "during, other source"), 0u);
        ASSERT_EQ(a.file(4, "during, own source"), 0u);
    };
    ASSERT_TRUE(request->TakeSample());
    a.beforeRead = nullptr;
    ASSERT_EQ(a.file(5, "after"), 0u);

    std::vector<int> pulled, pushed;
    for (const std::string& row : request->Rows()) pulled.push_back(intAt(row, 64));
    for (const std::string& row : pushedRows(*request)) pushed.push_back(intAt(row, 64));
    EXPECT_EQ(pulled, (std::vector<int>{1, 2}));
    EXPECT_EQ(pushed, (std::vector<int>{2, 3, 4, 5}));

    // Once the TakeSample ended, a new one answers the retained history again.
    ASSERT_TRUE(request->TakeSample());
    pulled.clear();
    for (const std::string& row : request->Rows()) pulled.push_back(intAt(row, 64));
    EXPECT_EQ(pulled, (std::vector<int>{1, 2, 1, 4, 5, 2, 3}));
}

// A console QUERY answers what its pass reads: an event filed while it runs, before the pass
// reads its source (as ZEVPREV's pass files the collectors' waiting messages before it reads
// the product events), is among its rows, not left out for a push the QUERY never shows.
TEST_F(PassTables, AConsoleQueryShowsEveryEventItsPassReadAlsoOnesFiledMeanwhile) {
    AXO_Subnode_Register("a", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    TestEventSource a("a", 100);
    ASSERT_EQ(a.file(1, "before"), 0u);
    a.beforeRead = [&] { ASSERT_EQ(a.file(2, "during"), 0u); };
    const std::vector<std::string> lines = zevtest::consoleAnswer("QUERY ZVPUSHD SUBNODE=a");
    a.beforeRead = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("before"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("during"), std::string::npos) << lines[2];
    EXPECT_EQ(lines.back(), "OK 2 rows");
}

TEST_F(PassTables, EqualRowsOfDifferentEventsAreCountedNotMerged) {
    TestEventSource a("a", 100);
    ASSERT_EQ(a.file(6, "same"), 0u);
    RequestDetail onA;
    onA.AddSubnode("a");
    auto request = FrameworkTest::Open("ZVPUSHD", onA);
    ASSERT_TRUE(request);
    // An event with the same bytes pushed during the TakeSample cancels one pulled copy only.
    a.beforeRead = [&] { ASSERT_EQ(a.file(6, "same"), 0u); };
    ASSERT_TRUE(request->TakeSample());
    a.beforeRead = nullptr;
    EXPECT_EQ(request->RowCount(), 1);
    EXPECT_EQ(pushedRows(*request).size(), 1u);
}

TEST_F(PassTables, AnUnknownSubnodeGivesNoRowsAndTheNextIsServed) {
    TestEventSource b("b", 2);
    for (int seq = 1; seq <= 3; ++seq) ASSERT_EQ(b.file(seq, "x"), 0u);
    RequestDetail detail;
    detail.AddSubnode("nosuch").AddSubnode("b").SetHistory(true);
    auto request = FrameworkTest::Open("ZVPUSHD", detail);
    ASSERT_TRUE(request && request->TakeSample());
    std::vector<int> pulled;
    for (const std::string& row : request->Rows()) pulled.push_back(intAt(row, 64));
    // Every subnode is walked, history request or not; the source retains the last two.
    EXPECT_EQ(pulled, (std::vector<int>{2, 3}));
}

}  // namespace
