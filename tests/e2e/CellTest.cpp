// The agent against the simulated cell: servers discovered through the in-process JVM, their
// PMI data in the tables, Take Action commands reaching the cell, the data collector of a
// server, and the faults of the cell costing only their own data.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "SimAgentProcess.h"
#include "tests/support/CollectorStandIn.h"

namespace zevtest {
namespace {

// server1's subnode: its alias, the agent id and the version-5 servers' suffix (sim/zev.xml).
const char* const Shop = "shop:demo:ZEV5";

std::size_t rowsOf(const SimAgentProcess& agent, const std::string& table, const std::string& server) {
    return agent.query({table}).where("server_nam", server).size();
}

// The server's row of ZEVAPPSRV, empty when it has none.
std::map<std::string, std::string> serverRow(const SimAgentProcess& agent, const std::string& server) {
    auto rows = agent.query({"ZEVAPPSRV"}).where("server_nam", server);
    return rows.empty() ? std::map<std::string, std::string>() : rows.front();
}

bool serverStatusIs(const SimAgentProcess& agent, const std::string& server, const std::string& status) {
    auto row = serverRow(agent, server);
    return !row.empty() && row["status"] == status;
}

// The code of an ACTION's RESULT line, -1 when there is none.
int actionResult(const SimAgentProcess& agent, const std::string& subnode, const std::string& user,
                 const std::string& command) {
    std::string line = agent.action(subnode, user, command);
    return line.rfind("RESULT ", 0) == 0 && line != "RESULT none" ? std::stoi(line.substr(7)) : -1;
}

// Starts the agent and waits until server1 is discovered and one round of its PMI data is
// filed (its EJB rows).
void startAndSettle(SimAgentProcess& agent) {
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return rowsOf(agent, "ZEVEJB", "server1") > 0; }))
        << agent.ctl({"SUBNODES"}).text() << agent.output();
}

// The EJB row of server1's first bean.
std::map<std::string, std::string> beanRow(const SimAgentProcess& agent) {
    auto rows = agent.query({"ZEVEJB"}).where("server_nam", "server1");
    return rows.empty() ? std::map<std::string, std::string>() : rows.front();
}

// The tables fed by server1's PMI data, which the simulated cell reports resources for.
const char* const ResourceTables[] = {"ZEVCONTNR", "ZEVEJB", "ZEVEJBMTD", "ZEVDBCONP", "ZEVAPP",
                                      "ZEVSERVLT", "ZEVTRANS", "ZEVEBOP"};

TEST(EndToEndCell, DiscoversTheMonitoredServersAndFilesTheirPmiData) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startAndSettle(agent));

    // Running, status 3; server2 is excluded: no subnode, no rows.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["status"] == "3"; }))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    EXPECT_TRUE(serverRow(agent, "server2").empty()) << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    CtlAnswer subnodes = agent.ctl({"SUBNODES"});
    EXPECT_TRUE(anyLine(subnodes.lines, std::string("SUBNODE ") + Shop + " product=ZV")) << subnodes.text();
    EXPECT_EQ(countLines(subnodes.lines, "SUBNODE "), 1u) << subnodes.text();

    for (const char* table : ResourceTables) {
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return rowsOf(agent, table, "server1") > 0; }))
            << table << " has no row of server1:\n" << agent.ctl({"QUERY", table}).text();
        EXPECT_EQ(rowsOf(agent, table, "server2"), 0u) << table;
    }

    // Later intervals show the simulated counters grown and the rates there. A bean's creations
    // grow by well under one per interval, so a single interval may show the same whole count.
    auto first = beanRow(agent);
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return beanRow(agent)["sdate_time"] != first["sdate_time"]; }));
    auto second = beanRow(agent);
    ASSERT_EQ(second["bean_name"], first["bean_name"]);
    EXPECT_NE(second["rte_create"], "-1");
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        second = beanRow(agent);
        return second["bean_name"] == first["bean_name"] &&
               std::stoll(second["num_create"]) > std::stoll(first["num_create"]);
    })) << first["bean_name"] << " still creates " << first["num_create"] << ", now " << second["num_create"];
    expectCleanStop(agent);
}

