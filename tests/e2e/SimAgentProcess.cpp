#include "SimAgentProcess.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/CollectorStandIn.h"
#include "tests/support/SimulatedTree.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace zevtest {

namespace fs = std::filesystem;

namespace {

// The short intervals of the test cell, in the units of each parameter.
const SimAgentProcess::Attributes ShortIntervals = {
    {"DiscoverInterval", "1"},  // minutes; discovery also runs at the collector's start
    {"TimeBetweenPings", "2"},
    {"DefaultStatisticInterval", std::to_string(SimAgentProcess::StatisticInterval)},
    {"DefaultMinimumSamplingInterval", "1"},
    {"DefaultLogScanInterval", "2"},
    {"DefaultJVMProfilerSampleInterval", "2"},  // a server polls its data collector this often
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets (or adds) an attribute of the element that starts at `open` ("<" of its tag), looking
// no further than the element's start tag, so that a name the element lacks is never taken
// from another element.
void setAttribute(std::string& xml, std::size_t open, const std::string& name, const std::string& value) {
    const std::size_t tagEnd = xml.find('>', open);
    const std::string tag = xml.substr(open, tagEnd - open);
    std::smatch existing;
    if (std::regex_search(tag, existing, std::regex("\\s" + name + "=\"[^\"]*\""))) {
        xml.replace(open + static_cast<std::size_t>(existing.position(0)) + 1,
                    static_cast<std::size_t>(existing.length(0)) - 1, name + "=\"" + value + "\"");
        return;
    }
    const std::size_t nameEnd = xml.find_first_of(" \t\r\n/>", open);
    xml.insert(nameEnd, "\n    " + name + "=\"" + value + "\"");
}

void setRootAttribute(std::string& xml, const std::string& name, const std::string& value) {
    setAttribute(xml, xml.find("<ZEVAgentConfiguration"), name, value);
}

// Sets an attribute of the server's MonitorAppServer element, added when the file has none.
void setServerAttribute(std::string& xml, const std::string& server, const std::string& name,
                        const std::string& value) {
    const std::regex element("<MonitorAppServer[^>]*\\sName=\"" + server + "\"");
    std::smatch found;
    if (!std::regex_search(xml, found, element)) {
        const std::size_t end = xml.find("</ZEVAgentConfiguration>");
        xml.insert(end, "  <MonitorAppServer Name=\"" + server + "\"/>\n");
        std::regex_search(xml, found, element);
    }
    setAttribute(xml, static_cast<std::size_t>(found.position(0)), name, value);
}

// A port no other test of this run takes: tried for a free bind from a place that depends on
// the process id, above the ephemeral range so that outgoing connections do not take it.
unsigned short freePort() {
    for (int i = 0; i < 2000; ++i) {
        unsigned short candidate = static_cast<unsigned short>(61000 + (getpid() * 7 + i) % 2000);
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(candidate);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bool freeNow = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (freeNow)
            return candidate;
    }
    return 0;
}

// Runs argv with extra environment in `cwd`, standard output and error both into `out` (a
// descriptor, or ChildLaunch::Pipe).
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd, int out,
            ChildLaunch::Hangup hangup = ChildLaunch::Hangup::AsInherited, bool ownProcessGroup = false) {
    ChildLaunch launch;
    launch.ownProcessGroup = ownProcessGroup;
    launch.args = args;
    launch.env = env;
    launch.cwd = cwd.string();
    launch.stdoutTo = out;
    launch.stderrTo = out;
    launch.hangup = hangup;
    return launchChild(launch);
}

}  // namespace

std::string CtlAnswer::text() const {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

std::vector<std::map<std::string, std::string>> QueryRows::where(const std::string& column,
                                                                 const std::string& value) const {
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& row : rows) {
        auto it = row.find(column);
        if (it != row.end() && it->second == value)
            out.push_back(row);
    }
    return out;
}

