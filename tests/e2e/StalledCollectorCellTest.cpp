// One data collector that reads a poll and never answers: it holds every Take Action command
// aimed at its server, and every query that needs a fresh sample from it, until the poll's
// time limit, and costs nothing else. While a full console's worth of such commands or
// queries waits, queries, listings and the other server's commands are answered; the waiting
// requests end as for a server whose collector is gone, when the poll's time limit passes or
// when the agent is stopped.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SimAgentProcess.h"
#include "tests/support/CollectorStandIn.h"
#include "tests/support/SocketText.h"

namespace zevtest {
namespace {

// server1's subnode (sim/zev.xml); server2 is monitored here too, under its own name.
const char* const Shop = "shop:demo:ZEV5";
// As many commands as the console has connections.
const int HeldCommands = 32;
// What a command to a server without a connected data collector answers.
const char* const NotConnected = "RESULT 21 ";

using Clock = std::chrono::steady_clock;

long long millisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A connection to the agent's console that has sent its request line.
int sendRequest(const SimAgentProcess& agent, const std::string& line) {
    const int fd = sendRequestLine(agent.consoleSocket(), line);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    return fd;
}

// True while the console has sent nothing on the connection.
bool unanswered(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Everything the console sends until it closes the connection (a hang shows as the limit).
std::string answerOf(int fd, std::chrono::seconds limit) { return readUntilClosed(fd, limit); }

// How a query ends whose fresh sample from server1's stalled collector never came.
const char* const NoAnswer = "ERROR no rows of application server server1: its data collector did not answer (0 rows)";

// server1's data collector stalled on a poll, and a full console's worth of commands for
// server1 waiting in the agent behind it.
class StalledCollector {
public:
    explicit StalledCollector(int pollLimitSeconds)
        : agent({{"SocketReceiveTimeout", std::to_string(pollLimitSeconds)}}, {{"server2", {{"Exclude", "No"}}}}),
          collector("stalled", ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR) {}
    ~StalledCollector() {
        for (int fd : held)
            ::close(fd);
    }

    // A full console's worth of DUMPJVM for server1, held behind the poll.
    void stall() {
        const std::string command = "ACTION " + std::string(Shop) + " admin DUMPJVM";
        ASSERT_NO_FATAL_FAILURE(stall(std::vector<std::string>(HeldCommands, command), [&] {
            return countLines(outputLines(), "Take Action command [DUMPJVM]") == static_cast<std::size_t>(HeldCommands);
        }));
    }

    // Sends each line once server1's collector is stalled on a poll; `reached` holds once
    // every request waits in the agent behind the poll.
    void stall(const std::vector<std::string>& lines, const std::function<bool()>& reached) {
        // server2 runs as the cell's servers without a data collector of their own do.
        ASSERT_TRUE(agent.startServer("server2", SimAgentProcess::TestProcess));
        ASSERT_TRUE(agent.start());
        ASSERT_TRUE(SimAgentProcess::waitFor([&] {
            server2 = subnodeOf("server2");
            return !server2.empty() && !subnodeOf(Shop).empty();
        })) << agent.ctl({"SUBNODES"}).text() << agent.output();
        collector.scenario("on Poll\n  silence\nend\n");
        ASSERT_NO_FATAL_FAILURE(connectCollector(agent, collector, "server1"));
        ASSERT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(collector.journal(), "received(Poll "); }))
            << agent.output();
        for (const std::string& line : lines)
            held.push_back(sendRequest(agent, line));
        // Each has reached the agent, which holds it behind the poll.
        ASSERT_TRUE(SimAgentProcess::waitFor(reached)) << agent.output();
        for (int fd : held)
            ASSERT_TRUE(unanswered(fd));
    }