TEST(EndToEndCell, TakeActionCommandsReachTheCellOnlyForAuthorisedUsers) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startAndSettle(agent));

    EXPECT_EQ(actionResult(agent, Shop, "admin", "SETIL HIGH 1"), 0) << agent.output();

    // A user outside TakeActionAuthUsers: 47, and nothing reaches the cell.
    std::size_t calls = countLines(agent.journal(), "setInstruLevel(");
    std::size_t scripts = agent.scriptsLog().size();
    EXPECT_EQ(actionResult(agent, Shop, "nobody", "SETIL HIGH 1"), 47);
    EXPECT_EQ(actionResult(agent, Shop, "nobody", "StopAppSvr"), 47);
    EXPECT_EQ(countLines(agent.journal(), "setInstruLevel("), calls);
    EXPECT_EQ(agent.scriptsLog().size(), scripts);
    EXPECT_TRUE(serverStatusIs(agent, "server1", "3"));

    // Stopping through the stop script: the next ping shows Stopped and the resources go.
    EXPECT_EQ(actionResult(agent, Shop, "admin", "StopAppSvr"), 0) << agent.output();
    // The script runs in the background: the command answers before it has ended.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(agent.scriptsLog(), "stopServer.sh 'server1'"); }));
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverStatusIs(agent, "server1", "5"); }))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return rowsOf(agent, "ZEVEJB", "server1") == 0; }));
    EXPECT_EQ(actionResult(agent, Shop, "admin", "StartAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(agent.scriptsLog(), "startServer.sh 'server1'"); }));
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverStatusIs(agent, "server1", "3"); }));
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return rowsOf(agent, "ZEVEJB", "server1") > 0; }));
    expectCleanStop(agent);
}

// Waits until server1's EJB rows are of a later PMI round than `before`.
bool beanRowsRenewed(const SimAgentProcess& agent, const std::map<std::string, std::string>& before) {
    return SimAgentProcess::waitFor([&] {
        auto now = beanRow(agent);
        return !now.empty() && now["sdate_time"] != before.at("sdate_time");
    });
}

TEST(EndToEndCell, FaultsOfTheCellCostOnlyTheirOwnData) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startAndSettle(agent));

    // A fatal client exception: the collector gets new remote references (refused twice) and
    // the rows come back.
    auto beforeFault = beanRow(agent);
    agent.scenario("on takeSamples server1\n  times 1\n  throw 101 0 server1\nend\n"
                   "on getRemoteReferences\n  times 2\n  throw 101 0 cell\nend\n");
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), "getRemoteReferences(") >= 3; }))
        << agent.output();
    EXPECT_TRUE(beanRowsRenewed(agent, beforeFault)) << agent.output();
    EXPECT_TRUE(agent.running());

    // A stalled ping delays only itself.
    std::size_t pings = countLines(agent.journal(), "pingWASInstances(");
    agent.scenario("on pingWASInstances\n  times 1\n  delay 3000\nend\n");
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), "pingWASInstances(") > pings + 2; }));
    EXPECT_TRUE(beanRowsRenewed(agent, beanRow(agent)));
    expectCleanStop(agent);
}

// server1's thread pools, which the cell reports whenever its PMI call answers.
const std::vector<std::string> Server1ThreadPools{"QUERY", "ZEVTHRDP", "WHERE", "server_nam", "EQ", "server1"};
const char* const PmiNotCollected =
    "ERROR no rows of application server server1: its PMI data could not be collected (0 rows)";

