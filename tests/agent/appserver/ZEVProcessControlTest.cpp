// Process control of a server: start, stop and the recycle of version 5 and later against
// copies of the simulated WebSphere trees, whose scripts record their arguments and keep the
// servers' state; the version 3/4 recycle with its waits and pings (the PMI data collector's
// ping answered by the test); the restart of applications and the collector set-up through
// configuration services that the test stands in for, or, from version 5 on, as requests to
// the PMI data collector. The WebSphere paths are read once per process: ctest runs each
// case in a process of its own.
#include "AppServerTestKit.h"
#include "FakePMICollector.h"
#include "ScriptRunner.h"
#include "StandInConfigServices.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/RestartAppsRequest.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/runtime/ZEV_Agent_Log.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"
#include "agent/websphere/ZEVWASConfigServices.h"
#include "agent/websphere/ZEVWSCP.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWCollection.h"
#include "platform/services/TAV6.h"
#include "tests/agent/core/FakeAgentTasks.h"
#include "tests/support/FullTemporaryFolder.h"
#include "tests/support/RefusedCalls.h"
#include "tests/support/SimulatedTree.h"
#include "tests/support/ValidUtf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// ---- version 5 and later against the simulated trees --------------------------------------

struct Layout {
    const char* name;
    const char* tree;
    const char* installedVersion;  // what the agent reads from the tree
    const char* collectorVersion;  // what the PMI data collector reports
    const char* instance;          // below the tree, or ""
    const char* scriptsTree;       // whose bin the recycle uses, below the tree
};

const Layout Layouts[] = {
    {"V6103", "was61", "6.1.0.0", "6.1.0.3", "profiles/AppSrv01", "profiles/AppSrv01"},
    {"V60", "was60", "6.0.2.5", "6.0", "profiles/AppSrv01", "profiles/AppSrv01"},
    {"V51", "was51", "5.1.1.3", "5.1", "", ""},
    // StartAppSvr, StopAppSvr and each of the recycle's two scripts run the instance's
    // setupCmdLine.sh first.
    {"V51Instance", "was51", "5.1.1.3", "5.1", "instances/inst1", ""},
};

const Layout* installing = nullptr;
void installTreeServices() {
    FakeAgentTasks::setVersion(installing->installedVersion);
    FakePMICollector::install(installing->collectorVersion);
    ZEVWASConfigServices::registerServices();
}

class TreeProcessControl : public AppServerAgent, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        const Layout& layout = GetParam();
        w = fs::path(dir) / layout.tree;
        zevtest::copySimulatedTree(ZEV_SIM_DIR, layout.tree, w);
        std::string instance = *layout.instance ? (w / layout.instance).string() : "";
        installing = &layout;
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n"
                   "<MonitorAppServer Name=\"a;touch x\" StatisticInterval=\"0\"/>\n",
                   "", "WASAppServerRoot=\"" + w.string() + "\" WASInstanceRoot=\"" + instance + "\"",
                   &installTreeServices);
        ASSERT_NE(FakePMICollector::current(), nullptr);
    }
    void TearDown() override {
        for (int i = 0; i < 3000 && !ZEVSystemCommand::watched().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        AppServerAgent::TearDown();
    }
    fs::path logs() const { return w / GetParam().scriptsTree / "logs"; }
    // Replaces a script of the bin the server scripts run from; never written through, since
    // the copy's script may be a link to the source's.
    void replaceScript(const char* script, const std::string& body) {
        const fs::path path = logs().parent_path() / "bin" / script;
        ASSERT_TRUE(fs::exists(path)) << path;
        fs::remove(path);
        std::ofstream(path) << body;
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string state() const { return readFile(logs() / "zevsim.state"); }
    std::string scripts() const { return readFile(logs() / "zevsim-scripts.log"); }
    // The server-log records of server1 opening for work: the last thing a start script
    // writes. A start nobody waits for may only be taken as over once its record is there;
    // before, the tree's removal races with its writes.
    int openForWork() const {
        const std::string record = "SIMS0002I: Server server1 open for work.";
        int n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(logs())) {
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            const std::string text = readFile(entry.path());
            for (std::size_t at = text.find(record); at != std::string::npos; at = text.find(record, at + 1)) ++n;
        }
        return n;
    }

    fs::path w;
};

TEST_P(TreeProcessControl, StartAndStopChangeTheServersState) {
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    EXPECT_EQ(server->startAppServer(), 0u);
    EXPECT_STREQ(server->getWorkloadParms(), "");
    ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_NE(state().find("server1 3 "), std::string::npos) << state();

    EXPECT_EQ(server->stopAppServer(), 0u);
    EXPECT_EQ(server->getStatus(), ZEVApplicationServerBase::StopRequested);
    ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_NE(state().find("server1 5 "), std::string::npos) << state();
}

TEST_P(TreeProcessControl, TheRecycleStopsThenStartsWithTheScriptsOfItsBin) {
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    const int started = openForWork();
    EXPECT_EQ(server->recycleAppServer(), 0u);
    EXPECT_EQ(server->getStatus(), ZEVApplicationServerBase::StopRequested);
    // The start runs on in its own session; its record and the state follow.
    ASSERT_TRUE(eventually([&] { return scripts().find(" startServer.sh 'server1'\n") != std::string::npos; }))
        << scripts();
    std::string log = scripts();
    ASSERT_NE(log.find(" stopServer.sh 'server1'\n"), std::string::npos) << log;
    EXPECT_LT(log.find(" stopServer.sh 'server1'\n"), log.find(" startServer.sh 'server1'\n"));
    EXPECT_TRUE(eventually([&] { return state().find("server1 3 ") != std::string::npos; })) << state();
    EXPECT_TRUE(eventually([&] { return openForWork() > started; }));
    // The other directory's scripts never ran.
    fs::path other = *GetParam().scriptsTree ? w / "logs" : w / "profiles" / "none";
    EXPECT_FALSE(fs::exists(other / "zevsim-scripts.log"));
    // A version 5 instance's environment script runs before each of the two, as before StartAppSvr
    // and StopAppSvr; no other tree's runs on its own.
    EXPECT_EQ(log.find("setupCmdLine.sh"), std::string::npos) << log;
    const Layout& layout = GetParam();
    if (*layout.instance && !*layout.scriptsTree) {
        const std::string setup = readFile(w / layout.instance / "logs" / "zevsim-scripts.log");
        std::size_t runs = 0;
        for (std::size_t at = setup.find(" setupCmdLine.sh\n"); at != std::string::npos;
             at = setup.find(" setupCmdLine.sh\n", at + 1))
            ++runs;
        EXPECT_EQ(runs, 2u) << setup;
    }
}

