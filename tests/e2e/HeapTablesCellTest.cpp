// The heap-analysis tables of the agent against the simulated cell whose server1 runs the
// data-collector stand-in: every table shows server1's rows, filters and PARMA narrow them,
// the object references' on-demand search carries the configured search time, and a high
// heap collection makes the heap growth table show the growing class's allocation sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

// server1's subnode (sim/zev.xml) and the stand-in's growing class (ShopActivity).
const char* const Shop = "shop:demo:ZEV5";
const char* const Order = "com.telvor.shop.Order";

std::vector<std::map<std::string, std::string>> server1Rows(const SimAgentProcess& agent,
                                                            const std::vector<std::string>& query) {
    return agent.query(query).where("server_nam", "server1");
}

bool collectorAvailable(const SimAgentProcess& agent) {
    auto rows = server1Rows(agent, {"ZEVAPPSRV"});
    return !rows.empty() && rows.front()["prof_aval"] == "1";
}

TEST(EndToEndHeapTables, TheSixTablesShowServer1sHeapAnalysis) {
    SimAgentProcess agent(SimAgentProcess::Attributes{{"MaxReferenceSearchTime", "10"}});
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); })) << agent.output();
    const auto limit = std::chrono::seconds(180);
    for (const char* table : {"ZEVHUSUM", "ZEVWHUSE", "ZEVHUDTL", "ZEVOBJRF", "ZEVWHUBM", "ZEVHUPML"})
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !server1Rows(agent, {table}).empty(); }, limit))
            << table << ":\n" << agent.ctl({"QUERY", table}).text();

    // An equality and an inequality on the class name; a PARMA that keeps the largest one.
    auto equal = server1Rows(agent, {"ZEVHUSUM", "WHERE", "CLAS_NAME", "EQ", Order});
    ASSERT_FALSE(equal.empty()) << agent.ctl({"QUERY", "ZEVHUSUM"}).text();
    for (auto& row : equal) EXPECT_EQ(row["clas_name"], Order);
    auto others = server1Rows(agent, {"ZEVHUSUM", "WHERE", "CLAS_NAME", "NE", Order});
    EXPECT_FALSE(others.empty());
    for (auto& row : others) EXPECT_NE(row["clas_name"], Order);
    auto top = server1Rows(agent, {"ZEVHUSUM", "WHERE", "PARMA", "EQ", "TOP;COLUMN;num_lv_obj;ROWS;1"});
    EXPECT_EQ(top.size(), 1u) << agent.ctl({"QUERY", "ZEVHUSUM"}).text();

    // The reference search on demand carries the configured search time as key 40.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(agent.collectorJournal(), " 40=10"); },
                                         std::chrono::seconds(30)));

    // A high heap collection: the growing class shows through its allocation sites, numbered.
    EXPECT_EQ(agent.action(Shop, "admin", "StartHeapCollection Classes=(com.telvor.shop.*) Level=high"),
              "RESULT 0 OK") << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        server1Rows(agent, {"ZEVHUDTL"});  // the details are collected on demand
        auto rows = server1Rows(agent, {"ZEVHUPML", "WHERE", "CLAS_NAME", "EQ", Order});
        return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](std::map<std::string, std::string>& r) {
            return r["source_num"] != "0" && !r["aloc_clas"].empty();
        });
    }, limit)) << agent.ctl({"QUERY", "ZEVHUPML"}).text();
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
