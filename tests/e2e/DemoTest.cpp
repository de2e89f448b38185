// The demo as a person runs it: the real zevagent on the demo's parameter file (with the test
// cell's short intervals) against the simulated cell whose server1 runs as the demo starts it:
// its process is the data-collector stand-in, which reports to the agent's collector port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/kcmp.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SimAgentProcess.h"
#include "tests/support/ChildProcess.h"

namespace zevtest {
namespace {

// server1's subnode: its alias, the agent id and the version-5 servers' suffix (sim/zev.xml).
const char* const Shop = "shop:demo:ZEV5";
// What the agent says of a StartAppSvr whose script the cell refused (server1 runs already), up
// to the process id the script names.
const char* const StartRefused = "ZEV0072E Take Action command StartAppSvr failed for application server server1: "
                                 "the start script ended with exit status 1 and said \"SIMS0005E: Server server1 is "
                                 "already running with process id ";

std::map<std::string, std::string> serverRow(const SimAgentProcess& agent, const std::string& server) {
    auto rows = agent.query({"ZEVAPPSRV"}).where("server_nam", server);
    return rows.empty() ? std::map<std::string, std::string>() : rows.front();
}

bool collectorAvailable(const SimAgentProcess& agent) { return serverRow(agent, "server1")["prof_aval"] == "1"; }

int actionResult(const SimAgentProcess& agent, const std::string& command) {
    std::string line = agent.action(Shop, "admin", command);
    return line.rfind("RESULT ", 0) == 0 && line != "RESULT none" ? std::stoi(line.substr(7)) : -1;
}

// A process that has ended but that nobody has reaped (an orphan, where the system's first process
// reaps none) runs no more.
bool processRuns(pid_t pid) {
    if (pid <= 0 || kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() || line[name + 2] != 'Z';
}

// The kinds of sample a background poll of server1's collector files, by the names the agent's
// poll trace gives them ("Collection Sample Type <name> with <n> samples"). Heap (13), class heap
// detail (58) and heap object references (61) are polled only on demand, by their tables.
const char* const BackgroundKinds[] = {
    "Thread", "Method", "Contention", "Garbage Collection", "Garbage Collection Allocation Failure Detail",
    "Garbage Collection Cycle Detail", "Class Heap Summary", "Workload Heap Usage", "Heap Allocation By Method",
    "Workload Summary", "Workload Detail", "HTTPSession Detail", "DataSource Detail", "MQAccess Detail",
    "Workload Exceptionl", "Application Server Overview", "Inflight Workload Summary", "Inflight Workload Detail",
    "CTG Summary", "Lock Contention Detailed by Workload", "Lock Contention Detailed by Class Method",
    "Lock Access Summary by Class Method", "Lock Access Detailed"};

std::size_t filings(const std::string& output, const std::string& kind) {
    std::string line = "Collection Sample Type " + kind + " with ";
    std::size_t count = 0;
    for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++count;
    return count;
}

bool filedEveryKind(const SimAgentProcess& agent, const std::map<std::string, std::size_t>& before) {
    std::string output = agent.output();
    return std::all_of(std::begin(BackgroundKinds), std::end(BackgroundKinds), [&](const char* kind) {
        auto it = before.find(kind);
        return filings(output, kind) > (it == before.end() ? 0 : it->second);
    });
}

std::map<std::string, std::size_t> filingCounts(const SimAgentProcess& agent) {
    std::map<std::string, std::size_t> counts;
    std::string output = agent.output();
    for (const char* kind : BackgroundKinds) counts[kind] = filings(output, kind);
    return counts;
}

std::string missingKinds(const SimAgentProcess& agent, const std::map<std::string, std::size_t>& before) {
    std::string missing, output = agent.output();
    for (const char* kind : BackgroundKinds) {
        auto it = before.find(kind);
        if (filings(output, kind) <= (it == before.end() ? 0 : it->second)) missing += std::string(" [") + kind + "]";
    }
    return missing;
}

// The data collector of process `pid` has ended its start sequence: the agent has polled it
// since its PING. The agent polls a collector only once the requests it starts it with have
// been answered, so a stop from here on cuts no collector in the midst of its start.
bool startSequenceEnded(const SimAgentProcess& agent, pid_t pid) {
    const std::string ping = "sent(Ping 13=1 4=" + std::to_string(pid) + " ";
    bool pinged = false, polled = false;
    for (const std::string& line : agent.collectorJournal()) {
        if (line.find(ping) != std::string::npos) {
            // A new connection of the process starts its sequence anew.
            pinged = true;
            polled = false;
        } else if (pinged && line.find("received(Poll ") != std::string::npos) {
            polled = true;
        }
    }
    return polled;
}

// The agent's messages of error severity (E and S) in its output.
std::string errorSeverityMessages(const std::string& output) {
    std::string found;
    std::regex message(" ZEV[0-9]{4}[ES] ");
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, message)) found += line + "\n";
    return found;
}

TEST(EndToEndDemo, Server1sDataCollectorIsAdmittedFilesEveryKindAndFollowsStopStartAndRecycle) {
    SimAgentProcess agent;
    // The server runs before the agent, as the demo starts it: its process is the stand-in.
    ASSERT_TRUE(agent.startServer("server1"));
    pid_t first = agent.serverProcess("server1");
    ASSERT_TRUE(processRuns(first));
    ASSERT_TRUE(agent.start());

    // Admitted as server1's collector: the PING's process id is the one the status rows report.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); }, std::chrono::seconds(120)))
        << agent.output();
    // The server's row shows the process with its next PMI round.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["pid"] == std::to_string(first); }))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    EXPECT_NE(agent.output().find("A data collector has connected for application server server1"), std::string::npos);
    EXPECT_TRUE(anyLine(agent.collectorJournal(), "sent(Ping 13=1 4=" + std::to_string(first) + " "));

    // Every kind the background polls ask for is filed, again and again (the values move).
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return filedEveryKind(agent, {}); }, std::chrono::seconds(120)))
        << "not filed:" << missingKinds(agent, {});
    auto once = filingCounts(agent);
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return filedEveryKind(agent, once); }, std::chrono::seconds(60)))
        << "not filed again:" << missingKinds(agent, once);

    // The server's process writes its log as it runs.
    std::size_t logged = readLines(agent.serverLog("server1")).size();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return readLines(agent.serverLog("server1")).size() > logged; },
                                         std::chrono::seconds(30)));

    // StopAppSvr: the stop script ends the process, and with it the collector's connection.
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return startSequenceEnded(agent, first); })) << agent.output();
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !processRuns(first); }, std::chrono::seconds(30)));
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !collectorAvailable(agent); }, std::chrono::seconds(60)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["status"] == "5"; }))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();

    // StartAppSvr: a new process, admitted again, whose samples are filed.
    auto beforeStart = filingCounts(agent);
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return processRuns(agent.serverProcess("server1")); }));
    pid_t second = agent.serverProcess("server1");
    EXPECT_NE(second, first);
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); }, std::chrono::seconds(120)))
        << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["pid"] == std::to_string(second); }))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return filedEveryKind(agent, beforeStart); }, std::chrono::seconds(120)))
        << "not filed after the start:" << missingKinds(agent, beforeStart);

    // RecycleAppSvr: the stop ends the process, the start brings the next one, admitted again.
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return startSequenceEnded(agent, second); })) << agent.output();
    EXPECT_EQ(actionResult(agent, "RecycleAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        pid_t now = agent.serverProcess("server1");
        return now != second && processRuns(now);
    }));
    pid_t third = agent.serverProcess("server1");
    EXPECT_FALSE(processRuns(second));
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        return collectorAvailable(agent) && serverRow(agent, "server1")["pid"] == std::to_string(third);
    }, std::chrono::seconds(120))) << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();

    expectCleanStop(agent);
    // The agent's end ends no server: the demo's end (here the cell's) does.
    EXPECT_TRUE(processRuns(third));
    // Stops, starts and the recycle asked for, and the agent's own stop, are routine: the
    // connections the agent closes for them are no errors.
    EXPECT_EQ(errorSeverityMessages(agent.output()), "");
}