// Asks for server1's thread pools until they come (after a fatal exception the PMI collector
// first renews its client's references); the answer that brought them.
CtlAnswer threadPoolsOnceTheyCome(const SimAgentProcess& agent) {
    CtlAnswer answer;
    SimAgentProcess::waitFor([&] {
        answer = agent.ctl(Server1ThreadPools);
        return answer.status == 0 && answer.last() != "OK 0 rows";
    });
    return answer;
}

// With PMI taken on demand, a query of the running server1 whose PMI call fails (the client's
// recoverable or fatal exception, or a runtime exception that is no client exception at all)
// ends with an ERROR line that names server1, and zevctl exits 1, also when the failure comes
// again at once: server1 runs on, and a failed collection takes none of its stored rows for
// gone (NEW_SAMP 1 answers them); the next query without the failure answers its rows again. A
// request the PMI collector took and never served, while it cannot renew its client after a
// fatal exception, is told the same.
TEST(EndToEndCell, AnOnDemandPmiQueryWhoseCallFailsEndsWithAnError) {
    SimAgentProcess agent(
        SimAgentProcess::Attributes{{"DefaultStatisticInterval", "0"}, {"DefaultMinimumSamplingInterval", "0"}});
    ASSERT_TRUE(agent.start());
    const CtlAnswer whole = threadPoolsOnceTheyCome(agent);
    ASSERT_EQ(whole.status, 0) << whole.text() << agent.output();
    ASSERT_NE(whole.last(), "OK 0 rows") << whole.text();

    struct Failure {
        const char* what;
        const char* scenario;
    };
    const Failure failures[] = {
        {"a recoverable client exception", "on getThreadPoolSample server1\n  throw 120 1 server1 pools\nend\n"},
        {"a runtime exception", "on getThreadPoolSample server1\n  foreign the pool list changed meanwhile\nend\n"},
        {"a fatal client exception", "on getThreadPoolSample server1\n  throw 101 0 cell\nend\n"},
    };
    std::vector<std::string> stored = Server1ThreadPools;
    stored.insert(stored.end(), {"AND", "PARMA", "EQ", "TOP;NEW_SAMP;1"});
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        agent.scenario(failure.scenario);
        for (int again = 0; again < 3; ++again) {
            const CtlAnswer failed = agent.ctl(Server1ThreadPools);
            EXPECT_EQ(failed.status, 1) << failed.text();
            EXPECT_EQ(failed.last(), PmiNotCollected) << failed.text();
        }
        const CtlAnswer kept = agent.ctl(stored);
        EXPECT_EQ(kept.status, 0) << kept.text();
        EXPECT_EQ(kept.last(), whole.last()) << kept.text();
        agent.scenario("");
        const CtlAnswer again = threadPoolsOnceTheyCome(agent);
        EXPECT_EQ(again.last(), whole.last()) << again.text() << agent.output();
    }

    EXPECT_EQ(agent.output().find("ZEV0018I"), std::string::npos) << agent.output();

    // A fatal exception whose client cannot be renewed: the request behind it is taken and
    // completed unserved while the collector keeps trying.
    agent.scenario("on getThreadPoolSample server1\n  times 1\n  throw 101 0 cell\nend\n"
                   "on getRemoteReferences\n  throw 101 0 cell\nend\n");
    const std::size_t renewals = countLines(agent.journal(), "getRemoteReferences(");
    EXPECT_EQ(agent.ctl(Server1ThreadPools).last(), PmiNotCollected);
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), "getRemoteReferences(") > renewals; }))
        << agent.output();
    const CtlAnswer unserved = agent.ctl(Server1ThreadPools);
    EXPECT_EQ(unserved.status, 1) << unserved.text();
    EXPECT_EQ(unserved.last(), PmiNotCollected) << unserved.text();
    agent.scenario("");
    EXPECT_EQ(threadPoolsOnceTheyCome(agent).last(), whole.last()) << agent.output();
    expectCleanStop(agent);
}

// How often the part occurs in the text.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// PMI taken on demand, and every query answered at once: a collection per query.
const SimAgentProcess::Attributes OnDemand{{"DefaultStatisticInterval", "0"}, {"DefaultMinimumSamplingInterval", "0"}};