    // Listings and queries of both servers' tables that need no word with server1's collector.
    void expectAnswersNeedingNoWordWithServer1() {
        EXPECT_EQ(agent.ctl({"SUBNODES"}).status, 0);
        EXPECT_EQ(agent.ctl({"TABLES"}).status, 0);
        QueryRows servers = agent.query({"ZEVAPPSRV"});
        EXPECT_TRUE(servers.ok) << servers.error;
        EXPECT_EQ(servers.where("server_nam", "server1").size(), 1u);
        QueryRows threads = agent.query({"ZEVTHREAD", "SUBNODE=" + std::string(Shop)});
        EXPECT_TRUE(threads.ok) << threads.error;
    }

    std::vector<std::string> outputLines() const {
        std::vector<std::string> lines;
        std::string out = agent.output();
        for (std::size_t start = 0, end; start < out.size(); start = end + 1) {
            end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            lines.push_back(out.substr(start, end - start));
        }
        return lines;
    }

    // The subnode listed for the server's name, or "" while there is none.
    std::string subnodeOf(const std::string& name) const {
        for (const std::string& line : agent.ctl({"SUBNODES"}).lines)
            if (line.rfind("SUBNODE " + name, 0) == 0)
                return line.substr(8, line.find(' ', 8) - 8);
        return {};
    }

    SimAgentProcess agent;
    CollectorStandIn collector;
    std::string server2;
    std::vector<int> held;
};

TEST(StalledCollectorCell, CommandsHeldByASilentCollectorCostOnlyTheirOwnServer) {
    const int PollLimit = 60;
    StalledCollector cell(PollLimit);
    ASSERT_NO_FATAL_FAILURE(cell.stall());
    SimAgentProcess& agent = cell.agent;

    // Requests that need no word with server1's collector are answered meanwhile: listings,
    // queries of both servers' tables, server2's command.
    const auto asked = Clock::now();
    cell.expectAnswersNeedingNoWordWithServer1();
    EXPECT_EQ(agent.action(cell.server2, "admin", "DUMPJVM").rfind(NotConnected, 0), 0u);
    const long long answeredIn = millisSince(asked);
    std::printf("with %d commands held by server1's silent collector, the other requests took %lld ms\n",
                HeldCommands, answeredIn);
    // ... before the poll's time limit: every held command still waits.
    for (int fd : cell.held)
        EXPECT_TRUE(unanswered(fd));

    // The poll's time limit ends the session, and each held command then answers as for a
    // server whose collector is not connected.
    for (int fd : cell.held) {
        std::string answer = answerOf(fd, std::chrono::seconds(PollLimit * 3));
        EXPECT_EQ(answer.rfind(NotConnected, 0), 0u) << answer;
    }
    expectCleanStop(agent);
}

TEST(StalledCollectorCell, QueriesWaitingOnASilentCollectorCostOnlyTheirOwnServer) {
    const int PollLimit = 60;
    StalledCollector cell(PollLimit);
    // Method and heap-detail queries each ask server1's collector for a fresh sample: with
    // SUBNODE, and without it (every subnode, server1's among them).
    std::vector<std::string> queries;
    for (int i = 0; i < HeldCommands; ++i)
        queries.push_back(i % 2 ? "QUERY ZEVHUDTL SUBNODE=" + std::string(Shop)
                                : std::string("QUERY ZEVMETHS WHERE server_nam EQ server1"));
    ASSERT_NO_FATAL_FAILURE(cell.stall(queries, [&] {
        return countLines(cell.outputLines(), "waits on the data collector of server1") >=
               static_cast<std::size_t>(HeldCommands);
    }));
    SimAgentProcess& agent = cell.agent;

    // Everything else is answered meanwhile: listings, queries of both servers' tables, and
    // server2's command. One more query for server1's collector finds no room to wait and is
    // answered at once, with an error that says why it has none of server1's rows, and
    // server1's command is refused as busy.
    const auto asked = Clock::now();
    cell.expectAnswersNeedingNoWordWithServer1();
    const CtlAnswer methods = agent.ctl({"QUERY", "ZEVMETHS", "SUBNODE=" + std::string(Shop)});
    EXPECT_EQ(methods.status, 1) << methods.text();
    EXPECT_EQ(methods.last(), "ERROR no rows of application server server1: its data collector is busy with as many "
                              "requests as the server may hold (0 rows)")
        << methods.text();
    EXPECT_EQ(agent.action(cell.server2, "admin", "DUMPJVM").rfind(NotConnected, 0), 0u);
    const std::string busy = agent.action(Shop, "admin", "DUMPJVM");
    EXPECT_NE(busy.find("the console is busy"), std::string::npos) << busy;
    const long long answeredIn = millisSince(asked);
    std::printf("with %d queries held by server1's silent collector, the other requests took %lld ms\n",
                HeldCommands, answeredIn);
    EXPECT_LT(answeredIn, PollLimit * 1000LL / 3);
    for (int fd : cell.held)
        EXPECT_TRUE(unanswered(fd));

    // The poll's time limit ends the session, and each held query is then answered: none of
    // server1's rows came, as its collector did not answer.
    for (int fd : cell.held) {
        std::string answer = answerOf(fd, std::chrono::seconds(PollLimit * 3));
        EXPECT_EQ(lastLine(answer), NoAnswer) << answer;
    }
    expectCleanStop(agent);
}