// A server whose process is killed (a crash) is reported stopped by its cell, as a real cell
// reports it; on the demo's intervals the agent shows it not running within one status round.
TEST(EndToEndDemo, AServerWhoseProcessIsKilledShowsNotRunningWithinAStatusRound) {
    SimAgentProcess agent({{"DiscoverInterval", "5"}, {"TimeBetweenPings", "30"}, {"DefaultStatisticInterval", "60"}});
    ASSERT_TRUE(agent.startServer("server1"));
    const pid_t running = agent.serverProcess("server1");
    ASSERT_TRUE(processRuns(running));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor(
        [&] { return collectorAvailable(agent) && serverRow(agent, "server1")["pid"] == std::to_string(running); },
        std::chrono::seconds(120)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    ASSERT_EQ(serverRow(agent, "server1")["status"], "3");

    ASSERT_EQ(kill(running, SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["status"] != "3"; },
                                         std::chrono::seconds(70)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    std::printf("server1 shown not running %lld s after the kill\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::steady_clock::now() - killed)
                                           .count()));
    EXPECT_EQ(serverRow(agent, "server1")["status"], "5") << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    // The crash left the state file as it was: the start script starts the server again.
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        const pid_t now = agent.serverProcess("server1");
        return now != running && processRuns(now);
    }));
    expectCleanStop(agent);
}

// At the system's thread limit, once server1 runs and its data collector is admitted, the agent
// serves on as far as it can: its console tells a client it has no thread for it, and SIGTERM
// ends it as it ends an agent that has threads (status 0, every agent thread ended), its
// shut-down run without its watchdog, never by an exception that aborts the process.
TEST(EndToEndDemo, AtTheThreadLimitTheConsoleSaysSoAndSigtermEndsTheAgentAsEver) {
    SimAgentProcess agent;
    agent.preloadThreadRefusals();
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); }, std::chrono::seconds(120)))
        << agent.output();
    agent.refuseThreads(true);
    const CtlAnswer refused = agent.ctl({"TABLES"});
    EXPECT_EQ(refused.status, 1) << refused.text();
    EXPECT_EQ(refused.last().rfind("ERROR no thread to serve the request: ", 0), 0u) << refused.text();
    expectCleanStop(agent);
    const std::string out = agent.output();
    EXPECT_NE(out.find("console: no thread to serve a request, its client is told so and closed"), std::string::npos)
        << out;
    EXPECT_NE(out.find("The shut-down runs without its watchdog"), std::string::npos) << out;
    EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
    agent.refuseThreads(false);
}

// The first line of the output that holds `part`; npos when none does.
std::size_t firstLineWith(const std::vector<std::string>& lines, const std::string& part) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos) return i;
    return std::string::npos;
}

// The demo as clients see it from the console's first answer. While server1's data collector
// has not connected, its collections are not known, not disabled: clients that query the
// collector tables every 0.2 s hear of no disabled collector before it is admitted. Then
// what the console cannot use is refused naming it (exit 1), a PARMA text is answered as far
// as it can be read, the agent's own node is a subnode a request may name, and server2, which
// nothing started, shows as the cell knows it: stopped, without a process.
TEST(EndToEndDemo, ClientsFromTheFirstAnswerHearNoDisabledCollectorAndWhatCannotBeUsedIsRefused) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    // Profiler, workload analysis, garbage collection and heap analysis data.
    const char* const collectorTables[] = {"ZEVTHREAD", "ZEVWKLDD", "ZEVGC", "ZEVHUSUM"};
    const auto admitted = [&] { return agent.output().find("ZEV0012I") != std::string::npos; };
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        for (const char* table : collectorTables) agent.ctl({"QUERY", table});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return admitted();
    }, std::chrono::seconds(180))) << agent.output();
    const std::vector<std::string> lines = readLines(agent.folder() / "agent.out");
    const std::size_t firstAdmission = firstLineWith(lines, "ZEV0012I");
    ASSERT_NE(firstAdmission, std::string::npos);
    const std::size_t firstWarning = firstLineWith(lines, "ZEV0028W");
    EXPECT_TRUE(firstWarning == std::string::npos || firstWarning > firstAdmission) << lines.at(firstWarning);

    // The agent's own node: the originnode of its server-status rows.
    QueryRows statusRows = agent.query({"ZEVAPSST"});
    ASSERT_TRUE(statusRows.ok) << statusRows.error;
    ASSERT_FALSE(statusRows.rows.empty());
    const std::string ownNode = statusRows.rows.front()["originnode"];
    ASSERT_FALSE(ownNode.empty());

    struct Refused {
        std::vector<std::string> words;
        std::string error;
    };
    const std::string unknown =
        "ERROR unknown subnode nope:x:ZEV5 (SUBNODES lists them; the agent's own node is " + ownNode + ")";
    const Refused refused[] = {
        {{"QUERY", "ZEVTHREAD", "SUBNODE=nope:x:ZEV5"}, unknown},
        {{"QUERY", "ZEVAPSST", "SUBNODE=nope:x:ZEV5"}, unknown},
        {{"QUERY", "ZEVTHREAD", "WHERE", "pid", "GT", "99999999999999999999"},
         "ERROR the value 99999999999999999999 of integer column PID is out of range (-2147483648 to 2147483647)"},
        {{"QUERY", "ZEVTHREAD", "WHERE", "pid", "GT", "abc"}, "ERROR the value \"abc\" of integer column PID is no number"},
    };
    for (const Refused& r : refused) {
        CtlAnswer answer = agent.ctl(r.words);
        EXPECT_EQ(answer.status, 1) << answer.text();
        EXPECT_EQ(answer.lines, std::vector<std::string>{r.error}) << answer.text();
    }

    // A PARMA that asks for no order or no limit the table can give answers every row: the
    // count of a plain answer before and after it, taken again should a poll fall between.
    const auto everyRow = [&](const std::string& table, const std::string& parma) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const CtlAnswer before = agent.ctl({"QUERY", table});
            const CtlAnswer asked = agent.ctl({"QUERY", table, "WHERE", "PARMA", "EQ", parma});
            const CtlAnswer after = agent.ctl({"QUERY", table});
            EXPECT_EQ(asked.status, 0) << asked.text();
            if (before.last() != after.last()) continue;
            EXPECT_EQ(asked.last(), before.last()) << parma << "\n" << asked.text();
            return;
        }
        ADD_FAILURE() << table << " kept changing under " << parma;
    };
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return agent.query({"ZEVTHREAD"}).rows.size() > 2; }))
        << agent.ctl({"QUERY", "ZEVTHREAD"}).text();
    for (const char* parma : {"ROWS;5", "TOP;COLUMN;thread_nam;ROWS;2", "TOP;COLUMN;nosuch;ROWS;3", "garbage"})
        everyRow("ZEVTHREAD", parma);
    // What the reading passed over, in the flow trace of ZEVCAFLT, as the README shows it.
    EXPECT_NE(agent.output().find("Table ZEVTHREAD passes over COLUMN nosuch (no sort column of the table: no sorting)"),
              std::string::npos)
        << agent.output();
    // A later pair replaces an earlier one; ROWS takes its leading number.
    CtlAnswer replaced = agent.ctl({"QUERY", "ZEVTHREAD", "SUBNODE=" + std::string(Shop), "WHERE", "PARMA", "EQ",
                                    "TOP;COLUMN;nosuch;COLUMN;cpu_pct;ROWS;2rows"});
    EXPECT_EQ(replaced.status, 0) << replaced.text();
    EXPECT_EQ(replaced.last(), "OK 2 rows") << replaced.text();
    // ZEVEJB cuts to ROWS whatever the COLUMN, a name column included.
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return agent.query({"ZEVEJB"}).rows.size() > 2; }))
        << agent.ctl({"QUERY", "ZEVEJB"}).text();
    CtlAnswer beans = agent.ctl({"QUERY", "ZEVEJB", "WHERE", "PARMA", "EQ", "TOP;COLUMN;bean_name;ROWS;2"});
    EXPECT_EQ(beans.status, 0) << beans.text();
    EXPECT_EQ(beans.last(), "OK 2 rows") << beans.text();
    // The agent's own node answers the rows that carry it.
    QueryRows own = agent.query({"ZEVAPSST", "SUBNODE=" + ownNode});
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_EQ(own.rows.size(), statusRows.rows.size());
    EXPECT_EQ(own.where("originnode", ownNode).size(), own.rows.size());

    CtlAnswer top = agent.ctl({"QUERY", "ZEVTHREAD", "SUBNODE=" + std::string(Shop), "WHERE", "PARMA", "EQ",
                               "TOP;COLUMN;cpu_pct;ROWS;3"});
    EXPECT_EQ(top.status, 0) << top.text();

    QueryRows status = agent.query({"ZEVAPSST"});
    ASSERT_TRUE(status.ok) << status.error;
    auto server2 = status.where("server_nam", "server2");
    ASSERT_EQ(server2.size(), 1u) << agent.ctl({"QUERY", "ZEVAPSST"}).text();
    // Stopped, and no process: the table shows a pid that is not known as -1.
    EXPECT_EQ(server2.front()["status"], "5");
    EXPECT_EQ(server2.front()["pid"], "-1");
    EXPECT_NE(agent.output().find("server2 has been discovered; its status is Stopped"), std::string::npos);
    expectCleanStop(agent);
}