QueryRows parseQuery(const CtlAnswer& answer) {
    QueryRows result;
    if (answer.lines.empty() || answer.status != 0) {
        result.error = answer.last();
        return result;
    }
    const std::string& head = answer.lines.front();
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] != ' ' && (i == 0 || head[i - 1] == ' ')) {
            starts.push_back(i);
            std::size_t end = head.find(' ', i);
            result.columns.push_back(head.substr(i, end == std::string::npos ? std::string::npos : end - i));
        }
    }
    for (std::size_t l = 1; l + 1 < answer.lines.size(); ++l) {
        const std::string& line = answer.lines[l];
        std::map<std::string, std::string> row;
        // A value starts at its column's place, or two blanks after a value before it that was
        // wider than its column (a streamed row's can be): it then ends at the next two blanks.
        std::size_t from = 0;
        for (std::size_t c = 0; c < starts.size(); ++c) {
            from = std::max(from, starts[c]);
            std::size_t to = line.size();
            std::size_t next = to;
            if (c + 1 < starts.size()) {
                const std::size_t lastOwn = starts[c + 1] - 2;  // a column's last place of its own
                to = next = starts[c + 1];
                if (from > lastOwn || line.compare(std::min(lastOwn, line.size()), 2, "  ") != 0) {
                    to = std::min(line.find("  ", std::max(from, lastOwn)), line.size());
                    next = to + 2;
                }
            }
            std::string cell = from < line.size() ? line.substr(from, std::min(to, line.size()) - from) : std::string();
            while (!cell.empty() && cell.back() == ' ')
                cell.pop_back();
            row[result.columns[c]] = cell;
            from = next;
        }
        result.rows.push_back(std::move(row));
    }
    result.ok = true;
    return result;
}

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t countLines(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

bool anyLine(const std::vector<std::string>& lines, const std::string& part) { return countLines(lines, part) > 0; }

void connectCollector(const SimAgentProcess& agent, CollectorStandIn& collector, const std::string& server) {
    ASSERT_TRUE(collector.start(agent.collectorPort(), {"-Dzev.collector.retryRefused=true"}));
    const fs::path logs = agent.folder() / "was" / "was61" / "profiles" / "AppSrv01" / "logs";
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count();
    {
        // The other servers' lines stay: the file is the cell's whole record of its servers.
        std::ofstream state(logs / "zevsim.state.e2e");
        for (const std::string& line : readLines(logs / "zevsim.state"))
            if (line.rfind(server + " ", 0) != 0)
                state << line << "\n";
        state << server << " 3 " << collector.pid() << " " << now << "\n";
    }
    fs::rename(logs / "zevsim.state.e2e", logs / "zevsim.state");
    ASSERT_TRUE(SimAgentProcess::waitFor([&] {
        auto rows = agent.query({"ZEVAPPSRV"}).where("server_nam", server);
        return !rows.empty() && rows.front()["prof_aval"] == "1";
    })) << agent.output();
}

void expectCleanStop(SimAgentProcess& agent, int signal) {
    ASSERT_TRUE(agent.running()) << agent.output();
    EXPECT_EQ(agent.stop(signal), 0) << agent.output();
    std::string out = agent.output();
    EXPECT_NE(out.find("Agent shutdown occurred"), std::string::npos) << out;
    EXPECT_NE(out.find("Every agent thread has ended"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(agent.consoleSocket()));
}

SimAgentProcess::SimAgentProcess(const Attributes& overrides, const ServerAttributes& serverOverrides) {
    // Where the caller keeps temporary files; /tmp where that is too deep for the console's socket.
    root = zevtest::makeTemporaryFolder("zev-e2e-", "logs/zevagent.sock");
    if (root.empty()) {
        ADD_FAILURE() << "no folder could be made for the agent";
        return;
    }
    const fs::path sim = ZEV_SIM_DIR;
    // The trees the agent, the Java client and the scripts write to are private copies: the
    // state file and scripts log of the installation tree, the product home's logs.
    const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    fs::create_directories(root / "was");
    copySimulatedTree(sim, "was61", root / "was" / "was61");
    // Of the product home only its classes: its logs are those of the runs on the build's cell.
    fs::create_directories(root / "home");
    fs::copy(sim / "home" / "classes", root / "home" / "classes", options);
    fs::create_directories(root / "home" / "logs");
    fs::create_directories(root / "logs");
    fs::create_directories(tmpFolder());
    port = freePort();

    std::string xml = readFile(ZEV_E2E_PARMS);
    for (const auto& [name, value] : ShortIntervals)
        setRootAttribute(xml, name, value);
    setRootAttribute(xml, "CollectorSessionPort", std::to_string(port));
    setRootAttribute(xml, "JVMExtraOptions",
                     "-Xms16m -Xmx128m -Dzev.standin.scenario=" + (root / "scenario.txt").string() +
                         " -Dzev.standin.journal=" + (root / "journal.txt").string());
    for (const auto& [name, value] : overrides)
        setRootAttribute(xml, name, value);
    for (const auto& [server, attributes] : serverOverrides)
        for (const auto& [name, value] : attributes)
            setServerAttribute(xml, server, name, value);
    std::ofstream(root / "zev.xml") << xml;
    std::ofstream(root / "scenario.txt") << "";
}

SimAgentProcess::~SimAgentProcess() {
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // The servers' processes outlive the agent, as servers do; the test's cell ends with it.
    for (const std::string& server : startedServers)
        runScript("stopServer.sh", server);
    if (::testing::Test::HasFailure()) {
        std::printf("the agent's folder is kept: %s\n", root.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

namespace {
// The file whose existence arms the preloaded read failure (FailOneRead.cpp).
fs::path readFailureTrigger(const fs::path& root) { return root / "fail-next-answer-read"; }
// The file that holds the preloaded step of the time of day (StepTimeOfDay.cpp).
fs::path timeOfDayStep(const fs::path& root) { return root / "time-of-day-step"; }
// The file whose existence has the preloaded library refuse every thread (RefuseThreads.cpp).
fs::path threadRefusalTrigger(const fs::path& root) { return root / "refuse-threads"; }
}  // namespace

void SimAgentProcess::refuseThreads(bool refuse) const {
    std::error_code ignored;
    if (refuse)
        std::ofstream(threadRefusalTrigger(root)) << "armed\n";
    else
        fs::remove(threadRefusalTrigger(root), ignored);
}

void SimAgentProcess::failNextAnswerRead() const {
    std::ofstream(readFailureTrigger(root)) << "armed\n";
}

bool SimAgentProcess::answerReadFailed() const { return !fs::exists(readFailureTrigger(root)); }

void SimAgentProcess::stepTimeOfDay(long long seconds) const {
    // Whole or not at all: the agent may look at it any moment.
    const fs::path next = timeOfDayStep(root).string() + ".new";
    std::ofstream(next) << seconds << "\n";
    fs::rename(next, timeOfDayStep(root));
}

std::set<std::string> SimAgentProcess::traceIds() const {
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator(root / "logs")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 7 && name.rfind("zev", 0) == 0 && name.compare(name.size() - 4, 4, ".trc") == 0)
            ids.insert(name.substr(3, name.size() - 7));
    }
    return ids;
}

std::vector<std::string> SimAgentProcess::environment() const {
    std::vector<std::string> preload;
    std::string libraries;
    if (readFailures) {
        libraries = ZEV_E2E_FAIL_ONE_READ;
        preload = {"ZEV_TEST_FAIL_READ_FOLDER=" + tmpFolder().string(),
                   "ZEV_TEST_FAIL_READ_TRIGGER=" + readFailureTrigger(root).string()};
    }
    if (timeOfDaySteps) {
        libraries += (libraries.empty() ? "" : ":") + std::string(ZEV_E2E_STEP_TIME_OF_DAY);
        preload.push_back("ZEV_TEST_TIME_OF_DAY_STEP=" + timeOfDayStep(root).string());
    }
    if (threadRefusals) {
        libraries += (libraries.empty() ? "" : ":") + std::string(ZEV_E2E_REFUSE_THREADS);
        preload.push_back("ZEV_TEST_REFUSE_THREADS_TRIGGER=" + threadRefusalTrigger(root).string());
    }
    if (!libraries.empty()) preload.push_back("LD_PRELOAD=" + libraries);
    std::vector<std::string> all = {
        std::string("ZEV_MSG_PATH=") + ZEV_E2E_MESSAGES,
        "VUAXO_LOG_PATH=" + (root / "logs").string(),
        "TELVORHOME=" + (root / "home").string(),
        "ZEV_CONSOLE_SOCKET=" + consoleSocket().string(),
        "TMPDIR=" + tmpFolder().string(),
        // The agent's own watchdog bounds the shut-down: beyond it the exit status is 2.
        "ZEV_SHUTDOWN_LIMIT=10",
        // What a poll of a data collector filed, per sample type, each Take Action command
        // as it reaches the agent, each table request's wait on a data collector and what a
        // request's PARMA passed over go to the output.
        "ZEV_TRACE=ZEVSASCN=0x01,ZEVCACMD=0x01,ZEVCARET=0x01,ZEVCAFLT=0x01",
    };
    all.insert(all.end(), preload.begin(), preload.end());
    return all;
}

bool SimAgentProcess::start(ChildLaunch::Hangup hangup) {
    int out = open((root / "agent.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Child started = spawn({ZEV_E2E_AGENT, (root / "zev.xml").string()}, environment(), root, out, hangup,
                          ownProcessGroup);
    close(out);
    child = started.pid;
    if (child <= 0) {
        std::printf("zevagent did not start: %s\n", started.error.c_str());
        return false;
    }
    return awaitConsole();
}

bool SimAgentProcess::startWithOutputClosedAfter(std::size_t bytes, std::string& taken) {
    taken.clear();
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        std::printf("no pipe for zevagent's output: %s\n", std::strerror(errno));
        return false;
    }
    if (bytes == 0)
        close(output[0]);
    Child started = spawn({ZEV_E2E_AGENT, (root / "zev.xml").string()}, environment(), root, output[1]);
    close(output[1]);
    child = started.pid;
    char buffer[4096];
    while (child > 0 && taken.size() < bytes) {
        pollfd ready{output[0], POLLIN, 0};
        if (poll(&ready, 1, 120 * 1000) <= 0)
            break;
        const ssize_t n = read(output[0], buffer, std::min(sizeof buffer, bytes - taken.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        taken.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes > 0)
        close(output[0]);
    if (child <= 0) {
        std::printf("zevagent did not start: %s\n", started.error.c_str());
        return false;
    }
    return awaitConsole();
}

bool SimAgentProcess::awaitConsole() {
    bool answered = waitFor([&] { return !running() || ctl({"TABLES"}).status == 0; });
    if (!answered || !running()) {
        std::printf("zevagent did not answer its console%s:\n%s\n", howItEnded.c_str(), output().c_str());
        return false;
    }
    return true;
}

bool SimAgentProcess::running() {
    if (child <= 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        howItEnded = WIFEXITED(status) ? " (it ended with status " + std::to_string(WEXITSTATUS(status)) + ")"
                                       : " (it was ended by signal " + std::to_string(WTERMSIG(status)) + ")";
        return false;
    }
    return true;
}

int SimAgentProcess::stop(int signal) {
    if (child <= 0)
        return -1;
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CtlAnswer SimAgentProcess::runAnotherAgent(const std::vector<std::string>& args, std::chrono::seconds limit) const {
    CtlAnswer answer;
    const fs::path output = root / "another-agent.out";
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> argv = {ZEV_E2E_AGENT};
    argv.insert(argv.end(), args.begin(), args.end());
    Child other = spawn(argv, environment(), root, out);
    close(out);
    if (other.pid <= 0) {
        answer.lines.push_back(other.error);
        return answer;
    }
    int status = 0;
    bool ended = waitFor([&] { return waitpid(other.pid, &status, WNOHANG) == other.pid; }, limit);
    if (!ended) {
        kill(other.pid, SIGKILL);
        waitpid(other.pid, nullptr, 0);
    }
    answer.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    answer.lines = readLines(output);
    return answer;
}

CtlAnswer SimAgentProcess::ctl(const std::vector<std::string>& words, std::chrono::seconds limit) const {
    CtlAnswer answer;
    std::vector<std::string> args = {ZEV_E2E_ZEVCTL, "--socket", consoleSocket().string()};
    args.insert(args.end(), words.begin(), words.end());
    Child ctl = spawn(args, {}, {}, ChildLaunch::Pipe);
    if (ctl.pid <= 0) {
        answer.lines.push_back(ctl.error);
        return answer;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    bool overran = false;
    std::string text;
    char buffer[4096];
    for (;;) {
        int wait = -1;
        if (limit != NoLimit) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                overran = true;
                kill(ctl.pid, SIGKILL);
                break;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd ready{ctl.out, POLLIN, 0};
        if (poll(&ready, 1, wait) <= 0)
            continue;
        const ssize_t n = read(ctl.out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(ctl.out);
    int status = 0;
    waitpid(ctl.pid, &status, 0);
    answer.status = !overran && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        answer.lines.push_back(line);
    if (overran)
        answer.lines.push_back("(zevctl had not ended after " + std::to_string(limit.count()) + " s)");
    return answer;
}

std::string SimAgentProcess::action(const std::string& subnode, const std::string& user,
                                    const std::string& command) const {
    CtlAnswer answer = ctl({"ACTION", subnode, user, command});
    for (const std::string& line : answer.lines)
        if (line.rfind("RESULT ", 0) == 0)
            return line;
    return answer.text();
}

QueryRows SimAgentProcess::query(const std::vector<std::string>& words) const {
    std::vector<std::string> request = {"QUERY"};
    request.insert(request.end(), words.begin(), words.end());
    return parseQuery(ctl(request));
}

bool SimAgentProcess::waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void SimAgentProcess::scenario(const std::string& text) const {
    // Written beside and renamed, so the client never reads half a file.
    fs::path next = root / "scenario.txt.next";
    std::ofstream(next) << text;
    fs::rename(next, root / "scenario.txt");
}

fs::path SimAgentProcess::tree() const { return root / "was" / "was61" / "profiles" / "AppSrv01"; }

int SimAgentProcess::waitScript(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t SimAgentProcess::spawnScript(const char* script, const std::string& server) const {
    int out = open((root / "scripts.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    Child started = spawn({(tree() / "bin" / script).string(), server}, {}, tree() / "bin", out);
    close(out);
    return started.pid;
}

int SimAgentProcess::runScript(const char* script, const std::string& server) const {
    return waitScript(spawnScript(script, server));
}

void SimAgentProcess::setUpServer(const std::string& server, ServerProcess process) {
    fs::create_directories(tree() / "config" / "zevsim");
    const fs::path options = tree() / "config" / "zevsim" / (server + ".options");
    if (process == TestProcess)
        fs::remove(options);
    else
        std::ofstream(options) << "-Dcom.telvor.zev.instrument.agent_parms=" << (root / "zev.xml").string() << "\n"
                               << "-Dzev.standin.journal=" << (root / "collector-journal.txt").string() << "\n";
    if (std::find(startedServers.begin(), startedServers.end(), server) == startedServers.end())
        startedServers.push_back(server);
}

bool SimAgentProcess::startServer(const std::string& server, ServerProcess process) {
    setUpServer(server, process);
    return runScript("startServer.sh", server) == 0 && serverProcess(server) > 0;
}

std::vector<int> SimAgentProcess::startServerAtOnce(const std::string& server, int count) {
    setUpServer(server);
    std::vector<pid_t> started;
    for (int i = 0; i < count; ++i)
        started.push_back(spawnScript("startServer.sh", server));
    std::vector<int> statuses;
    for (pid_t pid : started) statuses.push_back(waitScript(pid));
    return statuses;
}

std::vector<pid_t> SimAgentProcess::serverProcesses(const std::string& server) const {
    // The stand-in names its log on its command line, and the log lies in this tree only.
    const std::string mark = "-Dzev.collector.log=" + serverLog(server).string();
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string arguments = readFile(entry.path() / "cmdline");
        std::replace(arguments.begin(), arguments.end(), '\0', '\n');
        if (("\n" + arguments).find("\n" + mark + "\n") != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

std::string SimAgentProcess::scriptsOutput() const { return readFile(root / "scripts.out"); }

pid_t SimAgentProcess::serverProcess(const std::string& server) const {
    for (const std::string& line : readLines(tree() / "logs" / "zevsim.state")) {
        std::istringstream fields(line);
        std::string name;
        int status = 0;
        long long pid = 0;
        if (fields >> name >> status >> pid && name == server)
            return status == 3 ? static_cast<pid_t>(pid) : 0;
    }
    return 0;
}

std::vector<std::string> SimAgentProcess::collectorJournal() const {
    return readLines(root / "collector-journal.txt");
}

fs::path SimAgentProcess::serverLog(const std::string& server) const {
    return tree() / "logs" / server / "SystemOut.log";
}

std::vector<std::string> SimAgentProcess::journal() const { return readLines(root / "journal.txt"); }

std::vector<std::string> SimAgentProcess::scriptsLog() const {
    return readLines(root / "was" / "was61" / "profiles" / "AppSrv01" / "logs" / "zevsim-scripts.log");
}

std::string SimAgentProcess::output() const { return readFile(root / "agent.out"); }

namespace {

// A line as the README's session compares it: blanks collapsed, every number read as "N".
std::string normalised(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (out.empty() || out.back() != 'N')
                out += 'N';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The words of a session command as a shell would split them (double quotes only).
std::vector<std::string> shellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

// Whether the answer shows the README's lines in order: "..." stands for any lines, a line
// ending in "..." for any line that begins so.
bool showsSession(const std::vector<std::string>& shown, const std::vector<std::string>& actual) {
    std::size_t at = 0;
    bool skipping = false;
    for (const std::string& expected : shown) {
        if (expected == "...") {
            skipping = true;
            continue;
        }
        bool prefix = expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0;
        std::string want = normalised(prefix ? expected.substr(0, expected.size() - 3) : expected);
        auto matches = [&](const std::string& line) {
            std::string have = normalised(line);
            return prefix ? have.compare(0, want.size(), want) == 0 : have == want;
        };
        while (at < actual.size() && !matches(actual[at]) && skipping)
            ++at;
        if (at == actual.size() || !matches(actual[at]))
            return false;
        ++at;
        skipping = false;
    }
    return skipping || at == actual.size();
}

// The column a PARMA "TOP;COLUMN;<column>;..." predicate sorts on, or "".
std::string topColumn(const std::vector<std::string>& words) {
    std::smatch m;
    for (const std::string& word : words)
        if (std::regex_search(word, m, std::regex("(^|;)COLUMN;([A-Za-z0-9_]+)")))
            return m[2];
    return std::string();
}

}  // namespace

std::vector<std::vector<ReadmeCommand>> readmeSessions() {
    std::vector<std::vector<ReadmeCommand>> sessions;
    std::vector<std::string> readme = readLines(fs::path(ZEV_E2E_SOURCE) / "README.md");
    bool inside = false;
    for (const std::string& line : readme) {
        if (!inside && line == "```console") {
            inside = true;
            sessions.emplace_back();
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside && line.rfind("$ zevctl ", 0) == 0) {
            sessions.back().push_back({line.substr(9), {}});
        } else if (inside && !sessions.back().empty()) {
            sessions.back().back().shown.push_back(line);
        }
    }
    return sessions;
}

void replaySession(const SimAgentProcess& agent, const std::vector<ReadmeCommand>& session, std::chrono::seconds limit) {
    for (const ReadmeCommand& step : session) {
        std::vector<std::string> words = shellWords(step.command);
        // A stream runs until it is interrupted; the console's own tests follow one.
        if (!words.empty() && words.front() == "STREAM")
            continue;
        // The trace id the README shows is one run's: this run's is the one ZEVAPPTF lists. With
        // it the query shows the trace's records.
        bool traceRecords = false;
        for (std::size_t i = 0; i + 2 < words.size(); ++i) {
            if (words[i] == "TRACE_ID" && words[i + 1] == "EQ") {
                traceRecords = true;
                auto files = agent.query({"ZEVAPPTF"}).where("server_nam", "server1");
                ASSERT_FALSE(files.empty()) << agent.ctl({"QUERY", "ZEVAPPTF"}).text();
                words[i + 2] = files.front()["trace_id"];
            }
        }
        // A PARMA example sorts on a column that has values in the rows it shows.
        const std::string sorted = topColumn(words);
        auto valued = [&](const CtlAnswer& answer) {
            QueryRows rows = parseQuery(answer);
            if (traceRecords && rows.rows.empty())
                return false;
            if (sorted.empty())
                return true;
            return std::any_of(rows.rows.begin(), rows.rows.end(), [&](const auto& row) {
                auto cell = row.find(sorted);
                return cell != row.end() && !cell->second.empty() && cell->second != "-1";
            });
        };
        CtlAnswer answer;
        // A command is typed once; a query may be asked again until the rows it shows have come.
        bool once = words.front() == "ACTION";
        bool shown = SimAgentProcess::waitFor(
            [&] {
                answer = agent.ctl(words);
                return once || (answer.status == 0 && showsSession(step.shown, answer.lines) && valued(answer));
            },
            limit);
        EXPECT_TRUE(shown) << "zevctl " << step.command << " gave:\n" << answer.text();
        EXPECT_EQ(answer.status, 0) << step.command << "\n" << answer.text();
        EXPECT_TRUE(showsSession(step.shown, answer.lines)) << "zevctl " << step.command << " gave:\n" << answer.text();
        EXPECT_TRUE(valued(answer)) << "no rows, or " << sorted << " has no value in them: zevctl " << step.command
                                    << ":\n" << answer.text();
    }
}

}  // namespace zevtest
