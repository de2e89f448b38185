// A real zevagent process against a private copy of the simulated WebSphere 6.1 cell, driven
// through its console with the real zevctl.
//
// The constructor lays out a folder of its own: copies of the sim trees the agent and the
// scripts write to (the installation tree with its state file and scripts log, the product
// home), a parameter file derived from sim/zev.xml with short intervals and a free collector
// port, a scenario file and a call journal for the Java client. start() runs the agent in that
// folder; the destructor kills an agent still running and removes the folder, unless the test
// failed (the folder's path is then printed, for the agent's output and the journals).
//
// Waiting is by polling a condition with a generous limit, never by sleeping a fixed time.
// Not thread-safe: one test thread drives one agent.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace zevtest {

// What zevctl (or another process) printed and its exit status (zevctl: 0 OK, 1 ERROR, 2 not
// sent).
struct CtlAnswer {
    int status = -1;
    std::vector<std::string> lines;
    std::string text() const;
    // The last line (OK..., ERROR..., END).
    std::string last() const { return lines.empty() ? std::string() : lines.back(); }
};

// The rows of a QUERY answer, by column name.
struct QueryRows {
    bool ok = false;
    std::string error;  // the ERROR line when !ok
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>> rows;
    // The rows whose column holds the value.
    std::vector<std::map<std::string, std::string>> where(const std::string& column, const std::string& value) const;
};

// Reads the aligned columns of a QUERY answer: the head line's names start where their values do.
QueryRows parseQuery(const CtlAnswer& answer);

class SimAgentProcess {
public:
    // Parameter attributes to set in the copy of sim/zev.xml (root element) on top of the
    // short intervals; a value of an empty string removes nothing, it sets "".
    using Attributes = std::map<std::string, std::string>;
    // Attributes of servers' MonitorAppServer elements, by server name; a server the file
    // does not list gets an element of its own.
    using ServerAttributes = std::map<std::string, Attributes>;

    explicit SimAgentProcess(const Attributes& overrides = {}, const ServerAttributes& serverOverrides = {});
    ~SimAgentProcess();
    SimAgentProcess(const SimAgentProcess&) = delete;
    SimAgentProcess& operator=(const SimAgentProcess&) = delete;

    // Starts the agent and waits until its console answers; false (with the agent's output
    // printed) when it ended or never answered. SIGHUP is at its default in the agent, or
    // ignored (as nohup starts it).
    bool start(ChildLaunch::Hangup hangup = ChildLaunch::Hangup::Default);
    // Starts the agent as start() does, but with its standard output and error one pipe whose
    // reader takes the first `bytes` bytes the agent writes and then closes its end, as
    // `zevagent zev.xml 2>&1 | head -c <bytes>` does; what it took in `taken`. With 0 the pipe
    // has no reader from the start, so the agent's very first write finds it gone. output()
    // then holds nothing.
    bool startWithOutputClosedAfter(std::size_t bytes, std::string& taken);
    // Sends the signal and waits for the end; the exit status, or 128 + signal.
    int stop(int signal = SIGTERM);
    // Runs another zevagent with these arguments in this agent's folder and environment until
    // it ends; what it printed (standard output and error) and its exit status. One that has
    // not ended within `limit` is killed (status -1).
    CtlAnswer runAnotherAgent(const std::vector<std::string>& args,
                              std::chrono::seconds limit = std::chrono::seconds(60)) const;
    pid_t pid() const { return child; }
    bool running();

    // Runs zevctl with these words against the agent's console. One still answering after
    // `limit` (when given) is killed: its status is -1 and a last line says so.
    static constexpr std::chrono::seconds NoLimit{0};
    CtlAnswer ctl(const std::vector<std::string>& words, std::chrono::seconds limit = NoLimit) const;
    QueryRows query(const std::vector<std::string>& words) const;
    // Sends a Take Action command text for the subnode as the user; its RESULT line
    // ("RESULT <code> <text>"), or the whole answer when there is none.
    std::string action(const std::string& subnode, const std::string& user, const std::string& command) const;