// The cell's start script refuses a server whose process runs, with status 1 and a message:
// of two starts at once one starts the process and the other is refused, and so is a start
// after them. The stop script ends the one process.
TEST(EndToEndDemo, TheStartScriptRefusesARunningServerSoTwoStartsAtOnceLeaveOneProcess) {
    SimAgentProcess cell;
    std::vector<int> statuses = cell.startServerAtOnce("server1", 2);
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{0, 1})) << cell.scriptsOutput();
    const pid_t running = cell.serverProcess("server1");
    EXPECT_TRUE(processRuns(running));
    EXPECT_EQ(cell.serverProcesses("server1"), std::vector<pid_t>{running});
    EXPECT_EQ(cell.startServerAtOnce("server1", 1), std::vector<int>{1});
    EXPECT_EQ(cell.serverProcess("server1"), running);
    EXPECT_NE(cell.scriptsOutput().find("Server server1 is already running with process id " + std::to_string(running)),
              std::string::npos)
        << cell.scriptsOutput();
    EXPECT_EQ(cell.stopServer("server1"), 0);
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return cell.serverProcesses("server1").empty(); },
                                         std::chrono::seconds(30)));
}

// Whether a process whose parent is `parent` runs the program `name` (its /proc comm).
bool runsChild(pid_t parent, const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm;
        pid_t ppid = 0;
        char state = 0;
        // pid (comm) state ppid: the names of the cell's programs hold no blank.
        if (stat >> pid >> comm >> state >> ppid && ppid == parent && comm == "(" + name + ")")
            return true;
    }
    return false;
}

// The stop script ends the server's process and records the stop under the state file's lock:
// while another script holds the lock (here the test, as a start would), the stop waits for it
// and the process runs on. A start sent right behind the stop (the agent runs StopAppSvr's and
// StartAppSvr's scripts without waiting for them) waits beside it; once the lock is free, which
// of the two goes first is the scheduler's choice, and either way the state file holds the one
// process left running, or none and 0: a start never sees the process gone before the stop is
// recorded, to be recorded over as stopped.
TEST(EndToEndDemo, TheStopScriptEndsTheServersProcessOnlyUnderTheStateFilesLock) {
    SimAgentProcess cell;
    ASSERT_TRUE(cell.startServer("server1"));
    const pid_t running = cell.serverProcess("server1");
    ASSERT_TRUE(processRuns(running));
    int lock = open(cell.stateLock().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const pid_t stop = cell.spawnScript("stopServer.sh", "server1");
    ASSERT_GT(stop, 0);
    // The script waits for the lock in its flock command.
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return runsChild(stop, "flock"); }, std::chrono::seconds(25)));
    EXPECT_TRUE(processRuns(running));
    EXPECT_EQ(cell.serverProcess("server1"), running);
    const pid_t start = cell.spawnScript("startServer.sh", "server1");
    ASSERT_GT(start, 0);
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return runsChild(start, "flock"); }, std::chrono::seconds(25)));
    EXPECT_TRUE(processRuns(running));
    flock(lock, LOCK_UN);
    close(lock);
    EXPECT_EQ(SimAgentProcess::waitScript(stop), 0) << cell.scriptsOutput();
    const int started = SimAgentProcess::waitScript(start);
    EXPECT_FALSE(processRuns(running));
    const pid_t held = cell.serverProcess("server1");
    // The start went first and was refused (1), or went second and started the server (0).
    EXPECT_EQ(cell.serverProcesses("server1"), started == 0 ? std::vector<pid_t>{held} : std::vector<pid_t>{})
        << "start: " << started << ", state: " << held << "\n" << cell.scriptsOutput();
    EXPECT_EQ(held != 0, started == 0) << "start: " << started << ", state: " << held;
    EXPECT_EQ(cell.stopServer("server1"), 0);
    EXPECT_EQ(cell.serverProcess("server1"), 0);
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return cell.serverProcesses("server1").empty(); },
                                         std::chrono::seconds(30)));
}

// server1 runs and its collector is admitted, its start sequence over: a stop from here on cuts
// no collector in the midst of its start.
::testing::AssertionResult server1Admitted(const SimAgentProcess& agent, pid_t running) {
    if (!SimAgentProcess::waitFor([&] {
            return collectorAvailable(agent) && serverRow(agent, "server1")["pid"] == std::to_string(running) &&
                   startSequenceEnded(agent, running);
        }, std::chrono::seconds(120)))
        return ::testing::AssertionFailure() << agent.ctl({"QUERY", "ZEVAPPSRV"}).text() << agent.output();
    return ::testing::AssertionSuccess();
}

// The cell's server1 started (its process in `running`), then the agent, until server1's
// collector is admitted as above.
::testing::AssertionResult startedWithServer1Admitted(SimAgentProcess& agent, pid_t& running) {
    if (!agent.startServer("server1")) return ::testing::AssertionFailure() << "server1 did not start";
    running = agent.serverProcess("server1");
    if (!processRuns(running)) return ::testing::AssertionFailure() << "server1's process " << running << " is gone";
    if (!agent.start()) return ::testing::AssertionFailure() << "the agent did not start" << agent.output();
    return server1Admitted(agent, running);
}