// The CPU time a process has used so far (user and system), in milliseconds; -1 when it
// cannot be read.
long long cpuMilliseconds(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    // Fields 14 and 15 of the line; the state (field 3) comes first after the name.
    if (field.size() < 13) return -1;
    const long long ticks = std::stoll(field[11]) + std::stoll(field[12]);
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// With PMI taken on demand, two queries of ZEVAPPSRV at once sample server1 twice, as often as
// not within one second: each answer's as_cpu is the CPU time of its own interval, never the
// whole CPU time the server's process has used since it started (server1 of the cell runs in
// the agent's process, whose JVM's start alone takes more than a second of it).
TEST(EndToEndCell, TwoServerQueriesAtOnceShowTheCpuOfTheirIntervalsNotOfTheServersLife) {
    SimAgentProcess agent(OnDemand);
    ASSERT_TRUE(agent.start());
    std::string pid;
    ASSERT_TRUE(SimAgentProcess::waitFor([&] {
        pid = serverRow(agent, "server1")["pid"];
        return !pid.empty() && pid != "-1" && cpuMilliseconds(pid) > 1000;
    })) << agent.ctl({"QUERY", "ZEVAPPSRV"}).text() << agent.output();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CtlAnswer answers[2];
        std::thread other([&] { answers[1] = agent.ctl({"QUERY", "ZEVAPPSRV"}); });
        answers[0] = agent.ctl({"QUERY", "ZEVAPPSRV"});
        other.join();
        const long long whole = cpuMilliseconds(pid);
        for (const CtlAnswer& answer : answers) {
            const auto rows = parseQuery(answer).where("server_nam", "server1");
            ASSERT_EQ(rows.size(), 1u) << answer.text();
            const long long cpu = std::stoll(rows.front().at("as_cpu"));
            EXPECT_LT(cpu, whole / 2) << "int_time " << rows.front().at("int_time") << ", the process's whole CPU "
                                      << whole << " ms\n" << answer.text();
        }
    }
    expectCleanStop(agent);
}

// With server1's PMI collected in the background, the cell's "PMI is not enabled" (its message
// 115) for server1's collections is its whole answer: server1 has no PMI data, so its thread
// pools answer no rows, right after the message and in every round after it, not the rows of
// before. Once the cell answers the collections again, they come back.
TEST(EndToEndCell, AServerWhosePmiIsFoundNotEnabledAnswersNoPmiRows) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startAndSettle(agent));
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return rowsOf(agent, "ZEVTHRDP", "server1") > 0; }))
        << agent.ctl({"QUERY", "ZEVTHRDP"}).text();
    const std::string collection = "takeSamples(\"server1\")";
    agent.scenario("on takeSamples server1\n  throw 115 1 server1 \"PMI is not enabled\"\nend\n");
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return agent.output().find("ZEV0115W") != std::string::npos; }))
        << agent.output();
    // The collection after the one answered so has begun: the server's monitor, which makes
    // both, has filed that one.
    const std::size_t told = countLines(agent.journal(), collection);
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), collection) > told; }));
    const CtlAnswer first = agent.ctl(Server1ThreadPools);
    EXPECT_EQ(first.status, 0) << first.text();
    EXPECT_EQ(first.last(), "OK 0 rows") << first.text();
    // Six rounds on (30 s at the rounds of 5 s).
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), collection) > told + 6; }));
    const CtlAnswer later = agent.ctl(Server1ThreadPools);
    EXPECT_EQ(later.status, 0) << later.text();
    EXPECT_EQ(later.last(), "OK 0 rows") << later.text();
    // Told once: while the server's PMI is known to be off, its 115 is no news.
    EXPECT_EQ(occurrences(agent.output(), "ZEV0115W"), 1u) << agent.output();
    agent.scenario("");
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return rowsOf(agent, "ZEVTHRDP", "server1") > 0; }))
        << agent.ctl({"QUERY", "ZEVTHRDP"}).text();
    expectCleanStop(agent);
}