    // Polls `done` every 100 ms until it holds or `limit` has passed.
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120));

    // The scenario file the Java client obeys (re-read when its content changes).
    void scenario(const std::string& text) const;
    // Lines of the client's call journal, the scripts log, the agent's output.
    std::vector<std::string> journal() const;
    std::vector<std::string> scriptsLog() const;
    std::string output() const;
    // The simulated cell's server as the demo runs it: its data collector's JVM options name this
    // agent's parameter file (and the collector's journal, collectorJournal()), and its start
    // script starts it, so its process is the data-collector stand-in, which reports to this
    // agent. True when the script ran and the state file holds a running process of the server.
    // The destructor stops every server started so (and any later process of theirs). Without
    // a process of its own the server runs as the cell's servers without collector options do:
    // the state file holds its starter's process id, this test's, so the test can play its data
    // collector.
    enum ServerProcess { StandInProcess, TestProcess };
    bool startServer(const std::string& server, ServerProcess process = StandInProcess);
    // Runs the server's start script `count` times at once, as startServer sets it up; the exit
    // statuses in the order the scripts were started.
    std::vector<int> startServerAtOnce(const std::string& server, int count);
    // Runs the server's stop script; its exit status.
    int stopServer(const std::string& server) const { return runScript("stopServer.sh", server); }
    // Starts a script of the tree's bin folder (startServer.sh, stopServer.sh) with the server's
    // name, as the agent does, without waiting: its process id, for waitScript.
    pid_t spawnScript(const char* script, const std::string& server) const;
    // Waits for a script spawned so; its exit status, -1 when it cannot be waited for.
    static int waitScript(pid_t pid);
    // The lock file the cell's scripts hold while they read and write the state file.
    std::filesystem::path stateLock() const { return tree() / "logs" / "zevsim.state.lock"; }
    // The process id the cell's state file holds for the server (0: none, or stopped).
    pid_t serverProcess(const std::string& server) const;
    // Every live data-collector process of the server in this folder's tree, whatever the state
    // file holds.
    std::vector<pid_t> serverProcesses(const std::string& server) const;
    // What the scripts run by this object wrote on their standard output and error.
    std::string scriptsOutput() const;
    // The decoded frames of the server processes' collector sessions (sim's journal format).
    std::vector<std::string> collectorJournal() const;
    // The server's standard-output log in the private tree.
    std::filesystem::path serverLog(const std::string& server) const;

    // The collector session port of this agent.
    unsigned short collectorPort() const { return port; }
    const std::filesystem::path& folder() const { return root; }
    std::filesystem::path consoleSocket() const { return root / "logs" / "zevagent.sock"; }
    // The agent's TMPDIR, a folder of its own that a test may take away.
    std::filesystem::path tmpFolder() const { return root / "tmp"; }
    // Before start: the agent runs with the test library FailOneRead.cpp preloaded. Then
    // failNextAnswerRead makes the agent's next read of an answer's temporary file in its
    // TMPDIR fail with EIO, once; answerReadFailed tells whether that read has come.
    void preloadReadFailures() { readFailures = true; }
    void failNextAnswerRead() const;
    bool answerReadFailed() const;
    // Before start: the agent runs with the test library StepTimeOfDay.cpp preloaded. Then
    // stepTimeOfDay sets its time of day `seconds` off the system's (negative: behind), as a
    // step of the system clock would, within a tenth of a second; its steady clock goes on.
    void preloadTimeOfDaySteps() { timeOfDaySteps = true; }
    // Before start: the agent runs with the test library RefuseThreads.cpp preloaded. Then
    // refuseThreads(true) has the system refuse it every thread (EAGAIN, as at its thread
    // limit) until refuseThreads(false).
    void preloadThreadRefusals() { threadRefusals = true; }
    void refuseThreads(bool refuse) const;
    // Before start: the agent leads a process group of its own, as a job of an interactive shell
    // does, so that the test can signal the group (kill(-pid(), ...)) and not itself.
    void leadOwnProcessGroup() { ownProcessGroup = true; }
    void stepTimeOfDay(long long seconds) const;
    // The application trace files ("zev<id>.trc") in the agent's trace folder, its logs
    // folder (the parameter file sets no AppTraceDirectory), by id; and the file of one id.
    std::set<std::string> traceIds() const;
    std::filesystem::path traceFile(const std::string& id) const { return root / "logs" / ("zev" + id + ".trc"); }
    // Seconds of the short intervals the parameter file sets.
    static constexpr int StatisticInterval = 5;

private:
    // Waits until the agent just spawned answers its console; false, with its output
    // printed, when it ended or never answered.
    bool awaitConsole();
    std::filesystem::path tree() const;
    // The environment the agent runs in.
    std::vector<std::string> environment() const;
    // Runs a script of the tree's bin folder with the server's name; its exit status.
    int runScript(const char* script, const std::string& server) const;
    // Writes the JVM options that make the server's process the data-collector stand-in.
    void setUpServer(const std::string& server, ServerProcess process = StandInProcess);

    std::filesystem::path root;
    std::vector<std::string> startedServers;
    bool readFailures = false;
    bool timeOfDaySteps = false;
    bool threadRefusals = false;
    bool ownProcessGroup = false;
    unsigned short port = 0;
    pid_t child = -1;
    // How the agent ended, once running() found it ended, for a report.
    std::string howItEnded;
};

std::vector<std::string> readLines(const std::filesystem::path& file);
// Lines holding `part`: whether any, how many.
bool anyLine(const std::vector<std::string>& lines, const std::string& part);
std::size_t countLines(const std::vector<std::string>& lines, const std::string& part);

class CollectorStandIn;

// Starts the data-collector stand-in as the collector of the server's JVM and waits until the
// server shows it connected. The agent takes a PING only from the process it names, so the
// simulated cell is told, through its state file, that the server runs in the stand-in's
// process; the stand-in tries its PING again until the agent has read that status.
void connectCollector(const SimAgentProcess& agent, CollectorStandIn& collector, const std::string& server);

// A zevctl command of a "console" block of the README and the lines the README shows it print.
struct ReadmeCommand {
    std::string command;  // the words after "$ zevctl ", as a shell takes them
    std::vector<std::string> shown;
};
// The README's "console" blocks, in order.
std::vector<std::vector<ReadmeCommand>> readmeSessions();
// Runs a session's commands against the agent and checks that each prints what the README
// shows ("..." stands for any lines, a line ending in "..." for any line that begins so; blanks
// are collapsed and every number reads alike). A query is asked again until its rows have come,
// within `limit`; an ACTION is sent once; a STREAM is not run. A TRACE_ID condition takes this
// run's trace id of server1 (from ZEVAPPTF), and a PARMA TOP example must sort on a column with
// values.
void replaySession(const SimAgentProcess& agent, const std::vector<ReadmeCommand>& session,
                   std::chrono::seconds limit = std::chrono::seconds(120));

// SIGTERM (or the signal given) ends the agent with status 0 inside its shut-down limit (beyond
// it the agent's watchdog ends it with 2), every thread of its thread table ended, its console
// socket gone.
void expectCleanStop(SimAgentProcess& agent, int signal = SIGTERM);

}  // namespace zevtest