// The agent keeps its rounds on its steady clock, whatever its time of day does (a time
// service's correction, an operator's change, a resumed virtual machine). With its time of day
// stepped 120 s back, server1's data collector, polled every 2 s, is polled on; stepped on to
// 240 s behind, server1 stopped by the cell's own script shows stopped in the status table
// within the next rounds of 5 s, where a round timed by the time of day waits out the step.
TEST(EndToEndDemo, ATimeOfDaySteppedBackHoldsBackNeitherPollsNorStatusRounds) {
    SimAgentProcess agent(SimAgentProcess::Attributes{{"TimeBetweenPings", "5"}});
    agent.preloadTimeOfDaySteps();
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    auto polls = [&] { return countLines(agent.collectorJournal(), "received(Poll "); };

    agent.stepTimeOfDay(-120);
    const std::size_t before = polls();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return polls() >= before + 2; }, std::chrono::seconds(60)))
        << agent.output();

    agent.stepTimeOfDay(-240);
    auto status = [&] {
        auto rows = agent.query({"ZEVAPSST"}).where("server_nam", "server1");
        return rows.empty() ? std::string() : rows.front()["status"];
    };
    ASSERT_EQ(status(), "3") << agent.ctl({"QUERY", "ZEVAPSST"}).text();
    ASSERT_EQ(agent.stopServer("server1"), 0) << agent.scriptsOutput();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return status() == "5"; }, std::chrono::seconds(60)))
        << agent.ctl({"QUERY", "ZEVAPSST"}).text();
    expectCleanStop(agent);
}

// StopAppSvr on the demo's 6.1 cell answers once stopServer.sh has started. Here the script fails
// at once and stops nothing (the state file's lock is a folder it cannot open): message 72 names
// the failed stop and the script's exit status, and the next status rounds find server1 running
// in the same process and admit its collector again, long before the 50 s a stopped process may
// still be reported running, and its methods are answered.
TEST(EndToEndDemo, AStopWhoseScriptFailsGivesTheServerBackWithTheNextStatusRound) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));

    ASSERT_TRUE(std::filesystem::remove(agent.stateLock()));
    ASSERT_TRUE(std::filesystem::create_directory(agent.stateLock()));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    const std::string failed = "ZEV0072E Take Action command StopAppSvr failed for application server server1: "
                               "the stop script ended with exit status 2 and said \"";
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return agent.output().find(failed) != std::string::npos; },
                                         std::chrono::seconds(30)))
        << agent.output();
    // Within the stop's patience, which a round would otherwise wait out.
    EXPECT_TRUE(SimAgentProcess::waitFor(
        [&] {
            return serverRow(agent, "server1")["status"] == "3" && collectorAvailable(agent) &&
                   serverRow(agent, "server1")["pid"] == std::to_string(running);
        },
        std::chrono::seconds(30)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    std::printf("server1 running again %lld ms after StopAppSvr\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    EXPECT_TRUE(processRuns(running));
    EXPECT_TRUE(SimAgentProcess::waitFor(
        [&] { return !agent.query({"ZEVMETHD"}).where("server_nam", "server1").empty(); }, std::chrono::seconds(60)))
        << agent.ctl({"QUERY", "ZEVMETHD"}).text();
    std::filesystem::remove(agent.stateLock());
    expectCleanStop(agent);
}

// StartAppSvr a second after StopAppSvr, while the stopped process still runs (both scripts wait
// for the state file's lock, which the test holds, and the cell reports the process running):
// the start does not make that process live again. The status rounds leave server1
// StopRequested, log no message 17 and admit no collector of that process, which keeps trying
// to connect.
TEST(EndToEndDemo, AStartRightAfterAStopDoesNotMakeTheStoppedProcessLiveAgain) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));

    int lock = open(agent.stateLock().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::size_t before = agent.output().size();
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    // Rounds after the start, and the stopped process's collector tried again since.
    const std::size_t pings = countLines(agent.journal(), "pingWASInstances(");
    const std::string ping = "sent(Ping 13=1 4=" + std::to_string(running) + " ";
    const std::size_t tried = countLines(agent.collectorJournal(), ping);
    const bool waited = SimAgentProcess::waitFor(
        [&] {
            return countLines(agent.journal(), "pingWASInstances(") >= pings + 3 &&
                   countLines(agent.collectorJournal(), ping) > tried;
        },
        std::chrono::seconds(20));
    const std::string since = agent.output().substr(before);
    const std::string status = serverRow(agent, "server1")["status"];
    const std::string rows = agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    // The scripts go on: the stop ends the process; the start, after it or refused before it.
    flock(lock, LOCK_UN);
    close(lock);
    EXPECT_TRUE(waited) << agent.output();
    EXPECT_TRUE(processRuns(running));
    EXPECT_EQ(since.find("ZEV0017I"), std::string::npos) << since;
    EXPECT_EQ(since.find("A data collector has connected for application server server1"), std::string::npos)
        << since;
    EXPECT_EQ(status, "7") << rows;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !processRuns(running); }, std::chrono::seconds(60)));
    expectCleanStop(agent);
}

// StartAppSvr a second after StopAppSvr, while the stopped process still runs: the cell refuses
// the start ("already running", exit status 1). StartAppSvr answers RESULT 0 and message 71 once
// its script has started, as on this road; the script's failure is then told with message 72,
// which names StartAppSvr and how its script ended. The stop goes on and ends the process, and
// the server is filed stopped. Here the stop takes effect late because the cell's stop script
// waits for the test before it runs, so the start meets the process for certain.
TEST(EndToEndDemo, AStartTheCellRefusesWhileTheStoppedProcessStillRunsIsTold) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));

    namespace fs = std::filesystem;
    const fs::path bin = agent.stateLock().parent_path().parent_path() / "bin";
    const fs::path go = agent.folder() / "stop-may-go", waiting = agent.folder() / "stop-waits";
    // The cell's script is kept under another name; the copy's may be a link to the source's.
    fs::rename(bin / "stopServer.sh", bin / "cell-stopServer.sh");
    std::ofstream(bin / "stopServer.sh") << "#!/bin/sh\n: > '" << waiting.string() << "'\nwhile [ ! -e '" << go.string()
                                         << "' ]; do sleep 0.1; done\nexec \"$(dirname -- \"$0\")/cell-stopServer.sh\" \"$@\"\n";
    fs::permissions(bin / "stopServer.sh", fs::perms::owner_all);
    const std::size_t before = agent.output().size();
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return fs::exists(waiting); }, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    const bool told = SimAgentProcess::waitFor(
        [&] { return agent.output().find(StartRefused, before) != std::string::npos; }, std::chrono::seconds(60));
    // The stop takes effect now, whatever the wait gave.
    std::ofstream(go) << "";
    EXPECT_TRUE(told) << agent.output().substr(before);
    const std::string since = agent.output().substr(before);
    EXPECT_NE(since.find("ZEV0071I Take Action command StartAppSvr completed successfully for application server "
                         "server1."),
              std::string::npos)
        << since;
    // The script's own words are in message 72.
    EXPECT_NE(since.find(StartRefused + std::to_string(running) + "; it is not started again\"."),
              std::string::npos)
        << since;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !processRuns(running); }, std::chrono::seconds(60)));
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return serverRow(agent, "server1")["status"] == "5"; },
                                         std::chrono::seconds(120)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    const std::string after = agent.output().substr(before);
    EXPECT_EQ(after.find("ZEV0072E Take Action command StopAppSvr"), std::string::npos) << after;
    fs::remove(bin / "stopServer.sh");
    fs::rename(bin / "cell-stopServer.sh", bin / "stopServer.sh");
    expectCleanStop(agent);
}