// After one failed ping the PMI collector renews its client's references. With the cell's
// administrative server down, its status call failing for as long as it is, the renewal has
// done its work once the references answer: it is made once, the status is asked once and then
// once after each ping, and a PMI query asked meanwhile is served.
TEST(EndToEndCell, AnAdministrativeServerThatIsDownCostsTheRecoveryNoCallsOfItsOwn) {
    SimAgentProcess agent(OnDemand);
    ASSERT_TRUE(agent.start());
    const CtlAnswer whole = threadPoolsOnceTheyCome(agent);
    ASSERT_NE(whole.last(), "OK 0 rows") << whole.text() << agent.output();
    const std::size_t renewals = countLines(agent.journal(), "getRemoteReferences(");
    agent.scenario("on getAdminServer\n  throw 101 0 cellmanager\nend\n"
                   "on pingWASInstances\n  times 1\n  throw 120 1 cell\nend\n");
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), "getRemoteReferences(") > renewals; }))
        << agent.output();
    const std::size_t pings = countLines(agent.journal(), "pingWASInstances(");
    const std::size_t statusCalls = countLines(agent.journal(), "getAdminServer(");
    const CtlAnswer served = agent.ctl(Server1ThreadPools, std::chrono::seconds(20));
    EXPECT_EQ(served.status, 0) << served.text();
    EXPECT_EQ(served.last(), whole.last()) << served.text();
    // A few pings on (every 2 s): each asks the status once, nothing else does.
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), "pingWASInstances(") >= pings + 3; }))
        << agent.output();
    const std::vector<std::string> journal = agent.journal();
    EXPECT_EQ(countLines(journal, "getRemoteReferences("), renewals + 1);
    EXPECT_LE(countLines(journal, "getAdminServer("), statusCalls + (countLines(journal, "pingWASInstances(") - pings) + 1);
    EXPECT_EQ(occurrences(agent.output(), "ZEV0101E"), 1u) << agent.output();
    expectCleanStop(agent);
}

// After one failed ping the row delimiter is refused at the start of every new frame of the PMI
// collector, before any of its jobs runs: the frames start no faster than the pause a failing
// job waits (1 s doubling), so a window of a dozen seconds holds a handful of starts, and a
// query asked meanwhile is answered at once, told that the data could not be collected. Once
// the delimiter is taken again, the queries are served.
TEST(EndToEndCell, ARefusedDelimiterStartsTheCollectorsFramesNoFasterThanItsPause) {
    SimAgentProcess agent(OnDemand);
    ASSERT_TRUE(agent.start());
    const CtlAnswer whole = threadPoolsOnceTheyCome(agent);
    ASSERT_NE(whole.last(), "OK 0 rows") << whole.text() << agent.output();
    const std::size_t starts = countLines(agent.journal(), "setDelimiter(");
    agent.scenario("on setDelimiter\n  throw 120 1 cell\nend\n"
                   "on pingWASInstances\n  times 1\n  throw 120 1 cell\nend\n");
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return countLines(agent.journal(), "setDelimiter(") > starts; }))
        << agent.output();
    const auto refused = std::chrono::steady_clock::now();
    const CtlAnswer unserved = agent.ctl(Server1ThreadPools, std::chrono::seconds(20));
    EXPECT_EQ(unserved.status, 1) << unserved.text();
    EXPECT_EQ(unserved.last(), PmiNotCollected) << unserved.text();
    // A window the test measures: more time only lets the pause grow.
    SimAgentProcess::waitFor([&] { return std::chrono::steady_clock::now() - refused >= std::chrono::seconds(12); });
    EXPECT_LE(countLines(agent.journal(), "setDelimiter("), starts + 8) << agent.output();
    agent.scenario("");
    EXPECT_EQ(threadPoolsOnceTheyCome(agent).last(), whole.last()) << agent.output();
    expectCleanStop(agent);
}

