// The workload tables of the agent against the simulated cell whose server1 runs the
// data-collector stand-in: after a CollectWorkload command each table shows server1's
// workloads, delays, slow requests, data source, queue and gateway
// (sim/java/com/telvor/zev/collector/ShopActivity.java), also narrowed by WHERE and sorted
// by a PARMA TOP; intervals later the history sums what the intervals counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

// server1's subnode: its alias, the agent id and the version-5 servers' suffix (sim/zev.xml).
const char* const Shop = "shop:demo:ZEV5";

using Rows = std::vector<std::map<std::string, std::string>>;

Rows server1Rows(const SimAgentProcess& agent, const std::vector<std::string>& query) {
    return agent.query(query).where("server_nam", "server1");
}

// A table, a column of its rows and a value that the stand-in reports for server1.
struct WorkloadTable {
    const char* table;
    const char* column;
    const char* value;
};

const WorkloadTable WorkloadTables[] = {
    {"ZEVWLDS2", "work_nm2", "/shop/checkout"},
    {"ZEVWLEX2", "c9", "java.sql.SQLTransientException"},
    {"ZEVWKLDD", "delay_type", "14"},
    {"ZEVDATAS", "name", "jdbc/ShopDB"},
    {"ZEVMQSAC", "full_name", "SHOPQM/SHOP.ORDERS"},
    {"ZEVTGSUM", "cics_servr", "CICSPRD1"},
};

bool shows(const SimAgentProcess& agent, const WorkloadTable& t) {
    for (auto& row : server1Rows(agent, {t.table}))
        if (row[t.column] == t.value) return true;
    return false;
}

// server1's row of the workload, empty when there is none.
std::map<std::string, std::string> workloadRow(const SimAgentProcess& agent, const std::vector<std::string>& query,
                                               const std::string& workload) {
    for (auto& row : server1Rows(agent, query))
        if (row["work_nm2"] == workload) return row;
    return {};
}

TEST(EndToEndWorkloadTables, EachTableShowsServer1sWorkloadsNarrowedSortedAndSummed) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] {
        auto rows = server1Rows(agent, {"ZEVAPPSRV"});
        return !rows.empty() && rows.front()["prof_aval"] == "1";
    })) << agent.ctl({"QUERY", "ZEVAPPSRV"}).text() << agent.output();
    EXPECT_EQ(agent.action(Shop, "admin", "CollectWorkload ClassType=Servlet ClassNames=(com.telvor.shop.*)"),
              "RESULT 0 OK")
        << agent.output();

    for (const WorkloadTable& t : WorkloadTables)
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return shows(agent, t); }))
            << t.table << ":\n" << agent.ctl({"QUERY", t.table}).text();

    // WHERE narrows: the SQL query delays only, the checkout workload only.
    const Rows queries = server1Rows(agent, {"ZEVWKLDD", "WHERE", "DELAY_TYPE", "EQ", "14"});
    EXPECT_FALSE(queries.empty());
    for (auto row : queries) EXPECT_EQ(row["delay_type"], "14");
    const Rows checkout = server1Rows(agent, {"ZEVWLDS2", "WHERE", "WORK_NM2", "EQ", "/shop/checkout"});
    ASSERT_EQ(checkout.size(), 1u) << agent.ctl({"QUERY", "ZEVWLDS2"}).text();

    // A PARMA TOP query of server1's subnode: the one workload with the most requests of the
    // interval that a plain query shows (asked again when an interval ended in between).
    const std::vector<std::string> topQuery = {"ZEVWLDS2", "SUBNODE=" + std::string(Shop), "WHERE", "PARMA", "EQ",
                                               "TOP;COLUMN;c7;ROWS;1"};
    Rows top;
    std::string most;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        const Rows all = server1Rows(agent, {"ZEVWLDS2"});
        top = server1Rows(agent, topQuery);
        if (all.empty() || top.size() != 1 || all.front().at("c2") != top[0].at("c2")) return false;
        long highest = -1;
        for (auto row : all) highest = std::max(highest, std::stol(row["c7"]));
        most = std::to_string(highest);
        return true;
    })) << agent.ctl({"QUERY", "ZEVWLDS2"}).text();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].at("c7"), most);

    // Two intervals later the history of the checkout workload sums its intervals and counts.
    const auto first = workloadRow(agent, {"ZEVWLDS2"}, "/shop/checkout");
    ASSERT_FALSE(first.empty());
    std::string stamp = first.at("c2");
    for (int later = 0; later < 2; ++later) {
        EXPECT_TRUE(SimAgentProcess::waitFor([&] {
            auto row = workloadRow(agent, {"ZEVWLDS2"}, "/shop/checkout");
            if (row.empty() || row["c2"] == stamp) return false;
            stamp = row["c2"];
            return true;
        })) << agent.ctl({"QUERY", "ZEVWLDS2"}).text();
    }
    const auto current = workloadRow(agent, {"ZEVWLDS2"}, "/shop/checkout");
    const auto history = workloadRow(agent, {"ZEVWLDS2", "HISTORY=YES", "WHERE", "ORIGINNODE", "EQ", Shop},
                                     "/shop/checkout");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(history.empty()) << agent.ctl({"QUERY", "ZEVWLDS2", "HISTORY=YES"}).text();
    EXPECT_GT(std::stol(history.at("c3")), std::stol(current.at("c3")));
    EXPECT_GT(std::stol(history.at("c7")), std::stol(current.at("c7")));
    EXPECT_NE(current.at("c8"), "-1");
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