// Two StartAppSvr in a row for a stopped server: the agent does not wait for the start script,
// and the second script, refused because the server runs, is traced as failed. One process
// remains, which StopAppSvr ends; the agent's own end leaves none.
TEST(EndToEndDemo, TwoStartAppSvrInARowLeaveOneProcessThatStopAppSvrEnds) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); }, std::chrono::seconds(120)))
        << agent.output();
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    // The stop script has ended when the state file shows the server stopped and no process.
    EXPECT_TRUE(SimAgentProcess::waitFor(
        [&] { return agent.serverProcess("server1") == 0 && agent.serverProcesses("server1").empty(); },
        std::chrono::seconds(30)));

    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    const std::string refused = "startServer.sh ended with exit status 1";
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return agent.output().find(refused) != std::string::npos; },
                                         std::chrono::seconds(60)))
        << agent.output();
    EXPECT_NE(agent.output().find("Server server1 is already running"), std::string::npos);
    // The operator is told: StartAppSvr answered once its script had started.
    EXPECT_TRUE(SimAgentProcess::waitFor(
        [&] { return agent.output().find(StartRefused) != std::string::npos; }, std::chrono::seconds(60)))
        << agent.output();
    const pid_t running = agent.serverProcess("server1");
    EXPECT_TRUE(processRuns(running));
    EXPECT_EQ(agent.serverProcesses("server1"), std::vector<pid_t>{running});

    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return agent.serverProcesses("server1").empty(); },
                                         std::chrono::seconds(30)));
    expectCleanStop(agent);
    EXPECT_TRUE(agent.serverProcesses("server1").empty());
}

// The 51 tables, in the loader's order, and what a row of server1 (or, for ZEVPREV, of the
// agent's own subnode) needs beyond the demo's running cell.
struct DemoTable {
    const char* name;
    const char* needs;  // a Take Action command sent once before the wait, or ""
};

const DemoTable DemoTables[] = {
    {"ZEVAPPSRV", ""}, {"ZEVCONTNR", ""}, {"ZEVEJB", ""},    {"ZEVEJBMTD", ""}, {"ZEVDBCONP", ""}, {"ZEVAPP", ""},
    {"ZEVSERVLT", ""}, {"ZEVTRANS", ""},  {"ZEVEBOP", ""},   {"ZEVTHREAD", ""}, {"ZEVMETHD", ""},  {"ZEVCONTN", ""},
    {"ZEVMETHS", ""},  {"ZEVMCCMS", ""},  {"ZEVMCMW", ""},   {"ZEVMCDCM", ""},  {"ZEVMCDWL", ""},  {"ZEVHEAP", ""},
    {"ZEVGC", ""},     {"ZEVGCAFB", ""},  {"ZEVGCCYC", ""},  {"ZEVHUSUM", ""},  {"ZEVWHUSE", ""},  {"ZEVHUDTL", ""},
    {"ZEVOBJRF", ""},  {"ZEVWHUBM", ""},  {"ZEVHUPML", ""},  {"ZEVWLDS2", ""},  {"ZEVWLEX2", ""},  {"ZEVWKLDD", ""},
    {"ZEVDATAS", ""},  {"ZEVMQSAC", ""},  {"ZEVTGSUM", ""},  {"ZEVIFWSM", ""},  {"ZEVIFWDT", ""},  {"ZEVIFML", ""},
    {"ZEVHTTPS", ""},  {"ZEVSERVS", ""},  {"ZEVCACHE", ""},  {"ZEVCACHT", ""},  {"ZEVJ2C", ""},    {"ZEVTHRDP", ""},
    {"ZEVWLMSR", ""},  {"ZEVORBR", ""},   {"ZEVORBIN", ""},  {"ZEVWLMCL", ""},  {"ZEVASERR", ""},  {"ZEVPREV", ""},
    {"ZEVAPSST", ""},  {"ZEVAPPTF", "StartAppTrace WorkloadType=Servlet MaxEntries=10"},
    {"ZEVAPPTR", "StartAppTrace WorkloadType=Servlet MaxEntries=10"},
};

// The registered tables and the names of their integer columns, from TABLES.
std::map<std::string, std::vector<std::string>> integerColumns(const SimAgentProcess& agent) {
    std::map<std::string, std::vector<std::string>> tables;
    std::regex table("^TABLE ZEV\\.(\\w+) columns="), column("^  (\\S+) +INTEGER @");
    std::string current;
    for (const std::string& line : agent.ctl({"TABLES"}).lines) {
        std::smatch m;
        if (std::regex_search(line, m, table))
            tables[current = m[1]];
        else if (!current.empty() && std::regex_search(line, m, column))
            tables[current].push_back(m[1]);
    }
    return tables;
}

// A row that names server1 (in server_nam, or in i2 where the columns are numbered; ZEVPREV: the
// agent's own subnode) whose integer columns are not all -1.
bool hasServer1Row(const SimAgentProcess& agent, const std::string& table, const std::vector<std::string>& integers) {
    std::vector<std::string> query{table};
    // ZEVAPPTR shows the records of the one trace file its TRACE_ID names: server1's trace.
    if (table == "ZEVAPPTR") {
        auto files = agent.query({"ZEVAPPTF"}).where("server_nam", "server1");
        if (files.empty()) return false;
        query = {table, "WHERE", "TRACE_ID", "EQ", files.front()["trace_id"]};
    }
    QueryRows rows = agent.query(query);
    for (const auto& row : rows.rows) {
        auto server = row.find("server_nam");
        if (server == row.end()) server = row.find("i2");  // the in-flight tables name their columns i2, i3 ...
        auto origin = row.find("originnode");
        bool ours = table == "ZEVPREV" ? origin != row.end() && origin->second.find(":ZEVA") != std::string::npos
                                       : server != row.end() && server->second == "server1";
        if (!ours) continue;
        if (integers.empty() ||
            std::any_of(integers.begin(), integers.end(), [&](const std::string& c) {
                auto cell = row.find(c);
                return cell != row.end() && cell->second != "-1";
            }))
            return true;
    }
    return false;
}

// Every table the agent registers has, within three minutes of the start, a row of server1. The
// tables of the demo list that are not registered yet are skipped: each is covered from the day
// its binding registers it.
TEST(EndToEndDemo, EveryRegisteredTableAnswersWithARowOfServer1) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    auto registered = integerColumns(agent);
    for (const auto& [name, columns] : registered) {
        EXPECT_TRUE(std::any_of(std::begin(DemoTables), std::end(DemoTables),
                                [&](const DemoTable& t) { return name == t.name; }))
            << name << " is registered but not in the demo's list";
    }
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); })) << agent.output();
    std::set<std::string> sent;
    for (const DemoTable& table : DemoTables) {
        if (*table.needs && registered.count(table.name) && sent.insert(table.needs).second) {
            EXPECT_EQ(actionResult(agent, table.needs), 0) << table.needs;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (const DemoTable& table : DemoTables) {
        auto it = registered.find(table.name);
        if (it == registered.end()) continue;
        auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return hasServer1Row(agent, table.name, it->second); },
                                             std::max(left, std::chrono::seconds(1))))
            << table.name << " has no row of server1:\n" << agent.ctl({"QUERY", table.name}).text();
    }
    expectCleanStop(agent);
}

