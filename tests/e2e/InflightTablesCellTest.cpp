// The in-flight tables and the HTTP session table of the agent against the simulated cell:
// server1's data collector (the stand-in) reports a report request that stays in flight
// for a few polls and three HTTP sessions. Its background polls are off, so every poll the
// stand-in receives is one that a table request asked for on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

using Rows = std::vector<std::map<std::string, std::string>>;

// Each table and the column that names the server.
struct Table {
    const char* name;
    const char* server;
};
const Table Tables[] = {{"ZEVIFWSM", "i2"}, {"ZEVIFWDT", "server_nam"}, {"ZEVIFML", "i2"}, {"ZEVHTTPS", "server_nam"}};

Rows server1Rows(const SimAgentProcess& agent, const Table& table, std::vector<std::string> where = {}) {
    std::vector<std::string> words = {table.name};
    words.insert(words.end(), where.begin(), where.end());
    return agent.query(words).where(table.server, "server1");
}

std::size_t pollsReceived(const SimAgentProcess& agent) {
    const std::vector<std::string> journal = agent.collectorJournal();
    return static_cast<std::size_t>(std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
        return line.find("received(Poll ") != std::string::npos;
    }));
}

// Past the cell's minimum sampling interval (DefaultMinimumSamplingInterval, 1 s), counted in
// whole seconds, so that a request does not find the last one cached.
void pastTheMinimumSamplingInterval() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

TEST(EndToEndInflightTables, Server1sRunningRequestsAndSessionsShowAsTheirTablesAsk) {
    SimAgentProcess agent(SimAgentProcess::Attributes{{"DefaultJVMProfilerSampleInterval", "0"}});
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());

    // Every table prints rows of server1 once its collector is admitted.
    for (const Table& table : Tables)
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !server1Rows(agent, table).empty(); }))
            << table.name << ":\n" << agent.ctl({"QUERY", table.name}).text() << agent.output();

    // WHERE I10 EQ the running request's thread gives that thread's rows.
    Rows running = server1Rows(agent, Tables[0]);
    ASSERT_FALSE(running.empty());
    const std::string thread = running.front()["i10"];
    ASSERT_FALSE(thread.empty());
    Rows byThread = server1Rows(agent, Tables[0], {"WHERE", "I10", "EQ", thread});
    ASSERT_FALSE(byThread.empty()) << agent.ctl({"QUERY", "ZEVIFWSM", "WHERE", "I10", "EQ", thread}).text();
    for (auto& row : byThread) EXPECT_EQ(row["i10"], thread);
    EXPECT_TRUE(server1Rows(agent, Tables[0], {"WHERE", "I10", "EQ", "no such thread"}).empty());

    // A request made after the minimum sampling interval polls the stand-in on demand, also
    // one whose PARMA asks for stored samples only.
    for (const char* parma : {"", "TOP;NEW_SAMP;1"}) {
        SCOPED_TRACE(parma);
        pastTheMinimumSamplingInterval();
        const std::size_t before = pollsReceived(agent);
        std::vector<std::string> where;
        if (*parma) where = {"WHERE", "PARMA", "EQ", parma};
        EXPECT_FALSE(server1Rows(agent, Tables[0], where).empty());
        EXPECT_GT(pollsReceived(agent), before);
    }

    // The report request ends after a few polls and the next one starts: the finished one
    // leaves the current rows with the next sweep.
    const std::string workId = server1Rows(agent, Tables[0]).front()["i13"];
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        pastTheMinimumSamplingInterval();
        Rows now = server1Rows(agent, Tables[0]);
        return !now.empty() && std::none_of(now.begin(), now.end(), [&](auto& row) { return row["i13"] == workId; });
    }, std::chrono::seconds(90))) << agent.ctl({"QUERY", "ZEVIFWSM"}).text();

    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
