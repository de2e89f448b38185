// The PMI service tables of the agent against the simulated cell: each table shows the
// resources the cell reports for server1, rates once an interval has passed, summary rows
// the cell adds, and a SETIL command built from a thread-pool row changing that pool's
// level in the cell and in the row.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

const char* const Shop = "shop:demo:ZEV5";

// What the cell reports for server1 (sim/java/com/telvor/zev/sim/Cell.java): the column that
// names each resource, and the names; tables that show no name have one row per resource.
struct ServiceTable {
    const char* table;
    const char* nameColumn;  // null: the rows show no name
    std::set<std::string> names;
    std::size_t rows;
    const char* rate;  // a rate column, -1 on a first sample
};

const ServiceTable ServiceTables[] = {
    {"ZEVSERVS", "wappl_name", {"ShopWeb", "AdminWeb"}, 2, "rte_screat"},
    {"ZEVCACHE", nullptr, {}, 1, "rte_ttout"},
    {"ZEVCACHT", "cachet_nam", {"/ShopWeb/cart.jsp", "/ShopWeb/catalog.jsp"}, 2, "rte_memhit"},
    {"ZEVJ2C", "cfact_name", {"ShopQCF", "jms/OrderQueueCF"}, 2, "rte_alloc"},
    {"ZEVTHRDP", "thrdp_name", {"WebContainer", "ORB.thread.pool"}, 2, "rte_create"},
    {"ZEVWLMSR", nullptr, {}, 1, "rte_inreqs"},
    {"ZEVORBR", nullptr, {}, 1, "rte_reqs"},
    {"ZEVORBIN", "iceptr_nam", {"TxServerInterceptor", "SecurityServerInterceptor"}, 2, nullptr},
    {"ZEVWLMCL", nullptr, {}, 1, "rte_outreq"},
};

std::vector<std::map<std::string, std::string>> server1Rows(const SimAgentProcess& agent,
                                                            const std::vector<std::string>& query) {
    return agent.query(query).where("server_nam", "server1");
}

bool showsTheCellsResources(const SimAgentProcess& agent, const ServiceTable& t) {
    auto rows = server1Rows(agent, {t.table});
    if (rows.size() != t.rows) return false;
    if (!t.nameColumn) return true;
    std::set<std::string> names;
    for (auto& row : rows) names.insert(row[t.nameColumn]);
    return names == t.names;
}

// server1's row of the thread pool, empty when there is none.
std::map<std::string, std::string> poolRow(const SimAgentProcess& agent, const std::string& pool) {
    for (auto& row : server1Rows(agent, {"ZEVTHRDP"}))
        if (row["thrdp_name"] == pool) return row;
    return {};
}

TEST(EndToEndServiceTables, EachTableShowsTheCellsResourcesTheirRatesAndASetLevel) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());
    const auto interval = std::chrono::seconds(2 * SimAgentProcess::StatisticInterval + 30);
    // Discovery first, then every table within an interval of the first round.
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return !server1Rows(agent, {"ZEVTHRDP"}).empty(); }))
        << agent.ctl({"SUBNODES"}).text() << agent.output();
    for (const ServiceTable& t : ServiceTables)
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return showsTheCellsResources(agent, t); }, interval))
            << t.table << ":\n" << agent.ctl({"QUERY", t.table}).text();

    // Every row carries its table's iltype.
    const std::map<std::string, std::string> iltypes = {
        {"ZEVSERVS", "18"}, {"ZEVCACHE", "14"}, {"ZEVCACHT", "14"}, {"ZEVJ2C", "15"}, {"ZEVTHRDP", "11"},
        {"ZEVWLMSR", "17"}, {"ZEVORBR", "16"}, {"ZEVORBIN", "16"}, {"ZEVWLMCL", "17"}};
    for (const ServiceTable& t : ServiceTables)
        for (auto& row : server1Rows(agent, {t.table})) EXPECT_EQ(row["iltype"], iltypes.at(t.table)) << t.table;

    // An interval later the rates exist.
    for (const ServiceTable& t : ServiceTables) {
        if (!t.rate) continue;
        EXPECT_TRUE(SimAgentProcess::waitFor([&] {
            auto rows = server1Rows(agent, {t.table});
            return !rows.empty() && rows.front()[t.rate] != "-1";
        }, interval)) << t.table << ":\n" << agent.ctl({"QUERY", t.table}).text();
    }

    // SETIL with the iltype and pool name of a thread-pool row reaches the cell as that pool's
    // level, and the row shows the new level at the next interval.
    auto pool = poolRow(agent, "WebContainer");
    ASSERT_FALSE(pool.empty());
    const bool low = pool["thrdp_il"] != "1";
    const std::string command = std::string("SETIL ") + (low ? "LOW " : "MEDIUM ") + pool["iltype"] + " " +
                                pool["thrdp_name"];
    EXPECT_EQ(agent.action(Shop, "admin", command), "RESULT 0 OK") << command << agent.output();
    EXPECT_TRUE(anyLine(agent.journal(), std::string("setInstruLevel(\"server1\", [\"pmi\", \"threadPoolModule\", "
                                                     "\"WebContainer\"], ") + (low ? "1" : "3") + ")"))
        << command;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return poolRow(agent, "WebContainer")["thrdp_il"] == (low ? "1" : "3"); },
                                         interval))
        << agent.ctl({"QUERY", "ZEVTHRDP"}).text();
    expectCleanStop(agent);
}

TEST(EndToEndServiceTables, SummaryRowsTheCellAddsAnswerASummaryFilter) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return !server1Rows(agent, {"ZEVTHRDP"}).empty(); }))
        << agent.output();
    EXPECT_TRUE(server1Rows(agent, {"ZEVTHRDP", "WHERE", "SUMMARY", "EQ", "1"}).empty());
    agent.scenario("on takeSamples server1\n  type 73\n"
                   "  row\n    tpool_name=ThreadPools\n    thread_il=3\n    threadCreates=40\n"
                   "    activeThreads=8/1\n    poolSize=30/1\n    configuredMaxSize=100\n    summary=1\n  end\n"
                   "  row\n    tpool_name=WebContainer\n    thread_il=3\n    threadCreates=20\n"
                   "    activeThreads=4/1\n    poolSize=15/1\n    configuredMaxSize=50\n    summary=0\n  end\n"
                   "end\n");
    std::vector<std::map<std::string, std::string>> summary;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        summary = server1Rows(agent, {"ZEVTHRDP", "WHERE", "SUMMARY", "EQ", "1"});
        return !summary.empty();
    })) << agent.ctl({"QUERY", "ZEVTHRDP"}).text();
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]["thrdp_name"], "ThreadPools");
    EXPECT_EQ(summary[0]["max_size"], "100");
    for (auto& row : server1Rows(agent, {"ZEVTHRDP", "WHERE", "SUMMARY", "EQ", "0"}))
        EXPECT_NE(row["thrdp_name"], "ThreadPools");
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