// The README's second session, typed as its reader would once server1's data collector is
// connected: threads, workloads, an application trace and its records.
TEST(EndToEndDemo, TheReadmeSessionWithServer1sCollectorGivesWhatTheReadmeShows) {
    std::vector<std::vector<ReadmeCommand>> sessions = readmeSessions();
    ASSERT_GE(sessions.size(), 2u);
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collectorAvailable(agent); })) << agent.output();
    replaySession(agent, sessions[1], std::chrono::seconds(180));
    expectCleanStop(agent);
}

// The examples HELP ACTIONS prints, in its order: the text after "example: ", up to the two
// blanks and the parenthesis of what it does.
std::vector<std::string> helpExamples(const CtlAnswer& help) {
    const std::string lead = "      example: ";
    std::vector<std::string> examples;
    for (const std::string& line : help.lines) {
        if (line.rfind(lead, 0) != 0) continue;
        std::string example = line.substr(lead.size());
        examples.push_back(example.substr(0, example.find("  (")));
    }
    return examples;
}

// A line typed into bash as HELP's header says it, "zevctl ACTION <subnode> <user> <command
// text>", with zevctl on the path and the agent's socket in ZEV_CONSOLE_SOCKET: what it printed
// (standard output and error) and its exit status. One still running after `limit` is killed.
CtlAnswer pasteIntoShell(const SimAgentProcess& agent, const std::string& line, std::chrono::seconds limit) {
    CtlAnswer answer;
    const char* path = std::getenv("PATH");
    ChildLaunch launch;
    launch.args = {"/bin/bash", "-c", line};
    launch.env = {"PATH=" + std::filesystem::path(ZEV_E2E_ZEVCTL).parent_path().string() + ":" +
                      (path ? path : "/usr/bin:/bin"),
                  "ZEV_CONSOLE_SOCKET=" + agent.consoleSocket().string()};
    launch.stdoutTo = ChildLaunch::Pipe;
    launch.stderrTo = ChildLaunch::Pipe;
    Child shell = launchChild(launch);
    if (shell.pid <= 0) {
        answer.lines.push_back(shell.error);
        return answer;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(shell.pid, SIGKILL);
            text += "\n(still running after " + std::to_string(limit.count()) + " s: killed)";
            break;
        }
        pollfd ready{shell.out, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(shell.out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(shell.out);
    answer.status = waitChild(shell.pid);
    std::istringstream in(text);
    for (std::string printed; std::getline(in, printed);) answer.lines.push_back(printed);
    return answer;
}

// server1's rows of ZEVAPPTF, in the order the table lists them: the folder's.
std::vector<std::map<std::string, std::string>> server1Traces(const SimAgentProcess& agent) {
    return agent.query({"ZEVAPPTF"}).where("server_nam", "server1");
}

// The one trace id of `after` that `before` lacks, "" when there is not exactly one.
std::string newTrace(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added.size() == 1 ? added.front() : std::string();
}

// Whether the folder gives `a` before `b` when read, as the agent reads it for ZEVAPPTF.
bool folderListsBefore(const std::filesystem::path& folder, const std::string& a, const std::string& b) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == a) return true;
        if (name == b) return false;
    }
    return false;
}

// ZEVAPPTF lists trace files in the folder's order, so a DeleteTrace that took the first row of
// server1 deleted whichever trace the folder gave first. So that the DeleteTrace example is seen
// to choose by start and not by place, an older finished trace of server1 is to be listed before
// `newest`: when the folder gives `newest` first, a copy of the trace `older` stands in under a
// free name that the folder gives before it. The id of the copy, if one was made, goes to `copies`.
// Where the folder orders its entries by a hash of the name, few names may come before `newest`,
// so every free id is tried against the folder itself (cheap) and only a hit is asked of the
// agent. Where no free name at all comes first, no copy is made: the example still has to delete
// `newest`, it just cannot show here that the place did not choose it.
bool listOlderTraceFirst(const SimAgentProcess& agent, const std::string& newest, const std::string& older,
                         std::vector<std::string>& copies) {
    auto firstListed = [&] {
        auto rows = server1Traces(agent);
        return rows.empty() ? std::string() : rows.front()["trace_id"];
    };
    if (firstListed() != newest) return true;
    const std::filesystem::path folder = agent.traceFile(newest).parent_path();
    const std::string newestName = agent.traceFile(newest).filename().string();
    const std::set<std::string> taken = agent.traceIds();
    for (int id = 1; id <= 3600; ++id) {
        const std::string name = std::to_string(id);
        if (taken.count(name)) continue;
        std::filesystem::copy_file(agent.traceFile(older), agent.traceFile(name));
        if (folderListsBefore(folder, agent.traceFile(name).filename().string(), newestName)) {
            if (firstListed() != newest) {
                copies.push_back(name);
                return true;
            }
        }
        std::filesystem::remove(agent.traceFile(name));
    }
    return firstListed() == newest;
}

// Every example HELP ACTIONS prints, pasted as it shows it into a shell after "zevctl ACTION
// <subnode> <user>", in the order it lists them on a freshly started demo, answers RESULT 0:
// each is a whole shell line, and a command that works in that order. While server1 is meant
// to run, an example is pasted once its data collector has connected and been started, as a
// person reading the agent's messages would: after StopAppSvr there is none to wait for, and
// after RecycleAppSvr it is the next process's. An earlier finished trace of server1 lies in the
// trace folder when the examples start theirs, listed before it: the DeleteTrace example deletes
// the trace the StartAppTrace and StopAppTrace examples made, and leaves the earlier one.
TEST(EndToEndDemo, EveryHelpActionsExamplePastedInItsOrderAnswersResult0) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    const std::vector<std::string> examples = helpExamples(agent.ctl({"HELP", "ACTIONS"}));
    ASSERT_FALSE(examples.empty()) << agent.ctl({"HELP", "ACTIONS"}).text();
    bool running = true;
    pid_t replaced = 0;  // a process the server is to have left behind
    std::string earlier, made;  // the ids of the earlier trace and of the examples' trace
    std::set<std::string> tracesBefore;
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        pid_t process = 0;
        if (running) {
            ASSERT_TRUE(SimAgentProcess::waitFor(
                [&] {
                    process = agent.serverProcess("server1");
                    return processRuns(process) && process != replaced && collectorAvailable(agent) &&
                           startSequenceEnded(agent, process);
                },
                std::chrono::seconds(180)))
                << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
        }
        const std::string word = example.substr(0, example.find(' '));
        std::vector<std::string> copies;
        if (word == "StartAppTrace") {
            // The earlier trace, started in an earlier second than the examples' one: its stop
            // is answered once its start has been written.
            const std::set<std::string> none = agent.traceIds();
            ASSERT_EQ(agent.action(Shop, "admin", "StartAppTrace WorkloadType=Servlet MaxEntries=10"), "RESULT 0 OK");
            ASSERT_EQ(agent.action(Shop, "admin", "StopAppTrace"), "RESULT 0 OK");
            const std::time_t started = std::time(nullptr);
            earlier = newTrace(none, agent.traceIds());
            ASSERT_FALSE(earlier.empty()) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
            ASSERT_TRUE(SimAgentProcess::waitFor([&] { return std::time(nullptr) > started; }));
            tracesBefore = agent.traceIds();
        }
        if (word == "DeleteTrace") {
            made = newTrace(tracesBefore, agent.traceIds());
            ASSERT_FALSE(made.empty()) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
            std::map<std::string, std::string> startOf;
            for (auto& row : server1Traces(agent)) startOf[row["trace_id"]] = row["st_time"];
            ASSERT_EQ(startOf.size(), 2u) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
            ASSERT_LT(startOf[earlier], startOf[made]) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
            ASSERT_TRUE(listOlderTraceFirst(agent, made, earlier, copies)) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
        }
        const std::string line = std::string("zevctl ACTION ") + Shop + " admin " + example;
        CtlAnswer answer = pasteIntoShell(agent, line, std::chrono::seconds(180));
        EXPECT_EQ(answer.status, 0) << line << "\n" << answer.text();
        ASSERT_FALSE(answer.lines.empty()) << line;
        EXPECT_EQ(answer.lines.front(), "RESULT 0 OK") << line << "\n" << answer.text();
        if (word == "DeleteTrace") {
            EXPECT_FALSE(std::filesystem::exists(agent.traceFile(made))) << made << "\n" << line;
            EXPECT_TRUE(std::filesystem::exists(agent.traceFile(earlier))) << earlier;
            for (const std::string& copy : copies) EXPECT_TRUE(std::filesystem::exists(agent.traceFile(copy))) << copy;
        }
        if (word == "StartAppSvr" && running) {
            // The script refuses a server that runs, as the example's words say.
            EXPECT_TRUE(SimAgentProcess::waitFor([&] { return agent.output().find(StartRefused) != std::string::npos; },
                                                 std::chrono::seconds(60)))
                << agent.output();
            const std::string help = agent.ctl({"HELP", "ACTIONS"}).text();
            const std::size_t line = help.find("StartAppSvr");
            ASSERT_NE(line, std::string::npos) << help;
            EXPECT_NE(help.substr(line, help.find("StopAppSvr", line) - line).find("ZEV0072E"), std::string::npos)
                << help;
        }
        if (word == "StopAppSvr") running = false;
        if (word == "StartAppSvr") running = true;
        if (word == "RecycleAppSvr") {
            running = true;
            replaced = process;
        }
    }
    expectCleanStop(agent);
}