// With SocketReceiveTimeout="10", the query that meets server1's stalled poll ends, once the
// poll's limit has passed, with an error that says server1's collector did not answer, and
// zevctl exits 1.
TEST(StalledCollectorCell, AQueryThatMeetsAStalledPollEndsWithAnError) {
    const int PollLimit = 10;
    StalledCollector cell(PollLimit);
    ASSERT_NO_FATAL_FAILURE(cell.stall({}, [] { return true; }));
    SimAgentProcess& agent = cell.agent;
    const auto asked = Clock::now();
    const CtlAnswer methods = agent.ctl({"QUERY", "ZEVMETHS", "SUBNODE=" + std::string(Shop)});
    std::printf("the query that met the stalled poll answered in %lld ms\n", millisSince(asked));
    EXPECT_EQ(methods.status, 1) << methods.text();
    EXPECT_EQ(methods.last(), NoAnswer) << methods.text() << agent.output();
    expectCleanStop(agent);
}

TEST(StalledCollectorCell, TheAgentStopsWhileCommandsWaitOnASilentCollector) {
    // Far beyond what a stop takes, and within the test's own time limit.
    const int PollLimit = 180;
    StalledCollector cell(PollLimit);
    ASSERT_NO_FATAL_FAILURE(cell.stall());

    // The stop ends the collector's session at once, not at the poll's time limit; the held
    // commands answer as for a server whose collector is gone.
    const auto stopping = Clock::now();
    expectCleanStop(cell.agent);
    const long long stoppedIn = millisSince(stopping);
    std::printf("stopped in %lld ms with %d commands waiting\n", stoppedIn, HeldCommands);
    EXPECT_LT(stoppedIn, PollLimit * 1000LL / 3);
    for (int fd : cell.held) {
        std::string answer = answerOf(fd, std::chrono::seconds(10));
        EXPECT_EQ(answer.rfind(NotConnected, 0), 0u) << answer;
    }
}

// The server table's row of the server, by column name (empty while it has none).
std::map<std::string, std::string> serverRow(const SimAgentProcess& agent, const std::string& server) {
    auto rows = agent.query({"ZEVAPPSRV"}).where("server_nam", server);
    return rows.empty() ? std::map<std::string, std::string>() : rows.front();
}

// The RESULT line of a Take Action command for server1's subnode and the time it took to come.
std::pair<std::string, long long> timedAction(const SimAgentProcess& agent, const std::string& command) {
    const auto asked = Clock::now();
    std::string result = agent.action(Shop, "admin", command);
    return {result, millisSince(asked)};
}

