// The profiler tables of the agent against the simulated cell: server1's data collector reports
// the shop's worker threads, the methods they run and the inventory's contended monitor, and a
// person's zevctl queries show them, filtered and ordered as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

using Rows = std::vector<std::map<std::string, std::string>>;

Rows server1Rows(const SimAgentProcess& agent, const std::vector<std::string>& query) {
    return agent.query(query).where("server_nam", "server1");
}

// The first value of the column that contains the text, or "" when no row has one.
std::string valueContaining(const Rows& rows, const std::string& column, const std::string& text) {
    for (const auto& row : rows) {
        auto cell = row.find(column);
        if (cell != row.end() && cell->second.find(text) != std::string::npos) return cell->second;
    }
    return {};
}

TEST(ProfilerTablesCell, ShowTheShopsThreadsMethodsAndMonitorFilteredAndOrderedAsAsked) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    const std::string pid = std::to_string(agent.serverProcess("server1"));

    // The server's threads, under the pid of its process; a poll later the interval's figures.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        Rows rows = server1Rows(agent, {"ZEVTHREAD"});
        return !valueContaining(rows, "thread_nam", "WebContainer : 0").empty() &&
               std::any_of(rows.begin(), rows.end(), [](auto& row) {
                   return row["cpu_pct"] != "-1" && row["rte_heap"] != "-1";
               });
    }, std::chrono::seconds(180))) << agent.ctl({"QUERY", "ZEVTHREAD"}).text();
    for (auto& row : server1Rows(agent, {"ZEVTHREAD"})) EXPECT_EQ(row["pid"], pid);

    // The contended monitor, and the methods' summary over the threads.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        return !valueContaining(server1Rows(agent, {"ZEVCONTN"}), "mclas_name", "Inventory").empty();
    })) << agent.ctl({"QUERY", "ZEVCONTN"}).text();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        return !valueContaining(server1Rows(agent, {"ZEVMETHS"}), "clas_name", "CheckoutServlet").empty();
    })) << agent.ctl({"QUERY", "ZEVMETHS"}).text();

    // EQ on the class keeps that class's methods only, NE every other.
    std::string checkout;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        Rows rows = server1Rows(agent, {"ZEVMETHD"});
        checkout = valueContaining(rows, "clas_name", "CheckoutServlet");
        return !checkout.empty() && rows.size() > 3;
    })) << agent.ctl({"QUERY", "ZEVMETHD"}).text();
    Rows only = server1Rows(agent, {"ZEVMETHD", "WHERE", "CLAS_NAME", "EQ", checkout});
    EXPECT_FALSE(only.empty());
    for (auto& row : only) EXPECT_EQ(row["clas_name"], checkout);
    Rows others = server1Rows(agent, {"ZEVMETHD", "WHERE", "CLAS_NAME", "NE", checkout});
    EXPECT_FALSE(others.empty());
    for (auto& row : others) EXPECT_NE(row["clas_name"], checkout);

    // The three methods of most CPU, the most first.
    Rows top = server1Rows(agent, {"ZEVMETHD", "WHERE", "PARMA", "EQ", "TOP;COLUMN;cpu_pct;ROWS;3"});
    EXPECT_EQ(top.size(), 3u) << agent.ctl({"QUERY", "ZEVMETHD", "WHERE", "PARMA", "EQ", "TOP;COLUMN;cpu_pct;ROWS;3"}).text();
    EXPECT_TRUE(std::is_sorted(top.begin(), top.end(), [](auto& a, auto& b) {
        return std::atoi(a.at("cpu_pct").c_str()) > std::atoi(b.at("cpu_pct").c_str());
    }));

    expectCleanStop(agent);
}

std::size_t pollsReceived(const SimAgentProcess& agent) {
    return countLines(agent.collectorJournal(), "received(Poll ");
}

// server1 profiles its threads, methods and contention but is never polled in the background:
// a thread query then asks its data collector for samples itself, and the collector's journal
// shows each such poll.
TEST(ProfilerTablesCell, WithoutBackgroundPollsAThreadQueryPollsTheCollectorOnDemand) {
    SimAgentProcess agent({}, {{"server1", {{"JVMProfilerCollect", "TMC"}, {"JVMProfilerSampleInterval", "0"}}}});
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());

    // Once the collector is connected and collecting, a query answers with its threads.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        return !valueContaining(server1Rows(agent, {"ZEVTHREAD"}), "thread_nam", "WebContainer : 0").empty();
    }, std::chrono::seconds(180))) << agent.ctl({"QUERY", "ZEVTHREAD"}).text() << agent.output();
    const std::size_t asked = pollsReceived(agent);
    EXPECT_GT(asked, 0u);

    // Left alone for longer than the minimum sampling interval and the cell's default poll
    // interval, server1 gets no poll; the next thread query makes one.
    std::this_thread::sleep_for(std::chrono::seconds(SimAgentProcess::StatisticInterval));
    EXPECT_EQ(pollsReceived(agent), asked);
    EXPECT_FALSE(server1Rows(agent, {"ZEVTHREAD"}).empty());
    EXPECT_EQ(pollsReceived(agent), asked + 1) << agent.ctl({"QUERY", "ZEVTHREAD"}).text();

    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