// ---- the scripts the agent runs for server1 --------------------------------------------------

// The agent's resident size in KiB.
long residentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    long kib = 0;
    while (status >> word)
        if (word == "VmRSS:" && status >> kib) return kib;
    return 0;
}

// A script of the cell's bin replaced by one that runs `before` and then the cell's own under
// another name (the copy's script may be a link to the source's, never written through); the
// destructor puts the cell's back.
class WrappedScript {
public:
    WrappedScript(const SimAgentProcess& agent, const std::string& script, const std::string& before)
        : bin(agent.stateLock().parent_path().parent_path() / "bin"), name(script) {
        std::filesystem::rename(bin / name, bin / ("cell-" + name));
        std::ofstream(bin / name) << "#!/bin/sh\n" << before << "\nexec \"$(dirname -- \"$0\")/cell-" << name
                                  << "\" \"$@\"\n";
        std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    }
    ~WrappedScript() {
        std::filesystem::remove(bin / name);
        std::filesystem::rename(bin / ("cell-" + name), bin / name);
    }
    std::filesystem::path path() const { return bin / name; }

private:
    std::filesystem::path bin;
    std::string name;
};

// The process id a script's child wrote into a file (0 until it has).
pid_t writtenPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    return in >> pid ? pid : 0;
}

// A start script that fails while a child it started in the background keeps its output (as
// nohup does when the output is a pipe) is told when the script ends: message 72 comes while that
// child runs on, far longer than the test waits for it.
TEST(EndToEndDemo, AStartScriptThatFailsLeavingAChildOnItsOutputIsToldWhenItEnds) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    const std::filesystem::path child = agent.folder() / "left-behind";
    WrappedScript start(agent, "startServer.sh", "( sleep 600 ) &\necho $! > '" + child.string() + "'");
    const std::size_t before = agent.output().size();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    const bool told = SimAgentProcess::waitFor(
        [&] { return agent.output().find(StartRefused, before) != std::string::npos; }, std::chrono::seconds(120));
    const pid_t left = writtenPid(child);
    EXPECT_TRUE(told) << agent.output().substr(before);
    EXPECT_TRUE(processRuns(left)) << "told while the child still holds the output";
    std::printf("told %lld ms after StartAppSvr\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    if (left > 0) kill(left, SIGKILL);
    expectCleanStop(agent);
}

// RecycleAppSvr whose stop script stops server1 and leaves a child holding its output answers
// when the script ends, the start following at once: while the child runs on, the recycle has
// answered and the restarted server1 runs. Its start script leaves a child writing 1 MiB a second
// for 20 s on its output: the writer finishes, neither blocked nor ended, and the agent keeps
// none of it (its resident size grows by less than 8 MiB meanwhile).
TEST(EndToEndDemo, ARecyclesScriptsEndWhenTheyEndWhateverTheirChildrenDoWithTheirOutput) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    const std::filesystem::path child = agent.folder() / "stop-left-behind", wrote = agent.folder() / "writer-done";
    WrappedScript stop(agent, "stopServer.sh", "( sleep 600 ) &\necho $! > '" + child.string() + "'");
    WrappedScript start(agent, "startServer.sh",
                        "( i=0; while [ $i -lt 20 ]; do head -c 1048576 /dev/zero || exit 1; sleep 1; i=$((i + 1)); "
                        "done; : > '" + wrote.string() + "' ) &");
    const long residentBefore = residentKib(agent.pid());
    CtlAnswer answer;
    std::atomic<bool> answered{false};
    std::thread recycle([&] {
        answer = agent.ctl({"ACTION", Shop, "admin", "RecycleAppSvr"}, std::chrono::seconds(300));
        answered = true;
    });
    // While the stop's child holds the output, the recycle answers and the start runs.
    long residentMost = residentBefore;
    const bool restarted = SimAgentProcess::waitFor(
        [&] {
            residentMost = std::max(residentMost, residentKib(agent.pid()));
            const pid_t now = agent.serverProcess("server1");
            return answered && processRuns(now) && now != running;
        },
        std::chrono::seconds(120));
    const pid_t left = writtenPid(child);
    const bool childRan = processRuns(left);
    if (!restarted && left > 0) kill(left, SIGKILL);  // lets a recycle that waits for it go on
    recycle.join();
    EXPECT_TRUE(restarted) << agent.output();
    EXPECT_TRUE(childRan) << "answered while the stop's child still holds the output";
    EXPECT_EQ(answer.lines.empty() ? "" : answer.lines.front(), "RESULT 0 OK") << answer.text();
    // The writer's 20 MiB: finished, and not kept.
    EXPECT_TRUE(SimAgentProcess::waitFor(
        [&] {
            residentMost = std::max(residentMost, residentKib(agent.pid()));
            return std::filesystem::exists(wrote);
        },
        std::chrono::seconds(180)));
    std::printf("the agent's resident size grew by %ld KiB at most\n", residentMost - residentBefore);
    EXPECT_LT(residentMost - residentBefore, 8 * 1024);
    if (left > 0) kill(left, SIGKILL);
    expectCleanStop(agent);
}