// The tree's stop script fails and stops nothing. StopAppSvr answers once the script has
// started, as it does on this road; the script's failure then ends the stop, so the next status
// round files the process it finds running, and message 72 says the stop failed. The recycle
// waits for its stop script and says the same of it, then starts the server all the same, as
// its two steps always run, and answers as its start does.
TEST_P(TreeProcessControl, AStopScriptThatFailsEndsTheStopAndSaysSo) {
    using Server = ZEVApplicationServerBase;
    replaceScript("stopServer.sh", "#!/bin/sh\necho \"$1 cannot be reached\" >&2\nexit 1\n");
    struct Case {
        const char* name;
        bool recycle;
        const char* said;  // message 72's text from the command's name on
        std::size_t starts;  // startServer.sh runs seen in all, this case's included
    } cases[] = {
        {"StopAppSvr", false,
         "StopAppSvr failed for application server server1: the stop script ended with exit status 1 and said "
         "\"server1 cannot be reached\".",
         0},
        {"RecycleAppSvr", true,
         "RecycleAppSvr failed for application server server1: the stop script ended with exit status 1 and said "
         "\"server1 cannot be reached\"; the start script is run all the same.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = makeProbe("server1", Server::Running, 4242);
        const int started = openForWork();
        TAV6_Capture capture;
        EXPECT_EQ(c.recycle ? server->recycleAppServer() : server->stopAppServer(), 0u);
        EXPECT_EQ(server->getStatus(), Server::StopRequested);
        ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
        EXPECT_EQ(capture.count("ZEV0072E"), 1u);
        for (const TAV6_CapturedLine& line : capture.lines()) {
            if (line.full.find("ZEV0072E") == std::string::npos) continue;
            EXPECT_NE(line.full.find(c.said), std::string::npos) << line.full;
        }
        // The detached start records itself once it runs.
        ASSERT_TRUE(eventually([&] {
            std::size_t seen = 0;
            const std::string text = scripts();
            for (std::size_t at = text.find(" startServer.sh 'server1'"); at != std::string::npos;
                 at = text.find(" startServer.sh 'server1'", at + 1))
                ++seen;
            return seen == c.starts;
        })) << scripts();
        // The start has written its records once the server's log says it is open for work: its
        // tree may then go.
        if (c.recycle) {
            EXPECT_TRUE(eventually([&] { return openForWork() > started; }));
        }
        server->fileStatusRow({"server1", 4242, Server::Running, "", "", "", 0, 1, ""});
        server->settleStatusChange();
        EXPECT_EQ(server->getStatus(), Server::Running);
        EXPECT_EQ(capture.count("ZEV0017I"), 1u);
    }
}

// StartAppSvr answers once startServer.sh has started, as on this road, and the recycle once
// its start script has started. A start script that then fails (the cell refuses a server that
// runs already) or is ended by a signal is told with message 72: the command, and how the script
// ended. A recycle whose stop script fails says so first, and that its start script is run all
// the same. A start script that ends well is told of by nothing.
TEST_P(TreeProcessControl, AStartScriptThatFailsIsToldWithMessage72) {
    using Server = ZEVApplicationServerBase;
    const std::string failing = "#!/bin/sh\necho \"Server $1 is already running\" >&2\nexit 1\n";
    // The reason on standard output, as some scripts give it.
    const std::string failingOnItsOutput = "#!/bin/sh\necho \"Server $1 is already running\"\nexit 1\n";
    const std::string killed = "#!/bin/sh\nkill -KILL $$\n";
    struct Case {
        const char* name;
        bool recycle;
        const std::string* startScript;  // null: the cell's own
        bool stopFails;
        std::vector<std::string> said;  // message 72's texts from the command's name on, in order
    } cases[] = {
        {"StartAppSvr with the cell's script", false, nullptr, false, {}},
        {"StartAppSvr whose script fails", false, &failing, false,
         {"StartAppSvr failed for application server server1: the start script ended with exit status 1 and said "
          "\"Server server1 is already running\"."}},
        {"StartAppSvr whose script says why on its output", false, &failingOnItsOutput, false,
         {"StartAppSvr failed for application server server1: the start script ended with exit status 1 and said "
          "\"Server server1 is already running\"."}},
        {"StartAppSvr whose script is ended by a signal", false, &killed, false,
         {"StartAppSvr failed for application server server1: the start script was ended by signal 9."}},
        {"RecycleAppSvr whose start script fails", true, &failing, false,
         {"RecycleAppSvr failed for application server server1: the start script ended with exit status 1 and said "
          "\"Server server1 is already running\"."}},
        {"RecycleAppSvr whose stop and start scripts fail", true, &failing, true,
         {"RecycleAppSvr failed for application server server1: the stop script ended with exit status 1 and said "
          "\"Server server1 is already running\"; the start script is run all the same.",
          "RecycleAppSvr failed for application server server1: the start script ended with exit status 1 and said "
          "\"Server server1 is already running\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startScript) replaceScript("startServer.sh", *c.startScript);
        if (c.stopFails) replaceScript("stopServer.sh", failing);
        auto server = makeProbe("server1", Server::Running, 4242);
        std::vector<std::string> said;
        {
            TAV6_Capture capture;
            EXPECT_EQ(c.recycle ? server->recycleAppServer() : server->startAppServer(), 0u);
            ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
            for (const TAV6_CapturedLine& line : capture.lines()) {
                const std::size_t at = line.full.find("ZEV0072E Take Action command ");
                if (at != std::string::npos) said.push_back(line.full.substr(at + 29));
            }
        }
        EXPECT_EQ(said, c.said);
        // The server is left to the status rounds: the recycle's stop is as it always is.
        EXPECT_EQ(server->getStatus(), c.recycle ? Server::StopRequested : Server::Running);
    }
}

// A script's last line too long for message 72 is cut, not the message: it keeps its quote, its
// full stop and the recycle's last clause, fits the log's capacity, and is well-formed UTF-8,
// the cut falling between characters. A line's own closing full stop gives way to the
// message's.
TEST_P(TreeProcessControl, AScriptsLongLineIsCutNotMessage72) {
    std::string twoByte;
    for (int i = 0; i < 150; ++i)
        twoByte += "\xC3\xA9";
    const std::string longLine = "BEGIN" + std::string(9990, 'x') + "END.";
    const struct {
        const char* name;
        bool recycle;
        std::string line; // what the failing script says last
        std::string ends; // how message 72 ends
    } cases[] = {
        {"a line of 10 000 characters", false, longLine, "xxxEND\"."},
        {"a line of 150 two-byte characters", false, twoByte, "\xC3\xA9\"."},
        {"a line ending in a full stop", false, "Server server1 is already running.",
         "the start script ended with exit status 1 and said \"Server server1 is already running\"."},
        {"the recycle's stop script", true, longLine, "xxxEND\"; the start script is run all the same."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failing = "#!/bin/sh\nprintf '%s\\n' '" + c.line + "' >&2\nexit 1\n";
        replaceScript(c.recycle ? "stopServer.sh" : "startServer.sh", failing);
        if (c.recycle)
            replaceScript("startServer.sh", "#!/bin/sh\nexit 0\n");
        auto server = makeProbe("server1", ZEVApplicationServerBase::Running, 4242);
        std::vector<std::string> said;
        {
            TAV6_Capture capture;
            EXPECT_EQ(c.recycle ? server->recycleAppServer() : server->startAppServer(), 0u);
            ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
            for (const TAV6_CapturedLine& line : capture.lines()) {
                const std::size_t at = line.text.find("ZEV0072E ");
                if (at != std::string::npos)
                    said.push_back(line.text.substr(at));
            }
        }
        ASSERT_EQ(said.size(), 1u);
        const std::string& message = said[0];
        EXPECT_LE(message.size(), static_cast<std::size_t>(ZEV_Agent_Log::TextCapacity)) << message;
        EXPECT_TRUE(zevtest::validUtf8(message)) << message;
        ASSERT_GE(message.size(), c.ends.size());
        EXPECT_EQ(message.substr(message.size() - c.ends.size()), c.ends) << message;
        EXPECT_EQ(message.find(".\"."), std::string::npos) << message;
        if (c.line.size() > ZEVSystemCommand::MaxLastWords) {
            // Cut from the middle: the line's start stays (of a line longer than what is kept of
            // the output, what is kept), and the line fills what room there is.
            const std::string start =
                c.line.size() < ZEVSystemCommand::KeptBytes ? c.line.substr(0, 4) : "xxxx";
            EXPECT_NE(message.find("said \"" + start), std::string::npos) << message;
            EXPECT_GE(message.size(), static_cast<std::size_t>(ZEV_Agent_Log::TextCapacity) - 1) << message;
        }
    }
}

// A stop that never ran holds nothing: with no child to be had (fork refused), no thread to
// watch it, no descriptor for its pipes, or a script that may not be run, StopAppSvr and
// RecycleAppSvr answer 43, the cause told, and leave the server running with its collector
// connection; RecycleAppSvr refuses a start script that cannot be run before it stops
// anything. Once the system gives again, the stop runs. Each refusal is tried twice.
TEST_P(TreeProcessControl, AStopOrRecycleThatCannotRunHoldsNothing) {
    using Server = ZEVApplicationServerBase;
    struct Case {
        const char* name;
        bool recycle;
        int refused;                 // a RefusedCalls::Call, -1 for descriptors, -2 for none
        const char* unrunnable;      // a script made not executable, or null
        const char* cause;           // how the cause told ends
    } cases[] = {
        {"StopAppSvr, fork refused", false, zevtest::RefusedCalls::Fork, nullptr,
         " could not be started: Resource temporarily unavailable"},
        {"RecycleAppSvr, fork refused", true, zevtest::RefusedCalls::Fork, nullptr,
         " could not be started: Resource temporarily unavailable"},
        {"StopAppSvr, thread refused", false, zevtest::RefusedCalls::ThreadCreate, nullptr,
         "stopServer.sh could not be watched: no thread could be made for it: Resource temporarily unavailable"},
        {"StopAppSvr, no descriptor", false, -1, nullptr,
         " could not be started: no pipe could be made for its output"},
        {"RecycleAppSvr, no descriptor", true, -1, nullptr,
         " could not be started: no pipe could be made for its output"},
        {"RecycleAppSvr whose start script cannot be run", true, -2, "startServer.sh",
         "startServer.sh could not be run: Permission denied"},
        {"StopAppSvr whose stop script cannot be run", false, -2, "stopServer.sh",
         "stopServer.sh could not be run: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unrunnable) replaceScript(c.unrunnable, "#!/bin/sh\nexit 0\n");
        const fs::path unrunnable = c.unrunnable ? logs().parent_path() / "bin" / c.unrunnable : fs::path();
        if (c.unrunnable) fs::permissions(unrunnable, fs::perms::owner_read | fs::perms::owner_write);
        auto server = makeProbe("server1", Server::Running, 4242);
        const std::string before = scripts();
        for (int attempt = 0; attempt < 2; ++attempt) {
            ZEVCommandCause::take();
            unsigned rc = 0;
            {
                std::unique_ptr<zevtest::RefusedCalls> refusal;
                std::unique_ptr<zevtest::NoDescriptors> noDescriptors;
                if (c.refused >= 0) {
                    refusal = std::make_unique<zevtest::RefusedCalls>(static_cast<zevtest::RefusedCalls::Call>(c.refused));
                } else if (c.refused == -1) {
                    noDescriptors = std::make_unique<zevtest::NoDescriptors>();
                    ASSERT_TRUE(noDescriptors->refusing());
                }
                rc = c.recycle ? server->recycleAppServer() : server->stopAppServer();
            }
            EXPECT_EQ(rc, 43u);
            const std::string cause = ZEVCommandCause::take();
            EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
            EXPECT_EQ(server->getStatus(), Server::Running);
            EXPECT_EQ(server->socketDrops.load(), 0);
            int status = 0;
            EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "no child was left to reap";
            EXPECT_EQ(scripts(), before) << "nothing ran";
            // The next status round finds server1 as it was: nothing to tell.
            TAV6_Capture capture;
            server->fileStatusRow({"server1", 4242, Server::Running, "", "", "", 0, 1, ""});
            server->settleStatusChange();
            EXPECT_EQ(server->getStatus(), Server::Running);
            EXPECT_EQ(capture.count("ZEV0017I"), 0u);
        }
        if (c.unrunnable) fs::permissions(unrunnable, fs::perms::owner_all);
        const int started = openForWork();
        EXPECT_EQ(c.recycle ? server->recycleAppServer() : server->stopAppServer(), 0u);
        EXPECT_EQ(server->getStatus(), Server::StopRequested);
        EXPECT_EQ(server->socketDrops.load(), 1);
        ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
        // The cell's own start script writes its records last (a replaced one writes none).
        if (c.recycle && !c.unrunnable) {
            EXPECT_TRUE(eventually([&] { return openForWork() > started; }));
        }
    }
}

// A recycle's stop that leaves a child holding its output ends when the script does: the start
// follows at once, while the child runs on far longer than the test waits; the start script,
// as the stop script, runs in a session of its own.
TEST_P(TreeProcessControl, ARecyclesStopIsOverWhenItsScriptEnds) {
    const std::string left = (w / "left-behind").string();
    replaceScript("stopServer.sh", "#!/bin/sh\nsleep 300 &\necho $! > '" + left +
                                       "'\necho \"$1 stopped\"\nexit 0\n");
    replaceScript("startServer.sh", "#!/bin/sh\nset -- $(cat /proc/$$/stat)\necho \"$1 $6\" > '" + left +
                                        ".start.part'\nmv '" + left + ".start.part' '" + left + ".start'\n");
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running, 4242);
    auto recycled = std::async(std::launch::async, [&] { return server->recycleAppServer(); });
    const bool answered = recycled.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const std::string child = readFile(left);
    if (!answered && !child.empty()) kill(std::stoi(child), SIGKILL);  // lets the recycle end
    EXPECT_TRUE(answered);
    EXPECT_EQ(recycled.get(), 0u);
    ASSERT_FALSE(child.empty());
    EXPECT_EQ(kill(std::stoi(child), 0), 0) << "the stop's child ran on";
    kill(std::stoi(child), SIGKILL);
    ASSERT_TRUE(eventually([&] { return fs::exists(left + ".start"); }));
    int process = 0, session = 0;
    ASSERT_EQ(std::sscanf(readFile(left + ".start").c_str(), "%d %d", &process, &session), 2);
    EXPECT_EQ(session, process);
    EXPECT_NE(session, static_cast<int>(getsid(0)));
    ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
}

// A start that starts nothing leaves the server's data collection as it was: server1 runs and
// its collector's profiler and workload data are switched on; StartAppSvr whose script the cell
// refuses (the server runs already), whose script cannot be run, or that gets no child leaves both
// on, also once the script's end is told and a status round finds the same process. A start that
// brings a new process voids the old one's collection once the new process id is filed. Each
// start that starts nothing is tried twice.
TEST_P(TreeProcessControl, AStartThatStartsNothingKeepsTheServersDataCollection) {
    using Server = ZEVApplicationServerBase;
    const std::string refusing = "#!/bin/sh\necho \"Server $1 is already running\" >&2\nexit 1\n";
    const std::string starting = "#!/bin/sh\nexit 0\n";
    struct Case {
        const char* name;
        const std::string* script;
        bool unrunnable;
        bool forkRefused;
        unsigned rc;
    } cases[] = {
        {"the cell refuses a running server", &refusing, false, false, 0},
        {"the script cannot be run", &starting, true, false, 43},
        {"no child to be had", &starting, false, true, 43},
    };
    const fs::path script = logs().parent_path() / "bin" / "startServer.sh";
    const auto collecting = [](ProbeServer& server) {
        server.setProfilerCollectionMask(0x800);
        server.startedCollectingProfilerData(1);
        server.startedCollectingWorkloadData(1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceScript("startServer.sh", *c.script);
        if (c.unrunnable) fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
        auto server = makeProbe("server1", Server::Running, 4242);
        collecting(*server);
        for (int attempt = 0; attempt < 2; ++attempt) {
            {
                std::unique_ptr<zevtest::RefusedCalls> refusal;
                if (c.forkRefused) refusal = std::make_unique<zevtest::RefusedCalls>(zevtest::RefusedCalls::Fork);
                EXPECT_EQ(server->startAppServer(), c.rc);
            }
            ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
            server->fileStatusRow({"server1", 4242, Server::Running, "", "", "", 0, 1, ""});
            server->settleStatusChange();
            EXPECT_EQ(server->getStatus(), Server::Running);
            EXPECT_EQ(server->collectingProfilerData(), 1);
            EXPECT_EQ(server->collectingWorkloadData(), 1);
        }
        if (c.unrunnable) fs::permissions(script, fs::perms::owner_all);
    }
    // The start runs well: the collection is the old process's until the new one is filed.
    replaceScript("startServer.sh", starting);
    auto server = makeProbe("server1", Server::Running, 4242);
    collecting(*server);
    EXPECT_EQ(server->startAppServer(), 0u);
    ASSERT_TRUE(eventually([&] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_EQ(server->collectingProfilerData(), 1);
    EXPECT_EQ(server->collectingWorkloadData(), 1);
    server->fileStatusRow({"server1", 4343, Server::Running, "", "", "", 0, 1, ""});
    server->settleStatusChange();
    EXPECT_EQ(server->getProcessId(), 4343u);
    EXPECT_EQ(server->collectingProfilerData(), 0);
    EXPECT_EQ(server->collectingWorkloadData(), 0);
}

TEST_P(TreeProcessControl, ANameThatCouldBeShellSyntaxRunsNothing) {
    auto server = makeProbe("a;touch x", ZEVApplicationServerBase::Running);
    EXPECT_EQ(server->recycleAppServer(), 40u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(logs() / "zevsim-scripts.log"));
    for (const fs::path& folder : {fs::current_path(), logs().parent_path() / "bin", w / "bin"})
        EXPECT_FALSE(fs::exists(folder / "x")) << folder;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TreeProcessControl, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// ---- the version 3/4 recycle --------------------------------------------------------------

// A version 3/4 server whose start and stop are recorded, and whose status the test's PMI
// pings set.
class RecycledServer : public ZEVApplicationServer {
public:
    RecycledServer() : ZEVApplicationServer("server1", Running, MonitoredServerType, 77, "", "", 0) {}
    ~RecycledServer() override { stopMonitors(); }
    unsigned stopAppServer() override {
        calls.push_back("stop");
        status = stoppedAtOnce ? Stopped : StopRequested;
        return stopRc;
    }
    unsigned startAppServer() override {
        calls.push_back("start");
        return 0;
    }
    void markStopped() { status = Stopped; }
    std::vector<std::string> calls;
    unsigned stopRc = 0;
    bool stoppedAtOnce = false;
};

RecycledServer* pinged = nullptr;
int pings = 0;
int stoppedAtPing = 0;
int sleeps = 0;
int sleptSeconds = 0;

unsigned answerPing(ZEVEPMDataCollector::EPMCollectionRequest& request) {
    if (request.getType() == ZEVEPMDataCollector::EPMCollectionRequest::EPMPing && pinged) {
        if (++pings == stoppedAtPing) pinged->markStopped();
    }
    return 0;
}
void installPingingCollector() { FakePMICollector::install("4.0.7", &answerPing); }
void countSleep(int seconds) {
    ++sleeps;
    sleptSeconds = seconds;
}

class Recycle : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "", "", &installPingingCollector);
        previous = ZEVApplicationServer::setRecycleSleeper(&countSleep);
    }
    void TearDown() override {
        ZEVApplicationServer::setRecycleSleeper(previous);
        pinged = nullptr;
        AppServerAgent::TearDown();
    }
    ZEVApplicationServer::Sleeper previous = nullptr;
};

TEST_F(Recycle, StopWaitAndStartOfVersion3And4) {
    struct Case {
        const char* name;
        unsigned stopRc;
        bool stoppedAtOnce;
        int stoppedAtPing;  // 0: never
        unsigned rc;
        std::vector<std::string> calls;
        int pings;
    } cases[] = {
        {"the stop fails", 43, false, 0, 43, {"stop"}, 0},
        {"stopped at once", 0, true, 0, 0, {"stop", "start"}, 0},
        {"stopped at the third ping", 0, false, 3, 0, {"stop", "start"}, 3},
        {"never stopped", 0, false, 0, 53, {"stop"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecycledServer server;
        server.init();
        server.stopRc = c.stopRc;
        server.stoppedAtOnce = c.stoppedAtOnce;
        pinged = &server;
        pings = sleeps = sleptSeconds = 0;
        stoppedAtPing = c.stoppedAtPing;
        EXPECT_EQ(server.recycleAppServer(), c.rc);
        EXPECT_EQ(server.calls, c.calls);
        EXPECT_EQ(pings, c.pings);
        EXPECT_EQ(sleeps, c.pings);
        if (c.pings) {
            EXPECT_EQ(sleptSeconds, 5);
        }
        pinged = nullptr;
    }
}

// ---- version 3.5 and 4.0 against the simulated 4.0 tree ------------------------------------

void installClassicTreeServices() {
    FakeAgentTasks::setVersion("4.0.7");
    // The scripting client's commands name the node: the host the Java client reports.
    FakePMICollector::install("4.0.7", FakePMICollector::ServeFunction(), "node1");
    ZEVWASConfigServices::registerServices();
    // The scripting client runs as the PMI data collector's Java command runner runs it.
    ZEVWSCP::setRunner(&ScriptRunner::run);
}

// A server of the earlier class that counts the drops of its collector connection.
class CountingClassicServer : public ZEVApplicationServer {
public:
    using ZEVApplicationServer::ZEVApplicationServer;
    ~CountingClassicServer() override { stopMonitors(); }
    void shutdownSocket() override {
        ++socketDrops;
        ZEVApplicationServer::shutdownSocket();
    }
    std::atomic<int> socketDrops{0};
};

// The agent on a copy of the 4.0 tree, whose server1 the test's Take Action commands reach
// through the agent's own dispatcher, as the framework delivers them.
class ClassicTreeProcessControl : public AppServerAgent {
protected:
    static const unsigned Pid = 4040;
    void SetUp() override {
        AppServerAgent::SetUp();
        w = fs::path(dir) / "was40";
        zevtest::copySimulatedTree(ZEV_SIM_DIR, "was40", w);
        // admin.config names the tree it was laid out in; this copy has its own.
        fs::remove(w / "bin" / "admin.config");
        std::ofstream(w / "bin" / "admin.config") << "com.ibm.ejs.sm.adminServer.bootstrapPort=2809\n";
        ScriptRunner::lines().clear();
        ScriptRunner::forcedAnswer() = 0;
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "",
                   "TakeActionAuthUsers=\"admin\" WASAppServerRoot=\"" + w.string() + "\" WASInstanceRoot=\"\"",
                   &installClassicTreeServices);
        ASSERT_NE(FakePMICollector::current(), nullptr);
        server = new CountingClassicServer("server1", ZEVApplicationServerBase::Running,
                                           ZEVApplicationServerBase::MonitoredServerType, Pid, "", "", 0);
        server->init();
        agent->defineNewAppServer(server);
        subnode = server->getSubnodeName();
        ASSERT_FALSE(subnode.empty());
    }
    void TearDown() override {
        AppServerAgent::TearDown();
        ZEVWSCP::setRunner(nullptr);
    }
    fs::path stateFile() const { return w / "logs" / "zevsim.state"; }
    // What a status round of the cell reporting server1's process `Pid` in `status` files.
    void statusRound(ZEVApplicationServerBase::_AppServerStatus status) {
        server->fileStatusRow({"server1", Pid, status, "", "", "", 0, 1, ""});
        server->settleStatusChange();
    }

    fs::path w;
    CountingClassicServer* server = nullptr;  // the agent's
    std::string subnode;
};

// StartAppSvr, StopAppSvr, RecycleAppSvr and ConfigurationSetup of a 4.0 server run the scripting
// client and wait for it, so each answers how the run went: 0 and message 71 once it ran well; 80 and
// message 72 when the client failed or was ended by a signal. With the agent's temporary folder
// full, a run whose properties or command file is not written whole is not made: the command
// answers 77 and message 72 says the agent's temporary file could not be written; the cell is
// left as it was (no state recorded), and a stop not run leaves the next status round to file
// the process it finds running, as a stop that ran keeps it StopRequested while it ends. A
// start, whatever became of it, leaves server1's profiler and workload data collection on.
TEST_F(ClassicTreeProcessControl, EachCommandAnswersHowItsScriptingClientRunWent) {
    using Server = ZEVApplicationServerBase;
    const std::string fileNotWritten = "the agent's temporary file could not be written";
    const std::string clientFailed = ZEVReturnCode::getDescription(ZEVReturnCode::UnexpectedOutputReceivedWSCP);
    struct Case {
        const char* name;
        const char* command;
        const char* client;    // the scripting client's script; null: the cell's own
        const char* fullFile;  // the extension of the run's file that cannot be written; null: none
        unsigned rc;
        std::string cause;         // message 72's cause; "" for message 71
        std::size_t runs;          // scripting-client runs made
        const char* state;         // what the cell recorded of server1, null: nothing
        Server::_AppServerStatus afterARound;  // with the process reported running
    } cases[] = {
        {"StopAppSvr", "StopAppSvr", nullptr, nullptr, 0, "", 1, "server1 5 ", Server::StopRequested},
        {"StartAppSvr", "StartAppSvr", nullptr, nullptr, 0, "", 1, "server1 3 ", Server::Running},
        {"StartAppSvr whose client fails", "StartAppSvr", "#!/bin/sh\necho 'wscp: no server' >&2\nexit 1\n",
         nullptr, 80, clientFailed, 1, nullptr, Server::Running},
        {"StartAppSvr whose client is ended by a signal", "StartAppSvr", "#!/bin/sh\nkill -KILL $$\n", nullptr, 80,
         "the scripting client was ended by signal 9", 1, nullptr, Server::Running},
        {"StopAppSvr whose client is ended by a signal", "StopAppSvr", "#!/bin/sh\nkill -TERM $$\n", nullptr, 80,
         "the scripting client was ended by signal 15", 1, nullptr, Server::Running},
        {"StopAppSvr whose properties file is not written", "StopAppSvr", nullptr, ".PROPS", 77, fileNotWritten, 0,
         nullptr, Server::Running},
        {"StopAppSvr whose command file is not written", "StopAppSvr", nullptr, ".TMP", 77, fileNotWritten, 0,
         nullptr, Server::Running},
        {"StartAppSvr whose properties file is not written", "StartAppSvr", nullptr, ".PROPS", 77, fileNotWritten,
         0, nullptr, Server::Running},
        {"StartAppSvr whose command file is not written", "StartAppSvr", nullptr, ".TMP", 77, fileNotWritten, 0,
         nullptr, Server::Running},
        {"ConfigurationSetup whose files are not written", "ConfigurationSetup Workload=N VerboseGC=N", nullptr, "",
         77, fileNotWritten, 0, nullptr, Server::Running},
        // Its stop answers at once, so the recycle neither waits nor starts.
        {"RecycleAppSvr whose stop's command file is not written", "RecycleAppSvr", nullptr, ".TMP", 77,
         fileNotWritten, 0, nullptr, Server::Running},
    };
    const fs::path client = w / "bin" / "wscp.sh", cellClient = w / "bin" / "wscp-cell.sh";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(stateFile());
        ScriptRunner::lines().clear();
        if (c.client) {
            // The cell's client is put back after the case; the copy's may be a link to the source's.
            fs::rename(client, cellClient);
            std::ofstream(client) << c.client;
            fs::permissions(client, fs::perms::owner_all);
        }
        server->startedCollectingProfilerData(1);
        server->startedCollectingWorkloadData(1);
        FrameworkTest::CommandResult outcome;
        std::vector<std::string> said;
        {
            TAV6_Capture capture;
            // The agent makes the scripting client's files in /tmp, named after its process.
            std::unique_ptr<FullTemporaryFolder> full;
            if (c.fullFile)
                full = std::make_unique<FullTemporaryFolder>("/tmp", "ZEV_" + std::to_string(getpid()) + "_",
                                                             c.fullFile);
            outcome = FrameworkTest::Command(c.command, "admin", subnode);
            if (full) {
                EXPECT_GT(full->filled(), 0);
            }
            for (const TAV6_CapturedLine& line : capture.lines()) {
                for (const char* message : {"ZEV0071I ", "ZEV0072E "}) {
                    const std::size_t at = line.text.find(message);
                    if (at != std::string::npos) said.push_back(line.text.substr(at));
                }
            }
        }
        if (c.client) {
            fs::remove(client);
            fs::rename(cellClient, client);
        }
        EXPECT_TRUE(outcome.delivered);
        EXPECT_EQ(outcome.result, static_cast<long>(c.rc));
        const std::string text = c.cause.empty()
                                     ? "ZEV0071I Take Action command " + std::string(c.command) +
                                           " completed successfully for application server server1."
                                     : "ZEV0072E Take Action command " + std::string(c.command) +
                                           " failed for application server server1: " + c.cause + ".";
        EXPECT_EQ(said, std::vector<std::string>{text});
        EXPECT_EQ(ScriptRunner::lines().size(), c.runs);
        // Only a stop whose client ran holds server1 before the next round.
        EXPECT_EQ(server->getStatus(), std::string(c.command) != "StartAppSvr" && c.runs > 0 ? Server::StopRequested
                                                                                             : Server::Running);
        if (std::string(c.command) == "StartAppSvr") {
            EXPECT_EQ(server->collectingProfilerData(), 1);
            EXPECT_EQ(server->collectingWorkloadData(), 1);
        }
        if (c.state) {
            EXPECT_NE(readFile(stateFile()).find(c.state), std::string::npos) << readFile(stateFile());
        } else {
            EXPECT_FALSE(fs::exists(stateFile())) << readFile(stateFile());
        }
        statusRound(Server::Running);
        EXPECT_EQ(server->getStatus(), c.afterARound);
        // Whatever the command left, the next case begins with server1 running.
        statusRound(Server::Stopped);
        statusRound(Server::Running);
        ASSERT_EQ(server->getStatus(), Server::Running);
    }
    // Nothing of the runs is left in the temporary folder.
    for (const auto& entry : fs::directory_iterator("/tmp"))
        EXPECT_NE(entry.path().filename().string().rfind("ZEV_" + std::to_string(getpid()) + "_", 0), 0u)
            << entry.path();
}

// A stop whose scripting client the command runner cannot run (it refuses the command, or is not
// there) never ran: StopAppSvr and RecycleAppSvr answer the runner's code with message 72, and
// server1 stays Running with its collector connection, at once and after the next status round.
// Each refusal is tried twice. Once the runner runs the client again, the stop holds server1.
TEST_F(ClassicTreeProcessControl, AStopWhoseScriptingClientCannotBeRunHoldsNothing) {
    using Server = ZEVApplicationServerBase;
    const unsigned JavaException = ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData;
    const unsigned NoRunner = ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable;
    for (const char* command : {"StopAppSvr", "RecycleAppSvr"}) {
        for (unsigned refused : {JavaException, NoRunner}) {
            SCOPED_TRACE(std::string(command) + " refused with " + std::to_string(refused));
            ScriptRunner::forcedAnswer() = refused;
            for (int attempt = 0; attempt < 2; ++attempt) {
                TAV6_Capture capture;
                const FrameworkTest::CommandResult outcome = FrameworkTest::Command(command, "admin", subnode);
                EXPECT_TRUE(outcome.delivered);
                EXPECT_EQ(outcome.result, static_cast<long>(refused));
                EXPECT_EQ(capture.count("ZEV0072E Take Action command " + std::string(command) +
                                        " failed for application server server1"),
                          1u);
                EXPECT_EQ(server->getStatus(), Server::Running);
                EXPECT_EQ(server->socketDrops.load(), 0);
                statusRound(Server::Running);
                EXPECT_EQ(server->getStatus(), Server::Running);
                EXPECT_EQ(capture.count("ZEV0017I"), 0u);
            }
        }
    }
    EXPECT_FALSE(fs::exists(stateFile())) << readFile(stateFile());
    ScriptRunner::forcedAnswer() = 0;
    EXPECT_EQ(FrameworkTest::Command("StopAppSvr", "admin", subnode).result, 0);
    EXPECT_EQ(server->getStatus(), Server::StopRequested);
    EXPECT_EQ(server->socketDrops.load(), 1);
    EXPECT_NE(readFile(stateFile()).find("server1 5 "), std::string::npos) << readFile(stateFile());
}

// ---- start, stop and the restart of applications through the configuration services ------

void installRecordingServices() {
    FakePMICollector::install("4.0.7");
    StandInConfigServices::install("4.0.7");
}

// What the PMI data collector's requests are answered with.
unsigned servicesRc = 0;

// The restart and set-up requests the PMI data collector's thread was handed, with what
// they carry; each is answered with servicesRc.
std::vector<std::string> collectorJournal;
unsigned serveRecorded(ZEVEPMDataCollector::EPMCollectionRequest& request) {
    if (auto* restart = dynamic_cast<ZEVEPMDataCollector::RestartAppsRequest*>(&request))
        collectorJournal.push_back(std::string("restart ") + restart->getAppMasks() + " " +
                                   restart->getApplicationServerName() + " " + restart->getNodeName());
    if (auto* setup = dynamic_cast<ZEVEPMDataCollector::EPMConfigurationSetupRequest*>(&request))
        collectorJournal.push_back(std::string("setup ") + setup->getApplicationServerName() + " " +
                                   std::to_string(setup->getWLA()) + " " + std::to_string(setup->getVerboseGC()) + " " +
                                   setup->getInstrFileName());
    return servicesRc;
}
void installRecordingServicesAndCollector() {
    installRecordingServices();
    FakePMICollector::install("4.0.7", &serveRecorded);
}

class ServicesRoute : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        servicesRc = 0;
        collectorJournal.clear();
    }
    void TearDown() override {
        AppServerAgent::TearDown();
        StandInConfigServices::uninstall();
    }
};

TEST_F(ServicesRoute, StartStopAndRestartGoThroughTheConfigurationServices) {
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "", "", &installRecordingServices);
    ZEVApplicationServer server("server1", ZEVApplicationServerBase::Running,
                                ZEVApplicationServerBase::MonitoredServerType, 77, "", "", 0);
    server.init();
    const std::string host = FakePMICollector::current()->getEPMHostName();
    EXPECT_EQ(server.startAppServer(), 0u);
    EXPECT_EQ(server.stopAppServer(), 0u);
    EXPECT_EQ(server.getStatus(), ZEVApplicationServerBase::StopRequested);

    struct Case {
        const char* name;
        std::vector<std::string> restarted;
        unsigned servicesRc;
        unsigned rc;
        std::size_t message97;
        std::size_t message131;
    } cases[] = {
        {"two applications", {"Shop", "My App"}, 0, 0, 2, 0},
        {"nothing restarted", {}, 0, 161, 0, 1},
        {"the services fail", {"Shop"}, 80, 80, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInConfigServices::restartable(c.restarted);
        StandInConfigServices::answer(c.servicesRc);
        TAV6_Capture capture;
        EXPECT_EQ(server.restartApps("Shop,My*", "ignored", "node7"), c.rc);
        EXPECT_EQ(capture.count("ZEV0097I"), c.message97);
        EXPECT_EQ(capture.count("ZEV0131W"), c.message131);
    }
    EXPECT_EQ(StandInConfigServices::journal(), (std::vector<std::string>{"start server1 " + host, "stop server1 " + host,
                                                         "restart Shop,My* server1 node7", "restart Shop,My* server1 node7",
                                                         "restart Shop,My* server1 node7"}));
}

// After StopAppSvr the cell's status rounds report server1, whose process 77 is being stopped.
// While that process is still reported running the server stays StopRequested, and nothing says
// it runs, also when a start was asked for meanwhile; what ends the stop lets the rounds file what
// they find again. The services answer as on version 5 and later, whose stop script goes on after
// the answer: one that fails later ends its own stop (and no later one), and says so with 72.
TEST_F(ServicesRoute, AStopAskedForStaysUntilItsProcessHasEnded) {
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "", "", &installRecordingServices);
    using Server = ZEVApplicationServerBase;
    struct Row {
        unsigned pid;
        Server::_AppServerStatus status;
    };
    // Between the command and the rows, given the number of the stop's script.
    typedef std::function<void(ZEVApplicationServer&, std::size_t)> Meanwhile;
    const Meanwhile stopScriptFails = [](ZEVApplicationServer&, std::size_t stop) {
        EXPECT_TRUE(StandInConfigServices::endStopScript(stop, W_EXITCODE(1, 0)));
    };
    struct Case {
        const char* name;
        unsigned stopRc;
        bool scriptFailsBeforeTheAnswer;
        Meanwhile meanwhile;
        std::vector<Row> rows;
        Server::_AppServerStatus status;
        std::size_t message17;
        std::size_t message72;
    } cases[] = {
        {"the process still runs", 0, false, nullptr, {{77, Server::Running}, {77, Server::Running}},
         Server::StopRequested, 0, 0},
        {"the process has ended", 0, false, nullptr, {{77, Server::Running}, {77, Server::Stopped}}, Server::Stopped, 0,
         0},
        {"it runs again once reported stopped", 0, false, nullptr, {{77, Server::Stopped}, {77, Server::Running}},
         Server::Running, 1, 0},
        {"another process runs", 0, false, nullptr, {{77, Server::Running}, {78, Server::Running}}, Server::Running, 1,
         0},
        {"the stop's command failed", 80, false, nullptr, {{77, Server::Running}}, Server::Running, 0, 0},
        {"a start was asked for", 0, false, [](ZEVApplicationServer& s, std::size_t) { s.startAppServer(); },
         {{77, Server::Running}, {77, Server::Running}}, Server::StopRequested, 0, 0},
        {"a start was asked for and its process runs", 0, false,
         [](ZEVApplicationServer& s, std::size_t) { s.startAppServer(); },
         {{77, Server::Running}, {78, Server::Running}}, Server::Running, 1, 0},
        {"the process outlived the stop's patience", 0, false,
         [](ZEVApplicationServer&, std::size_t) {
             clockNow += Server::StopPatienceSeconds;
             steadyClockNow += Server::StopPatienceSeconds;
         },
         {{77, Server::Running}}, Server::Running, 1, 0},
        {"the wall clock was set back while the process outlived the patience", 0, false,
         [](ZEVApplicationServer&, std::size_t) {
             clockNow -= 3600;
             steadyClockNow += Server::StopPatienceSeconds;
         },
         {{77, Server::Running}}, Server::Running, 1, 0},
        {"the wall clock was set forward", 0, false, [](ZEVApplicationServer&, std::size_t) { clockNow += 3600; },
         {{77, Server::Running}}, Server::StopRequested, 0, 0},
        {"its stop script failed after the answer", 0, false, stopScriptFails, {{77, Server::Running}},
         Server::Running, 1, 1},
        {"its stop script failed before the answer", 0, true, nullptr, {{77, Server::Running}}, Server::Running, 1, 1},
        {"its stop script ended well", 0, false,
         [](ZEVApplicationServer&, std::size_t stop) { EXPECT_TRUE(StandInConfigServices::endStopScript(stop, 0)); },
         {{77, Server::Running}}, Server::StopRequested, 0, 0},
        {"the script of an earlier stop failed late", 0, false,
         [](ZEVApplicationServer& s, std::size_t stop) {
             EXPECT_EQ(s.stopAppServer(), 0u);
             EXPECT_TRUE(StandInConfigServices::endStopScript(stop, W_EXITCODE(1, 0)));
         },
         {{77, Server::Running}}, Server::StopRequested, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEVApplicationServer server("server1", Server::Running, Server::MonitoredServerType, 77, "", "", 0);
        server.init();
        StandInConfigServices::answer(c.stopRc);
        const std::size_t stop = StandInConfigServices::stopsAskedFor();
        if (c.scriptFailsBeforeTheAnswer)
            StandInConfigServices::whileStopRuns(
                [stop] { EXPECT_TRUE(StandInConfigServices::endStopScript(stop, W_EXITCODE(1, 0))); });
        TAV6_Capture capture;
        EXPECT_EQ(server.stopAppServer(), c.stopRc);
        StandInConfigServices::whileStopRuns(nullptr);
        // A stop that never ran holds nothing.
        EXPECT_EQ(server.getStatus(), c.stopRc == 0 ? Server::StopRequested : Server::Running);
        if (c.meanwhile) c.meanwhile(server, stop);
        for (const Row& row : c.rows) {
            server.fileStatusRow({"server1", row.pid, row.status, "", "", "", 0, 1, ""});
            server.settleStatusChange();
        }
        EXPECT_EQ(server.getStatus(), c.status);
        EXPECT_EQ(capture.count("ZEV0017I"), c.message17);
        EXPECT_EQ(capture.count("ZEV0018I"), 0u);
        EXPECT_EQ(capture.count("ZEV0072E"), c.message72);
        for (const TAV6_CapturedLine& line : capture.lines()) {
            if (line.full.find("ZEV0072E") == std::string::npos) continue;
            EXPECT_NE(line.full.find("StopAppSvr failed for application server server1: the stop script ended with "
                                     "exit status 1"),
                      std::string::npos)
                << line.full;
        }
    }
}

TEST_F(ServicesRoute, WithoutAPMIDataCollectorNothingCanBeReached) {
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    EXPECT_EQ(server->startAppServer(), 34u);
    EXPECT_EQ(server->stopAppServer(), 34u);
    // No stop could run: the server is neither held nor cut off from its collector.
    EXPECT_EQ(server->getStatus(), ZEVApplicationServerBase::Running);
    EXPECT_EQ(server->socketDrops.load(), 0);
    EXPECT_EQ(server->ZEVApplicationServer::restartApps("Shop", "server1", "h"), 34u);
    EXPECT_EQ(server->restartApps("Shop", "server1", "h"), 34u);
    EXPECT_EQ(server->ZEVApplicationServer::setupProfiler(1, 1, nullptr), 34u);
    EXPECT_EQ(server->setupProfiler(1, 1, nullptr), 34u);
    EXPECT_EQ(server->recycleAppServer(), 34u);
    EXPECT_EQ(server->getStatus(), ZEVApplicationServerBase::Running);
    EXPECT_EQ(server->socketDrops.load(), 0);
    EXPECT_TRUE(StandInConfigServices::journal().empty());
}

TEST_F(ServicesRoute, TheSetUpOfVersion3And4GoesToTheServicesWithTheBootstrapPortAndClusterMembersGetTheCloneSetUp) {
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "", "", &installRecordingServices);
    ZEVApplicationServer server("server1", ZEVApplicationServerBase::Running,
                                ZEVApplicationServerBase::MonitoredServerType, 77, "", "", 0);
    server.init();
    const std::string host = FakePMICollector::current()->getEPMHostName();
    EXPECT_EQ(server.setupProfiler(1, 0, nullptr), 0u);
    server.setClusterName("ShopCluster");
    StandInConfigServices::answer(80);
    EXPECT_EQ(server.setupProfiler(0, 1, "my.xml"), 80u);
    // The command's thread never hands over the collector thread's JNI environment.
    EXPECT_EQ(StandInConfigServices::journal(), (std::vector<std::string>{"setup " + host + " server1 900 1 0 zeviuser.xml",
                                                         "clone " + host + " server1 900 0 1 my.xml"}));
    EXPECT_TRUE(collectorJournal.empty());
}

TEST_F(ServicesRoute, Version5RestartsAndSetsUpThroughRequestsToThePMIDataCollector) {
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "", "",
               &installRecordingServicesAndCollector);
    ZEVApplicationServerV5 server("server1", ZEVApplicationServerBase::Running,
                                  ZEVApplicationServerBase::MonitoredServerType, 77, "", "", 0);
    server.init();
    for (unsigned rc : {0u, 161u, 31u}) {
        SCOPED_TRACE(rc);
        servicesRc = rc;
        TAV6_Capture capture;
        EXPECT_EQ(server.restartApps("Shop,My*", "server1", "node7"), rc);
        EXPECT_EQ(server.setupProfiler(1, 0, rc == 0 ? nullptr : "my.xml"), rc);
        // Messages 97 and 131 are the collector's to log.
        EXPECT_EQ(capture.count("ZEV0097I"), 0u);
        EXPECT_EQ(capture.count("ZEV0131W"), 0u);
    }
    EXPECT_EQ(collectorJournal,
              (std::vector<std::string>{"restart Shop,My* server1 node7", "setup server1 1 0 zeviuser.xml",
                                        "restart Shop,My* server1 node7", "setup server1 1 0 my.xml",
                                        "restart Shop,My* server1 node7", "setup server1 1 0 my.xml"}));
    EXPECT_TRUE(StandInConfigServices::journal().empty());
}

}  // namespace
