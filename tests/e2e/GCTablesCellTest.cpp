// The heap and garbage-collection tables of the agent against the simulated cell: server1
// runs with its data-collector stand-in as its process (profiler heap and GC collection and
// verbose GC on, history of every kind kept), and zevctl shows its classes' heap, its
// collections, the history of its allocation failures in ascending order and its cycles
// with their time stamps, also narrowed to one failure and cut by PARMA.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

using Rows = std::vector<std::map<std::string, std::string>>;

Rows server1Rows(const SimAgentProcess& agent, const std::vector<std::string>& query) {
    return agent.query(query).where("server_nam", "server1");
}

std::vector<long> numbers(const Rows& rows, const std::string& column) {
    std::vector<long> values;
    for (const auto& row : rows) values.push_back(std::stol(row.at(column)));
    return values;
}

// A stamp of the framework: century digit, then year to second, then "000".
bool isStamp(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789") == std::string::npos &&
           text.compare(13, 3, "000") == 0;
}

TEST(EndToEndGCTables, TheHeapAndGCTablesShowServer1sCollectorData) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    const pid_t pid = agent.serverProcess("server1");
    ASSERT_GT(pid, 0);

    // The classes' heap (polled for the request) and the collections, of the server's process.
    for (const char* table : {"ZEVHEAP", "ZEVGC"}) {
        Rows rows;
        EXPECT_TRUE(SimAgentProcess::waitFor([&] {
            rows = server1Rows(agent, {table});
            return !rows.empty() && std::all_of(rows.begin(), rows.end(), [&](const auto& row) {
                       return row.at("pid") == std::to_string(pid) &&
                              (std::string(table) != "ZEVHEAP" || !row.at("clas_name").empty());
                   });
        })) << table << ":\n" << agent.ctl({"QUERY", table}).text();
    }

    // The history of the allocation failures: a history request hands its samples over, so
    // each answer holds the failures since the previous one, ascending.
    Rows history;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        Rows answer = server1Rows(agent, {"ZEVGCAFB", "HISTORY=YES"});
        history.insert(history.end(), answer.begin(), answer.end());
        return history.size() >= 2;
    })) << agent.ctl({"QUERY", "ZEVGCAFB"}).text();
    const std::vector<long> failures = numbers(history, "af_no");
    EXPECT_TRUE(std::is_sorted(failures.begin(), failures.end()));

    // The cycles with their stamps; one failure's cycles; the two highest cycle numbers.
    Rows cycles;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        cycles = server1Rows(agent, {"ZEVGCCYC"});
        const std::vector<long> failures = numbers(cycles, "af_no");
        return std::count(failures.begin(), failures.end(), 2) == 1 && cycles.size() >= 3;
    })) << agent.ctl({"QUERY", "ZEVGCCYC"}).text();
    for (const auto& row : cycles) EXPECT_TRUE(isStamp(row.at("gc_time"))) << row.at("gc_time");

    const Rows second = server1Rows(agent, {"ZEVGCCYC", "WHERE", "AF_NO", "EQ", "2"});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].at("af_no"), "2");
    EXPECT_TRUE(isStamp(second[0].at("gc_time")));

    const Rows top = server1Rows(agent, {"ZEVGCCYC", "WHERE", "PARMA", "EQ", "\"TOP;COLUMN;gc_no;ROWS;2\""});
    ASSERT_EQ(top.size(), 2u);
    const std::vector<long> seen = numbers(cycles, "gc_no");
    const std::vector<long> highest = numbers(top, "gc_no");
    EXPECT_GT(highest[0], highest[1]);
    EXPECT_GE(highest[0], *std::max_element(seen.begin(), seen.end()));

    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