// RecycleAppSvr whose start script cannot be run is refused before anything runs: a non-zero
// result, message 72 naming the script and why, and server1 left running with its collector.
TEST(EndToEndDemo, ARecycleWhoseStartScriptCannotBeRunLeavesTheServerRunning) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    WrappedScript start(agent, "startServer.sh", "");
    std::filesystem::permissions(start.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::size_t before = agent.output().size();
    EXPECT_EQ(actionResult(agent, "RecycleAppSvr"), 43) << agent.output();
    const std::string since = agent.output().substr(before);
    EXPECT_NE(since.find("ZEV0072E Take Action command RecycleAppSvr failed for application server server1: " +
                         start.path().string() + " could not be run: Permission denied."),
              std::string::npos)
        << since;
    EXPECT_EQ(since.find("stopServer.sh"), std::string::npos) << since;
    EXPECT_TRUE(processRuns(running));
    EXPECT_EQ(serverRow(agent, "server1")["status"], "3") << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    EXPECT_TRUE(collectorAvailable(agent)) << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    std::filesystem::permissions(start.path(), std::filesystem::perms::owner_all);
    expectCleanStop(agent);
}

// The agent runs as a job of an interactive shell, leading its process group. The server
// RecycleAppSvr restarts runs in a session of its own: a hang-up of the agent's process group
// ends the agent and leaves the server running.
TEST(EndToEndDemo, AServerTheRecycleRestartedOutlivesAHangUpOfTheAgentsProcessGroup) {
    SimAgentProcess agent;
    agent.leadOwnProcessGroup();
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    EXPECT_EQ(actionResult(agent, "RecycleAppSvr"), 0) << agent.output();
    pid_t restarted = 0;
    ASSERT_TRUE(SimAgentProcess::waitFor(
        [&] {
            restarted = agent.serverProcess("server1");
            return processRuns(restarted) && restarted != running && collectorAvailable(agent) &&
                   serverRow(agent, "server1")["pid"] == std::to_string(restarted);
        },
        std::chrono::seconds(180)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    ASSERT_EQ(getpgid(agent.pid()), agent.pid());
    ASSERT_EQ(kill(-agent.pid(), SIGHUP), 0);
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return !agent.running(); }, std::chrono::seconds(120)))
        << agent.output();
    EXPECT_TRUE(processRuns(restarted)) << "the restarted server outlived the hang-up";
}

// The tables that server1's collector fills with its profiler and workload data.
const char* const CollectorDataTables[] = {"ZEVTHREAD", "ZEVMETHD", "ZEVCONTN", "ZEVHEAP",  "ZEVWKLDD", "ZEVWLDS2",
                                           "ZEVWLEX2",  "ZEVHTTPS", "ZEVDATAS", "ZEVMQSAC", "ZEVMETHS", "ZEVTGSUM",
                                           "ZEVIFWDT",  "ZEVMCCMS", "ZEVMCMW",  "ZEVMCDCM", "ZEVMCDWL"};

// StartAppSvr of the running server1, HELP ACTIONS' own example (RESULT 0, then message 72 as
// the cell refuses a server that runs), and StartAppSvr whose script cannot be run (43) start
// nothing: server1 keeps its process, its collector is polled on for every kind it files, and
// each table of its collector's data has rows of server1 after as before.
TEST(EndToEndDemo, AStartThatStartsNothingLeavesServer1sDataCollectionAsItWas) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    auto registered = integerColumns(agent);
    const auto tablesWithRows = [&] {
        std::set<std::string> tables;
        for (const char* table : CollectorDataTables)
            if (registered.count(table) && hasServer1Row(agent, table, registered[table])) tables.insert(table);
        return tables;
    };
    std::set<std::string> all;
    for (const char* table : CollectorDataTables)
        if (registered.count(table)) all.insert(table);
    ASSERT_FALSE(all.empty());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return tablesWithRows() == all; }, std::chrono::seconds(180)))
        << agent.output();
    const auto startsNothing = [&](int expected, const std::string& told) {
        const std::size_t before = agent.output().size();
        EXPECT_EQ(actionResult(agent, "StartAppSvr"), expected) << agent.output().substr(before);
        EXPECT_TRUE(SimAgentProcess::waitFor(
            [&] { return agent.output().find(told, before) != std::string::npos; }, std::chrono::seconds(60)))
            << agent.output().substr(before);
        // Every kind is filed again after the start was told, and the tables show it.
        const auto counts = filingCounts(agent);
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return filedEveryKind(agent, counts); }, std::chrono::seconds(60)))
            << missingKinds(agent, counts) << "\n" << agent.output().substr(before);
        EXPECT_EQ(tablesWithRows(), all);
        EXPECT_EQ(serverRow(agent, "server1")["pid"], std::to_string(running));
        EXPECT_EQ(agent.serverProcesses("server1"), std::vector<pid_t>{running});
    };
    {
        SCOPED_TRACE("the cell refuses a running server");
        startsNothing(0, StartRefused + std::to_string(running));
    }
    {
        SCOPED_TRACE("the script cannot be run");
        WrappedScript start(agent, "startServer.sh", "");
        std::filesystem::permissions(start.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        startsNothing(43, "ZEV0072E Take Action command StartAppSvr failed for application server server1: " +
                              start.path().string() + " could not be run: Permission denied.");
        std::filesystem::permissions(start.path(), std::filesystem::perms::owner_all);
    }
    expectCleanStop(agent);
}

// Whether the two descriptors are one open file (the system's kcmp); where the system does not
// tell, sockets and pipes are compared by what they are.
bool sameOpenFile(pid_t one, int oneFd, const std::string& oneTarget, pid_t other, int otherFd,
                  const std::string& otherTarget) {
    const long same = syscall(SYS_kcmp, one, other, KCMP_FILE, oneFd, otherFd);
    if (same >= 0) return same == 0;
    const bool unnamed = oneTarget.rfind("socket:", 0) == 0 || oneTarget.rfind("pipe:", 0) == 0;
    return unnamed && oneTarget == otherTarget;
}

// A process's descriptors and what each names.
std::map<int, std::string> descriptors(pid_t pid) {
    std::map<int, std::string> held;
    std::error_code failed;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        std::error_code unread;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), unread);
        held[std::stoi(entry.path().filename().string())] = unread ? std::string("?") : target.string();
    }
    return held;
}

// server1's process that StartAppSvr started after StopAppSvr holds its standard input, output
// and error and no other descriptor that the agent holds (its hosted JVM's sockets, pipes and
// files among them).
TEST(EndToEndDemo, AServerTheAgentStartsHoldsNoDescriptorOfTheAgents) {
    SimAgentProcess agent;
    pid_t running = 0;
    ASSERT_TRUE(startedWithServer1Admitted(agent, running));
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return agent.serverProcesses("server1").empty(); },
                                         std::chrono::seconds(60)));
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    pid_t started = 0;
    ASSERT_TRUE(SimAgentProcess::waitFor(
        [&] {
            started = agent.serverProcess("server1");
            return started != running && processRuns(started) && collectorAvailable(agent) &&
                   serverRow(agent, "server1")["pid"] == std::to_string(started);
        },
        std::chrono::seconds(180)))
        << agent.ctl({"QUERY", "ZEVAPPSRV"}).text();
    const std::map<int, std::string> agents = descriptors(agent.pid()), servers = descriptors(started);
    ASSERT_FALSE(agents.empty());
    ASSERT_FALSE(servers.empty());
    std::string shared;
    for (const auto& [fd, target] : servers) {
        if (fd <= 2) continue;
        for (const auto& [agentFd, agentTarget] : agents)
            if (sameOpenFile(started, fd, target, agent.pid(), agentFd, agentTarget))
                shared += " " + std::to_string(fd) + " (" + target + ", the agent's " + std::to_string(agentFd) + ")";
    }
    EXPECT_EQ(shared, "") << "server1's process " << started << " holds the agent's descriptors";
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
