// The application trace tables of the agent against the simulated cell: StartAppTrace on
// server1 reserves "zev<n>.trc" (mode 0660) and server1's data collector writes it; the
// trace-files table lists it for server1, the trace-records table shows its records by
// thread with elapsed times, and once the trace is stopped DeleteTrace removes the file and
// its row.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

const char* const Shop = "shop:demo:ZEV5";

std::vector<std::map<std::string, std::string>> traceFiles(const SimAgentProcess& agent) {
    return agent.query({"ZEVAPPTF"}).where("server_nam", "server1");
}

TEST(EndToEndTraceTables, AStartedTraceIsListedReadByThreadAndDeleted) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] {
        return agent.action(Shop, "admin", "StartAppTrace WorkloadType=Servlet MaxEntries=10").rfind("RESULT 0", 0) == 0;
    })) << agent.output();

    // The reserved file, named in message 67.
    std::smatch found;
    const std::string output = agent.output();
    ASSERT_TRUE(std::regex_search(output, found, std::regex("Application trace to file (\\S+/zev(\\d+)\\.trc) has started")))
        << output;
    const std::string path = found[1], id = found[2];
    struct stat status;
    ASSERT_EQ(0, lstat(path.c_str(), &status)) << path;
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0660u);

    // Listed for server1 once the collector has written its summary.
    std::vector<std::map<std::string, std::string>> files;
    ASSERT_TRUE(SimAgentProcess::waitFor([&] {
        files = traceFiles(agent);
        return files.size() == 1 && files[0]["trace_id"] == id && files[0]["work_nm1"] == "/shop/cart";
    })) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
    EXPECT_NE(files[0]["pid"], "-1");
    EXPECT_NE(files[0]["int_time"], "-1");

    // Its records, thread by thread in ascending order, each thread's in file order; every
    // exit shows the time since its entry.
    QueryRows records = agent.query({"ZEVAPPTR", "WHERE", "TRACE_ID", "EQ", id});
    ASSERT_EQ(records.rows.size(), 15u) << agent.ctl({"QUERY", "ZEVAPPTR", "WHERE", "TRACE_ID", "EQ", id}).text();
    const std::vector<std::string> threads = {"ORB.thread.pool : 0", "WebContainer : 0", "WebContainer : 1"};
    const std::vector<std::string> events = {"1", "4", "3", "5", "2"};
    for (std::size_t i = 0; i < records.rows.size(); ++i) {
        auto& row = records.rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row["server_nam"], "server1");
        EXPECT_EQ(row["trace_id"], id);
        EXPECT_EQ(row["thread"], threads[i / 5]);
        EXPECT_EQ(row["event"], events[i % 5]);
        // checkout's exit 3 ms after its entry; entries and the single event show 0.
        if (i % 5 == 3) {
            EXPECT_EQ(row["time"], "3");
        } else if (i % 5 < 3) {
            EXPECT_EQ(row["time"], "0");
        }
    }
    // doGet's exit, 5 + i ms after its entry on the i-th thread the collector wrote.
    EXPECT_EQ(records.rows[4]["time"], "7");   // ORB.thread.pool : 0, written third
    EXPECT_EQ(records.rows[9]["time"], "5");   // WebContainer : 0
    EXPECT_EQ(records.rows[14]["time"], "6");  // WebContainer : 1
    EXPECT_EQ(records.rows[0]["parms"], "(id=#2)");

    // Stopped, the trace ends with its marker; DeleteTrace removes the file and its row.
    EXPECT_EQ(agent.action(Shop, "admin", "StopAppTrace").rfind("RESULT 0", 0), 0u) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        return agent.action(Shop, "admin", "DeleteTrace ID=" + id).rfind("RESULT 0", 0) == 0;
    }, std::chrono::seconds(30))) << agent.output();
    EXPECT_NE(agent.output().find("Application trace file " + path + " has been deleted"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(traceFiles(agent).empty()) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
    EXPECT_TRUE(agent.query({"ZEVAPPTR", "WHERE", "TRACE_ID", "EQ", id}).rows.empty());
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