TEST(EndToEndCell, TheDataCollectorOfAServerConnectsAndCollects) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startAndSettle(agent));

    {
        CollectorStandIn collector("e2e", ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR);
        ASSERT_NO_FATAL_FAILURE(connectCollector(agent, collector, "server1"));
        // Thread samples come only with a profiler collection; the agent's trace shows what
        // each poll of server1's collector filed.
        const char* filedThreads = "Collection Sample Type Thread with ";
        EXPECT_FALSE(agent.output().find(filedThreads) != std::string::npos);
        EXPECT_EQ(actionResult(agent, Shop, "admin", "JVMSTAT Type=T"), 0) << agent.output();
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(collector.journal(), "received(InitiateCollection"); }));
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return agent.output().find(filedThreads) != std::string::npos; }))
            << agent.output();
    }
    // The stand-in is killed as it goes: that costs only its own connection.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["prof_aval"] == "0"; }));
    EXPECT_TRUE(serverStatusIs(agent, "server1", "3"));
    expectCleanStop(agent);
}

// The number of the one application trace file in the agent's trace folder ("zev<n>.trc").
std::string traceId(const SimAgentProcess& agent) {
    const std::set<std::string> ids = agent.traceIds();
    return ids.empty() ? std::string() : *ids.begin();
}

// Each of the Take Action command words once, through zevctl, to server1 with its data
// collector connected: the RESULT line, code and text, and what reached the data collector
// (its journal), the cell (the client's journal) or its scripts (the scripts log).
enum class Reaches { Nothing, Collector, Cell, Scripts };

struct CommandCase {
    const char* command;
    const char* result;
    Reaches reaches;
    const char* mark;  // a line of that journal or log the command adds
};

const CommandCase CommandWords[] = {
    {"JVMSTAT Type=CTMHG", "RESULT 0 OK", Reaches::Collector, "received(InitiateCollection "},
    {"CollectWorkload ClassType=Servlet 'ClassNames=(com.telvor.shop.*)'", "RESULT 0 OK", Reaches::Collector,
     "received(CollectWorkload "},
    {"SetExceptionWorkload Name=java.lang.IllegalStateException Max=5", "RESULT 0 OK", Reaches::Collector,
     "received(SetExceptionWorkload "},
    {"StartWATrace", "RESULT 0 OK", Reaches::Collector, "received(WADetailedTrace "},
    {"StopWATrace", "RESULT 0 OK", Reaches::Collector, "received(WADetailedTrace "},
    {"StartHeapCollection 'Classes=(com.telvor.shop.*)' Level=low", "RESULT 0 OK", Reaches::Collector,
     "received(HeapCollection "},
    {"SetLockAnalysisLevel CollectionLevel=high MinimumCost=0", "RESULT 0 OK", Reaches::Collector,
     "received(MonitorCollection "},
    {"GCCollect Collect=Y", "RESULT 0 OK", Reaches::Collector, "received(CollectGCData "},
    {"SetInflightThreshold Value=5", "RESULT 0 OK", Reaches::Collector, "received(SetInflightThreshold "},
    {"SetCapturePercent Workload=50", "RESULT 0 OK", Reaches::Collector, "received(SetCapturePercent "},
    {"StartAppTrace WorkloadType=Servlet MaxEntries=10", "RESULT 0 OK", Reaches::Collector, "received(StartTrace "},
    {"StopAppTrace", "RESULT 0 OK", Reaches::Collector, "received(StopTrace "},
    // The trace the stand-in wrote: the command removes its file (checked below).
    {"DeleteTrace ID=<trace>", "RESULT 0 OK", Reaches::Nothing, ""},
    {"RefreshInstrumentation FileName=shop.xml", "RESULT 0 OK", Reaches::Collector,
     "received(RefreshInstrumentation "},
    {"ConfigurationSetup Workload=N VerboseGC=N", "RESULT 0 OK", Reaches::Cell,
     "processConfigRequest(\"server1\", false, false)"},
    {"SETIL HIGH 1", "RESULT 0 OK", Reaches::Cell,
     "setInstruLevel(\"server1\", [\"pmi\", \"threadPoolModule\", \"ORB.thread.pool\"], 7)"},
    {"DUMPJVM", "RESULT 0 OK", Reaches::Collector, "received(DumpJVM "},
    {"Kill 123", "RESULT 0 OK", Reaches::Collector, "received(KillThread "},
    {"AgentHeapStats", "RESULT 0 OK", Reaches::Nothing, ""},
    {"AgentHeapDump", "RESULT 0 OK", Reaches::Nothing, ""},
    {"DiscoverServers", "RESULT 0 OK", Reaches::Cell, "getWASInstances("},
    {"StopAppSvr", "RESULT 0 OK", Reaches::Scripts, "stopServer.sh 'server1'"},
    {"StartAppSvr", "RESULT 0 OK", Reaches::Scripts, "startServer.sh 'server1'"},
    {"RecycleAppSvr", "RESULT 0 OK", Reaches::Scripts, "startServer.sh 'server1'"},
};

