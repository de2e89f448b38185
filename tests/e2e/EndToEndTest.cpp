// The agent as one running process: a real zevagent with its in-process JVM against a private
// copy of the simulated WebSphere 6.1 cell, used through its console with zevctl, the way an
// operator uses it; then stopped with SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

// The tables TABLES lists, with their column counts, in the loader's order.
std::vector<std::pair<std::string, std::size_t>> servedTables(const SimAgentProcess& agent) {
    std::vector<std::pair<std::string, std::size_t>> tables;
    CtlAnswer answer = agent.ctl({"TABLES"});
    EXPECT_EQ(answer.status, 0) << answer.text();
    std::regex table("^TABLE ZEV\\.(\\w+) columns=(\\d+) ");
    for (const std::string& line : answer.lines) {
        std::smatch m;
        if (std::regex_search(line, m, table))
            tables.emplace_back(m[1], std::stoul(m[2]));
    }
    return tables;
}

TEST(EndToEnd, StartsServesItsConsoleAndStopsOnSigterm) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());

    // Every table the loader registered answers a query with its own columns, in its order.
    std::vector<std::pair<std::string, std::size_t>> tables = servedTables(agent);
    for (const char* name : {"ZEVTRANS", "ZEVEBOP"})
        EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [&](const auto& t) { return t.first == name; }))
            << name << " is not served";
    // The first nine come first, in the order the framework expects them.
    const std::vector<std::string> firstNine = {"ZEVAPPSRV", "ZEVCONTNR", "ZEVEJB",   "ZEVEJBMTD", "ZEVDBCONP",
                                                "ZEVAPP",    "ZEVSERVLT", "ZEVTRANS", "ZEVEBOP"};
    std::vector<std::string> served;
    for (const auto& table : tables)
        if (std::find(firstNine.begin(), firstNine.end(), table.first) != firstNine.end())
            served.push_back(table.first);
    EXPECT_TRUE(std::is_sorted(served.begin(), served.end(), [&](const std::string& a, const std::string& b) {
        return std::find(firstNine.begin(), firstNine.end(), a) < std::find(firstNine.begin(), firstNine.end(), b);
    }));
    for (std::size_t i = 0; i < served.size(); ++i)
        EXPECT_EQ(tables[i].first, served[i]) << "the first nine tables are registered before any other";
    for (const auto& [name, columns] : tables) {
        QueryRows rows = agent.query({name});
        EXPECT_TRUE(rows.ok) << name << ": " << rows.error;
        EXPECT_EQ(rows.columns.size(), columns) << name;
    }

    // Only the two event tables push rows: a stream of any other would wait for ever, and is
    // refused at once with their names, which HELP gives too.
    const std::string pushing = "tables that push rows: ZEV.ZEVASERR ZEV.ZEVPREV";
    for (const auto& [name, columns] : tables) {
        if (name == "ZEVASERR" || name == "ZEVPREV")
            continue;
        CtlAnswer stream = agent.ctl({"STREAM", name}, std::chrono::seconds(60));
        EXPECT_EQ(stream.status, 1) << name;
        EXPECT_EQ(stream.text(), "ERROR ZEV." + name + " pushes no rows to stream (QUERY reads it); " + pushing + "\n");
    }
    EXPECT_TRUE(anyLine(agent.ctl({"HELP"}).lines, "      " + pushing)) << agent.ctl({"HELP"}).text();

    CtlAnswer subnodes = agent.ctl({"SUBNODES"});
    ASSERT_EQ(subnodes.status, 0) << subnodes.text();

    QueryRows unknown = agent.query({"ZEVNOSUCH"});
    EXPECT_FALSE(unknown.ok);

    expectCleanStop(agent);
}

// A second agent on the console socket a live agent serves does not start: one line names the
// socket and the serving agent's pid, the exit status is 1, and nothing else of it ran (no
// message, no trace of a start). The first agent serves on; SIGHUP stops it as SIGTERM does.
TEST(EndToEnd, ASecondAgentOnAServedConsoleDoesNotStartAndSighupStopsTheFirst) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());
    CtlAnswer second = agent.runAnotherAgent({(agent.folder() / "zev.xml").string()});
    EXPECT_EQ(second.status, 1) << second.text();
    EXPECT_EQ(second.text(), "zevagent: console not available: another console serves " +
                                 agent.consoleSocket().string() + " (pid " + std::to_string(agent.pid()) +
                                 "); the agent does not start\n");
    EXPECT_EQ(agent.ctl({"TABLES"}).status, 0);
    expectCleanStop(agent, SIGHUP);
}

