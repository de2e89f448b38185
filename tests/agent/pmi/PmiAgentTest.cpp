/*
 * Implements the whole-agent PMI fixture. SetUp makes a private home and names the journal,
 * scenario and state files inside it. startAgent writes a parameter file that passes those paths
 * to the simulated client through the JVM options, then builds the agent and hooks its numbered
 * messages into a mutex-guarded list. Tests submit requests, read back the journal and count the
 * recorded identifiers. TearDown destroys the agent before it removes the folder.
 */
#include "PmiAgentTest.h"

#include "FakeAgentTasks.h"
#include "PmiAgentHome.h"

#include "agent/pmi/ZEVPMICollector.h"
#include "agent/websphere/ZEVWASConfigServices.h"
#include "platform/framework/FrameworkTest.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Tree {
    int code;
    const char* tree;
    const char* instance;
};

// Picks the simulated installation of the family the binary is built for; a ZEV_PMI_FAMILY with no
// row aborts the process rather than running against a wrong tree.
const Tree& tree() {
    static const Tree trees[] = {{35, "was35", ""},
                                 {40, "was40", ""},
                                 {50, "was51", "instances/inst1"},
                                 {60, "was60", "profiles/AppSrv01"},
                                 {61, "was61", "profiles/AppSrv01"}};
    for (const Tree& t : trees)
        if (t.code == ZEV_PMI_FAMILY) return t;
    std::abort();
}

// The mutex guards the list between the push hook and the test thread's counts; SetUp empties the
// list so each case counts from zero.
std::mutex loggedMutex;
std::vector<std::string> logged;

ZEVReturnCode record(const ZEVProductEventSample& event, void*) {
    std::lock_guard<std::mutex> hold(loggedMutex);
    logged.emplace_back(event.getMsgId().data());
    return ZEVReturnCode();
}
}  // namespace

// Polls every 10 ms for up to 3000 tries (about 30 s), then checks once more, so a condition that
// becomes true during the last sleep still counts.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

void PmiAgentTest::SetUp() {
    dir = preparePmiAgentHome("zevpmidisc", ZEV_SIM_DIR, ZEV_PMI_MESSAGES_DIR);
    journal = dir + "/journal";
    scenario = dir + "/scenario";
    state = dir + "/zevsim.state";
    std::lock_guard<std::mutex> hold(loggedMutex);
    logged.clear();
}

void PmiAgentTest::TearDown() {
    // The agent was started from files inside dir, so it is destroyed before the folder is
    // removed.
    agent.reset();
    fs::remove_all(dir);
}

void PmiAgentTest::registerConfigServices() { ZEVWASConfigServices::registerServices(); }

void PmiAgentTest::startAgent(const std::string& servers, const std::string& attributes) {
    FrameworkTest::Reset();
    FakeAgentTasks::install("6.1.0.0");
    registerConfigServices();
    ZEVPMICollector::registerTasks();
    std::string was = std::string(ZEV_SIM_DIR) + "/was/" + tree().tree;
    // 3.5 and 4.0 have no instance root and get an empty WASInstanceRoot; 6.1, for example, gets
    // <sim>/was/was61/profiles/AppSrv01.
    std::string instance = *tree().instance ? was + "/" + tree().instance : "";
    // Extra root attributes follow the fixed ones inside the opening tag, and the server elements
    // are the root's only children.
    std::ofstream(dir + "/zev.xml") << "<ZEVAgentConfiguration WASAppServerRoot=\"" << was << "\" WASInstanceRoot=\""
                                    << instance << "\" JVMExtraOptions=\"-Xcheck:jni -Dzev.standin.journal=" << journal
                                    << " -Dzev.standin.scenario=" << scenario << " -Dzev.standin.state=" << state
                                    << "\" DefaultStatisticInterval=\"3600\" " << attributes << ">\n"
                                    << servers << "</ZEVAgentConfiguration>\n";
    agent.reset(new ZEVAgent((dir + "/zev.xml").c_str()));
    ASSERT_EQ(1, agent->isInitializationOK());
    agent->getProductEventCollector()->setPushHook(&record, nullptr);
    collector = agent->getEPMDataCollector();
    ASSERT_NE(nullptr, collector);
}

void PmiAgentTest::writeScenario(const std::string& text) {
    std::ofstream(scenario + ".new") << text;
    // The text goes to a side file that is renamed over the scenario, so the simulated client
    // never reads a half-written scenario.
    fs::rename(scenario + ".new", scenario);
}

unsigned PmiAgentTest::submit(Request& request) {
    // Every item the request hands back is deleted unread; only the return code is answered.
    collector->startProcessing(request);
    while (RWCollectable* item = request.get()) delete item;
    return request.getReturnCode();
}

ZEVApplicationServer* PmiAgentTest::server(const char* name) {
    return dynamic_cast<ZEVApplicationServer*>(agent->findAppServer(name));
}

std::vector<std::string> journalCalls(const std::string& journalPath) {
    std::vector<std::string> out;
    std::ifstream in(journalPath);
    for (std::string line; std::getline(in, line);) {
        // The call text follows the second tab, so "7\t6.x\tgetAdminServer()" gives
        // "getAdminServer()". With fewer than two tabs, find answers npos, npos + 1 wraps to 0 and
        // the whole line is kept.
        std::size_t tab = line.find('\t', line.find('\t') + 1);
        out.push_back(line.substr(tab + 1));
    }
    return out;
}

std::vector<std::string> PmiAgentTest::calls() const { return journalCalls(journal); }

int PmiAgentTest::countCalls(const std::string& prefix) const {
    int n = 0;
    // compare on the first prefix.size() characters makes this a prefix match; a call shorter than
    // the prefix compares unequal.
    for (const std::string& call : calls()) n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
}

int PmiAgentTest::countLogged(const std::string& id) {
    std::lock_guard<std::mutex> hold(loggedMutex);
    int n = 0;
    for (const std::string& l : logged) n += l == id;
    return n;
}
