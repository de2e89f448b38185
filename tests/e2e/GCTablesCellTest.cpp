// The heap and garbage-collection tables of the agent against the simulated cell: server1
// runs with its data-collector stand-in as its process (profiler heap and GC collection and
// verbose GC on, history of every kind kept), and zevctl shows its classes' heap, its
// collections, the history of its allocation failures in ascending order and its cycles
// with their time stamps, cut by PARMA and narrowed to one failure.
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

    // Each poll brings one allocation failure and its cycle, numbered by the poll, and
    // replaces the previous poll's; a history request hands over what was filed since the
    // previous one. After the history is handed over once, two polls later it holds at
    // least two failures and cycles, the failures ascending by af_no.
    auto latest = [&](const char* table, const char* column) {
        const Rows rows = server1Rows(agent, {table});
        return rows.empty() ? -1L : std::stol(rows.back().at(column));
    };
    long first = -1;
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return (first = latest("ZEVGCAFB", "af_no")) > 0; }))
        << agent.ctl({"QUERY", "ZEVGCAFB"}).text();
    server1Rows(agent, {"ZEVGCAFB", "HISTORY=YES"});
    server1Rows(agent, {"ZEVGCCYC", "HISTORY=YES"});
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return latest("ZEVGCAFB", "af_no") >= first + 3; }));
    const Rows failures = server1Rows(agent, {"ZEVGCAFB", "HISTORY=YES"});
    const std::vector<long> numbersOfFailures = numbers(failures, "af_no");
    EXPECT_GE(numbersOfFailures.size(), 2u) << agent.ctl({"QUERY", "ZEVGCAFB"}).text();
    EXPECT_TRUE(std::is_sorted(numbersOfFailures.begin(), numbersOfFailures.end()));

    // The cycles' history cut by PARMA: the two highest cycle numbers, descending.
    const Rows top =
        server1Rows(agent, {"ZEVGCCYC", "HISTORY=YES", "WHERE", "PARMA", "EQ", "TOP;COLUMN;gc_no;ROWS;2"});
    ASSERT_EQ(top.size(), 2u) << agent.ctl({"QUERY", "ZEVGCCYC"}).text();
    const std::vector<long> highest = numbers(top, "gc_no");
    EXPECT_GT(highest[0], highest[1]);
    EXPECT_GT(highest[1], first);
    for (const auto& row : top) EXPECT_TRUE(isStamp(row.at("gc_time"))) << row.at("gc_time");

    // The latest cycle with its stamp, also narrowed to its failure's number.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        const Rows cycles = server1Rows(agent, {"ZEVGCCYC"});
        if (cycles.empty() || !isStamp(cycles.back().at("gc_time"))) return false;
        const std::string failure = cycles.back().at("af_no");
        const Rows narrowed = server1Rows(agent, {"ZEVGCCYC", "WHERE", "AF_NO", "EQ", failure});
        return narrowed.size() == 1 && narrowed[0].at("af_no") == failure && isStamp(narrowed[0].at("gc_time"));
    })) << agent.ctl({"QUERY", "ZEVGCCYC"}).text();

    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