// Started as nohup starts it, with SIGHUP ignored, the agent leaves SIGHUP ignored: the
// terminal that closes does not end it, and it serves on. SIGTERM then stops it cleanly, the
// only signal it took.
TEST(EndToEnd, AnAgentStartedWithSighupIgnoredServesOnAfterSighup) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start(ChildLaunch::Hangup::Ignored));
    ASSERT_EQ(kill(agent.pid(), SIGHUP), 0);
    EXPECT_EQ(agent.ctl({"TABLES"}).status, 0);
    QueryRows servers = agent.query({"ZEVAPPSRV"});
    EXPECT_TRUE(servers.ok) << servers.error;
    expectCleanStop(agent);
    const std::string out = agent.output();
    EXPECT_NE(out.find("Receive Signal = 15"), std::string::npos) << out;
    EXPECT_FALSE(std::regex_search(out, std::regex("Receive Signal = 1([^0-9]|$)"))) << out;
}

// An agent whose standard output and error is a pipe without a reader runs on: every write
// there fails and ends nothing, before its JVM starts and after. So it does when the reader
// is gone from the start (the first write, of the parameter print, finds it gone) and when it
// goes in the middle of the parameter print, as `zevagent zev.xml 2>&1 | head -c 300` does.
// Its messages still reach the product events: ZEVPREV holds the start's message, logged
// after the pipe closed.
TEST(EndToEnd, AnAgentWhoseOutputIsClosedEarlyServesOn) {
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{300}}) {
        SCOPED_TRACE("the reader took " + std::to_string(bytes) + " bytes");
        SimAgentProcess agent;
        std::string taken;
        ASSERT_TRUE(agent.startWithOutputClosedAfter(bytes, taken)) << taken;
        ASSERT_EQ(taken.size(), bytes);
        if (bytes > 0) {
            EXPECT_NE(taken.find("configuration parameters"), std::string::npos) << taken;
        }
        // server1's PMI rows come through the in-process JVM.
        EXPECT_TRUE(SimAgentProcess::waitFor(
            [&] { return !agent.query({"ZEVAPPSRV"}).where("server_nam", "server1").empty(); }));
        QueryRows events = agent.query({"ZEVPREV"});
        ASSERT_TRUE(events.ok) << events.error;
        EXPECT_FALSE(events.where("msg_id", "ZEV0001I").empty());
        ASSERT_TRUE(agent.running());
        EXPECT_EQ(agent.stop(), 0);
        EXPECT_FALSE(std::filesystem::exists(agent.consoleSocket()));
    }
}

TEST(EndToEnd, TheReadmeSessionGivesWhatTheReadmeShows) {
    // The first session of the README: typed once server1 has been discovered, as its reader
    // would see it.
    std::vector<std::vector<ReadmeCommand>> sessions = readmeSessions();
    ASSERT_FALSE(sessions.empty());
    ASSERT_GE(sessions.front().size(), 6u);

    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(agent.ctl({"SUBNODES"}).lines, "shop:demo:ZEV5"); }))
        << agent.ctl({"SUBNODES"}).text();
    replaySession(agent, sessions.front());
    // A command word the agent does not know: its RESULT code says so, and so does zevctl's exit
    // status (the session's own ACTION answered 0 and exited 0).
    CtlAnswer refused = agent.ctl({"ACTION", "shop:demo:ZEV5", "admin", "FOO"});
    EXPECT_EQ(refused.status, 3) << refused.text();
    ASSERT_EQ(refused.lines.size(), 2u) << refused.text();
    EXPECT_EQ(refused.lines[0].rfind("RESULT 52 ", 0), 0u) << refused.text();
    EXPECT_EQ(refused.lines[1], "OK");
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