TEST(EndToEndCell, EveryCommandWordAnswersThroughZevctl) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startAndSettle(agent));
    CollectorStandIn collector("e2e", ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR);
    ASSERT_NO_FATAL_FAILURE(connectCollector(agent, collector, "server1"));

    // The agent's own list of its commands (HELP ACTIONS) names each word once, with an example
    // that is one of the commands run here, so every example it shows is seen to work.
    CtlAnswer help = agent.ctl({"HELP", "ACTIONS"});
    ASSERT_EQ(help.status, 0) << help.text();
    std::size_t examples = 0;
    for (const std::string& line : help.lines) {
        const std::string lead = "      example: ";
        if (line.rfind(lead, 0) != 0) continue;
        ++examples;
        // What the example changes stands beside it, in parentheses after two blanks.
        std::string example = std::regex_replace(line.substr(lead.size()), std::regex("  \\(.*\\)$"), "");
        // The trace's id is the clock's: the example reads it from ZEVAPPTF, here it is put in.
        example = std::regex_replace(example, std::regex("^DeleteTrace ID=.*$"), "DeleteTrace ID=<trace>");
        EXPECT_TRUE(std::any_of(std::begin(CommandWords), std::end(CommandWords),
                                [&](const CommandCase& c) { return example == c.command; }))
            << example << " is not among the commands run here";
    }
    EXPECT_EQ(examples, std::size(CommandWords)) << help.text();

    auto marks = [&](const CommandCase& c) -> std::size_t {
        switch (c.reaches) {
        case Reaches::Collector: return countLines(collector.journal(), c.mark);
        case Reaches::Cell: return countLines(agent.journal(), c.mark);
        case Reaches::Scripts: return countLines(agent.scriptsLog(), c.mark);
        case Reaches::Nothing: break;
        }
        return 0;
    };
    for (const CommandCase& c : CommandWords) {
        std::string command = c.command;
        std::size_t mark = command.find("<trace>");
        std::string trace = mark == std::string::npos ? std::string() : traceId(agent);
        if (mark != std::string::npos)
            command.replace(mark, 7, trace);
        std::size_t before = marks(c);
        EXPECT_EQ(agent.action(Shop, "admin", command), c.result) << command;
        // Scripts run in the background: the command answers before they end.
        if (c.reaches != Reaches::Nothing) {
            EXPECT_TRUE(SimAgentProcess::waitFor([&] { return marks(c) > before; })) << command;
        }
        if (!trace.empty()) {
            EXPECT_EQ(traceId(agent), "") << command;
        }
    }
    // The recycle's start brings the server back.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverStatusIs(agent, "server1", "3"); }));
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