// server2's data collector (the stand-in, monitored and collecting) reads its stop request
// and never answers it, with SocketReceiveTimeout the parameter ("0": reads wait without end).
class StopNeverAnsweredCell : public ::testing::TestWithParam<const char*> {
protected:
    StopNeverAnsweredCell()
        : agent({{"SocketReceiveTimeout", GetParam()}},
                {{"server2", {{"Exclude", "No"}, {"JVMProfilerCollect", "T"}, {"JVMProfilerCollectStopAfter", "0"}}}}),
          collector("silent-stop", ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR) {}

    // server1 runs as the demo starts it; server2's collector is told to stop and stays silent.
    void stopServer2() {
        ASSERT_TRUE(agent.startServer("server1"));
        ASSERT_TRUE(agent.start());
        collector.scenario("on StopCollection\n  silence\nend\n");
        ASSERT_NO_FATAL_FAILURE(connectCollector(agent, collector, "server2"));
        ASSERT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(collector.journal(), "received(InitiateCollection"); }))
            << agent.output();
        ASSERT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["prof_aval"] == "1"; }))
            << agent.output();
        ASSERT_EQ(agent.stopServer("server2"), 0);
        ASSERT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(collector.journal(), "received(StopCollection"); }))
            << agent.output();
    }

    SimAgentProcess agent;
    CollectorStandIn collector;
};

// server1, stopped and started again after the status round that told server2 to stop, is
// admitted within 45 s of its StartAppSvr, and DiscoverServers answers at once all along: a
// stop that one collector never answers costs only its own server.
TEST_P(StopNeverAnsweredCell, HoldsUpNoOtherServer) {
    ASSERT_NO_FATAL_FAILURE(stopServer2());
    const auto [stopped, stopTook] = timedAction(agent, "StopAppSvr");
    EXPECT_EQ(stopped.rfind("RESULT 0 ", 0), 0u) << stopped;
    ASSERT_TRUE(SimAgentProcess::waitFor([&] {
        auto row = serverRow(agent, "server1");
        return row["status"] == "5" && row["prof_aval"] == "0";
    })) << agent.output();

    const auto startAsked = Clock::now();
    const auto [started, startTook] = timedAction(agent, "StartAppSvr");
    EXPECT_EQ(started.rfind("RESULT 0 ", 0), 0u) << started;
    long long slowestDiscovery = 0;
    bool admitted = false;
    while (!admitted && millisSince(startAsked) < 120000) {
        const auto [discovered, took] = timedAction(agent, "DiscoverServers");
        EXPECT_EQ(discovered.rfind("RESULT 0 ", 0), 0u) << discovered;
        slowestDiscovery = std::max(slowestDiscovery, took);
        auto row = serverRow(agent, "server1");
        admitted = row["status"] == "3" && row["prof_aval"] == "1";
        if (!admitted) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const long long admittedIn = millisSince(startAsked);
    std::printf("SocketReceiveTimeout %s: server1 admitted %lld ms after StartAppSvr; the slowest DiscoverServers "
                "took %lld ms\n", GetParam(), admittedIn, slowestDiscovery);
    EXPECT_TRUE(admitted) << agent.output();
    EXPECT_LT(admittedIn, 45000);
    EXPECT_LT(slowestDiscovery, 5000);
    expectCleanStop(agent);
}

// The agent's stop while server2's change waits for the answer ends at once.
TEST_P(StopNeverAnsweredCell, TheAgentStopsAtOnceWhileTheStopWaits) {
    ASSERT_NO_FATAL_FAILURE(stopServer2());
    const auto stopping = Clock::now();
    expectCleanStop(agent);
    const long long stoppedIn = millisSince(stopping);
    std::printf("stopped in %lld ms with server2's stop unanswered\n", stoppedIn);
    EXPECT_LT(stoppedIn, 10000);
}

INSTANTIATE_TEST_SUITE_P(ReceiveTimeouts, StopNeverAnsweredCell, ::testing::Values("120", "0"));

}  // namespace
}  // namespace zevtest
