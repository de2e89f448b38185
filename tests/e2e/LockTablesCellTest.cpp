// The lock-analysis tables of the agent against the simulated cell: server1's process is the
// data-collector stand-in, whose shop meets the inventory's monitor from the checkout and
// from the cart's servlet. Once lock analysis is set through a Take Action command, each table
// shows both with its rows numbered from 1, answers WHERE equalities and non-equalities on the
// method's class and a PARMA top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

const char* const Shop = "shop:demo:ZEV5";
const std::string Inventory = "com.telvor.shop.Inventory";
const std::string Cart = "com.telvor.shop.CartServlet";

struct LockTable {
    const char* table;
    const char* classColumn;  // the method's class (ZEVMCDWL: the first method's)
    bool numbered;            // has ref_num
};

const LockTable LockTables[] = {
    {"ZEVMCCMS", "clas_name", false},
    {"ZEVMCMW", "clas_name", true},
    {"ZEVMCDCM", "clas_name", true},
    {"ZEVMCDWL", "clas_name1", true},
};

std::vector<std::map<std::string, std::string>> server1Rows(const SimAgentProcess& agent,
                                                            const std::vector<std::string>& query) {
    return agent.query(query).where("server_nam", "server1");
}

std::vector<std::string> column(const std::vector<std::map<std::string, std::string>>& rows, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& row : rows) values.push_back(row.count(name) ? row.at(name) : "<none>");
    return values;
}

std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

bool collectorAvailable(const SimAgentProcess& agent) {
    auto rows = server1Rows(agent, {"ZEVAPPSRV"});
    return !rows.empty() && rows.front()["prof_aval"] == "1";
}

TEST(EndToEndLockTables, EachTableShowsServer1sLocksAndAnswersWhereAndParma) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); })) << agent.output();
    EXPECT_EQ(agent.action(Shop, "admin", "SetLockAnalysisLevel CollectionLevel=high MinimumCost=0"), "RESULT 0 OK");

    const std::vector<std::string> both = sorted({Inventory, Cart});
    for (const LockTable& t : LockTables) {
        SCOPED_TRACE(t.table);
        const std::string table = t.table, classColumn = t.classColumn;
        std::string upper = classColumn;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_TRUE(SimAgentProcess::waitFor(
            [&] { return sorted(column(server1Rows(agent, {table}), classColumn)) == both; }))
            << agent.ctl({"QUERY", table}).text();

        auto rows = server1Rows(agent, {table});
        if (t.numbered) {
            EXPECT_EQ(sorted(column(rows, "ref_num")), (std::vector<std::string>{"1", "2"}));
        }
        for (const auto& row : rows) EXPECT_NE(row.at("num_loc"), "-1");

        rows = server1Rows(agent, {table, "WHERE", upper, "EQ", Inventory});
        EXPECT_EQ(column(rows, classColumn), std::vector<std::string>{Inventory});
        if (t.numbered) {
            EXPECT_EQ(column(rows, "ref_num").size(), 1u);
        }
        rows = server1Rows(agent, {table, "WHERE", upper, "NE", Inventory});
        EXPECT_EQ(column(rows, classColumn), std::vector<std::string>{Cart});

        // The checkout meets the monitor more often than the cart, every poll.
        rows = server1Rows(agent, {table, "WHERE", "PARMA", "EQ", "TOP;COLUMN;num_loc;ROWS;3"});
        EXPECT_EQ(column(rows, classColumn), (std::vector<std::string>{Inventory, Cart}));
        if (t.numbered) {
            EXPECT_EQ(column(rows, "ref_num"), (std::vector<std::string>{"1", "2"}));
        }
    }
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
