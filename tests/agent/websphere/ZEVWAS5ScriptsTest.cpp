// Start and stop of version 5 and later servers with the simulated trees' scripts: which
// scripts run for each version and instance path, one argument per name, refused names, a
// missing script, and calls that return while the script still runs. Each services object
// keeps the instance path of the parameters it was made under.
#include "PmiTestWorld.h"
#include "WebSphereTestFiles.h"

#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"
#include "tests/support/SimulatedTree.h"
#include "tests/support/ToldScriptEnds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) { return readWholeFile(path.string()); }

// Waits until every started script has been reaped (bounded, so a fault fails instead of hanging).
bool scriptsReaped() {
    for (int i = 0; i < 3000 && !ZEVSystemCommand::watched().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ZEVSystemCommand::watched().empty();
}

using zevtest::ToldScriptEnds;

struct Layout {
    const char* name;
    const char* tree;
    const char* version;
    const char* instance;     // below the tree, or ""
    const char* serverTree;   // where the server scripts run and record, below the tree
    bool environmentScript;   // setupCmdLine.sh runs in the instance first
};

const Layout Layouts[] = {
    {"V61", "was61", "6.1.0.0", "profiles/AppSrv01", "profiles/AppSrv01", false},
    {"V60", "was60", "6.0.2.5", "profiles/AppSrv01", "profiles/AppSrv01", false},
    {"V51", "was51", "5.1.1.3", "", "", false},
    {"V51Instance", "was51", "5.1.1.3", "instances/inst1", "", true},
};

class ZEVWAS5ScriptsTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        const Layout& layout = GetParam();
        w = fs::path(world.folder()) / layout.tree;
        zevtest::copySimulatedTree(ZEV_SIM_DIR, layout.tree, w);
        instance = *layout.instance ? w / layout.instance : fs::path();
        world.parms().setWASAppServerRoot(w.c_str());
        world.parms().setWASInstanceRoot(instance.c_str());
        services = std::make_unique<ZEVWAS5ConfigServices>(w.c_str(), "/opt/i", "", "", 0, layout.version);
    }
    fs::path serverLogs() const { return w / GetParam().serverTree / "logs"; }

    PmiTestWorld world;
    fs::path w, instance;
    std::unique_ptr<ZEVWAS5ConfigServices> services;
};

TEST_P(ZEVWAS5ScriptsTest, StartAndStopRunTheScriptsOfTheLayout) {
    ASSERT_EQ(0u, static_cast<unsigned>(services->startAppServer("server1", "node1")));
    ASSERT_TRUE(scriptsReaped());
    EXPECT_NE(std::string::npos, read(serverLogs() / "zevsim.state").find("server1 3 "));
    ASSERT_EQ(0u, static_cast<unsigned>(services->stopAppServer("server1", "node1")));
    ASSERT_TRUE(scriptsReaped());
    EXPECT_NE(std::string::npos, read(serverLogs() / "zevsim.state").find("server1 5 "));

    std::string scripts = read(serverLogs() / "zevsim-scripts.log");
    EXPECT_NE(std::string::npos, scripts.find(" startServer.sh 'server1'\n")) << scripts;
    EXPECT_LT(scripts.find(" startServer.sh 'server1'\n"), scripts.find(" stopServer.sh 'server1'\n"));
    if (GetParam().environmentScript) {
        std::string setup = read(instance / "logs" / "zevsim-scripts.log");
        EXPECT_EQ(2u, static_cast<std::size_t>(std::count(setup.begin(), setup.end(), '\n'))) << setup;
        EXPECT_NE(std::string::npos, setup.find(" setupCmdLine.sh\n")) << setup;
    } else {
        EXPECT_EQ(std::string::npos, scripts.find("setupCmdLine.sh"));
    }
}

TEST_P(ZEVWAS5ScriptsTest, PathsRelativeToTheAgentsFolderRunTheirScripts) {
    // The demo's parameter file names its trees relative to the folder the agent runs in.
    const Layout& layout = GetParam();
    fs::path before = fs::current_path();
    fs::current_path(world.folder());
    fs::path relative = fs::path(layout.tree) / layout.instance;
    world.parms().setWASAppServerRoot(layout.tree);
    world.parms().setWASInstanceRoot(*layout.instance ? relative.c_str() : "");
    services = std::make_unique<ZEVWAS5ConfigServices>(layout.tree, "/opt/i", "", "", 0, layout.version);
    EXPECT_EQ(0u, static_cast<unsigned>(services->stopAppServer("server1", "node1")));
    EXPECT_TRUE(scriptsReaped());
    fs::current_path(before);
    EXPECT_NE(std::string::npos, read(serverLogs() / "zevsim.state").find("server1 5 "));
}

TEST_P(ZEVWAS5ScriptsTest, ANameIsOneArgumentAndNoShellSeesIt) {
    ASSERT_EQ(0u, static_cast<unsigned>(services->startAppServer("a b;touch x", "node1")));
    ASSERT_TRUE(scriptsReaped());
    // The simulated script refuses the name (status 2): it recorded it as one argument.
    EXPECT_NE(std::string::npos, read(serverLogs() / "zevsim-scripts.log").find(" startServer.sh 'a b;touch x'\n"));
    for (const fs::path& folder : {fs::current_path(), serverLogs().parent_path() / "bin", w / "bin"})
        EXPECT_FALSE(fs::exists(folder / "x")) << folder;
}

TEST_P(ZEVWAS5ScriptsTest, RefusedNamesRunNothing) {
    for (const char* bad : {"", "-server1", "a/b", "a$b", "a{b", "a\"b", "a\nb"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(39u, static_cast<unsigned>(services->startAppServer(bad, "node1")));
        EXPECT_EQ(40u, static_cast<unsigned>(services->stopAppServer(bad, "node1")));
    }
    EXPECT_TRUE(ZEVSystemCommand::watched().empty());
    EXPECT_FALSE(fs::exists(serverLogs() / "zevsim-scripts.log"));
}

// A script that is missing or may not be run is refused before anything runs (the instance's
// environment script neither), the command told which script and why; a stop that never ran
// never says it runs.
TEST_P(ZEVWAS5ScriptsTest, AScriptThatCannotBeRunIsRefusedBeforeAnythingRuns) {
    const struct {
        const char* name;
        bool remove;
        const char* cause;
    } cases[] = {
        {"missing", true, "could not be run: No such file or directory"},
        {"not executable", false, "could not be run: Permission denied"},
    };
    const fs::path bin = w / GetParam().serverTree / "bin";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* script : {"stopServer.sh", "startServer.sh"}) {
            const fs::path path = bin / script;
            fs::remove(path);
            if (!c.remove) {
                std::ofstream(path) << "#!/bin/sh\nexit 0\n";
                fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
            }
        }
        bool runs = false;
        ZEVCommandCause::take();
        EXPECT_EQ(43u, static_cast<unsigned>(
                           services->stopAppServerWatchingScript("server1", "node1", nullptr, [&] { runs = true; })));
        EXPECT_EQ(ZEVCommandCause::take(), (bin / "stopServer.sh").string() + " " + c.cause);
        EXPECT_FALSE(runs);
        EXPECT_EQ(43u, static_cast<unsigned>(services->startAppServer("server1", "node1")));
        EXPECT_EQ(ZEVCommandCause::take(), (bin / "startServer.sh").string() + " " + c.cause);
        EXPECT_TRUE(ZEVSystemCommand::watched().empty());
        if (GetParam().environmentScript) {
            EXPECT_FALSE(fs::exists(instance / "logs" / "zevsim-scripts.log"));
        }
    }
}

TEST_P(ZEVWAS5ScriptsTest, StartReturnsWhileTheScriptRuns) {
    // A start script that ends only once the test lets it.
    fs::path script = w / GetParam().serverTree / "bin" / "startServer.sh";
    fs::path go = w / "go", done = w / "done";
    std::ofstream(script, std::ios::trunc) << "#!/bin/sh\nwhile [ ! -e '" << go.string()
                                            << "' ]; do sleep 0.05; done\necho \"$1\" > '" << done.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_EQ(0u, static_cast<unsigned>(services->startAppServer("server1", "node1")));
    EXPECT_EQ(1u, ZEVSystemCommand::watched().size());
    EXPECT_FALSE(fs::exists(done));
    std::ofstream(go) << "";
    ASSERT_TRUE(scriptsReaped());
    EXPECT_EQ("server1\n", read(done));
}

// A start or stop answers once its script runs; the watcher it was given is told, once, how
// the script ended (in words: ZEVSystemCommand::describeEnd) and what it last said: the
// simulated cell's own script, one that fails, one ended by a signal, one that leaves a child
// holding its output for far longer than the test waits. A stop says it runs once its script
// runs, before it answers. A start or stop refused before anything runs tells it nothing.
TEST_P(ZEVWAS5ScriptsTest, TheWatcherOfAStartOrStopIsToldHowItsScriptEnded) {
    typedef ZEVReturnCode (*Control)(ZEVWAS5ConfigServices&, const char*, const ZEVEPMConfigServices::ScriptEnded&,
                                     bool& runs);
    struct Road {
        const char* script;
        Control control;
        unsigned refused;
    } roads[] = {
        {"stopServer.sh",
         [](ZEVWAS5ConfigServices& s, const char* server, const ZEVEPMConfigServices::ScriptEnded& ended, bool& runs) {
             return s.stopAppServerWatchingScript(server, "node1", ended, [&runs] { runs = true; });
         },
         40},
        {"startServer.sh",
         [](ZEVWAS5ConfigServices& s, const char* server, const ZEVEPMConfigServices::ScriptEnded& ended, bool& runs) {
             runs = true;
             return s.startAppServerWatchingScript(server, "node1", ended);
         },
         39},
    };
    const std::string pidFile = (w / "left-behind").string();
    struct Case {
        const char* name;
        std::string body;  // of the script; empty: the tree's own
        std::vector<std::string> told;
        const char* said;  // what it last said; null: whatever the cell's script says
    } cases[] = {
        {"the cell's script", "", {"it ended with exit status 0"}, nullptr},
        {"a script that fails", "#!/bin/sh\necho \"$1 cannot be reached\" >&2\nexit 1\n",
         {"it ended with exit status 1"}, "server1 cannot be reached"},
        {"a script ended by a signal", "#!/bin/sh\nkill -KILL $$\n", {"it was ended by signal 9"}, ""},
        {"a script that leaves a child on its output",
         "#!/bin/sh\nsleep 300 &\necho $! > '" + pidFile + "'\necho 'Server is already running'\nexit 1\n",
         {"it ended with exit status 1"}, "Server is already running"},
    };
    for (const Road& road : roads) {
        const fs::path script = w / GetParam().serverTree / "bin" / road.script;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.script) + ": " + c.name);
            if (!c.body.empty()) {
                // Replaced, never written through: the copy's script may be a link to the source's.
                fs::remove(script);
                std::ofstream(script) << c.body;
                fs::permissions(script, fs::perms::owner_all);
            }
            fs::remove(pidFile);
            ToldScriptEnds ends;
            bool runs = false;
            ASSERT_EQ(0u, static_cast<unsigned>(road.control(*services, "server1", ends.watcher(), runs)));
            EXPECT_TRUE(runs);
            ASSERT_TRUE(scriptsReaped());
            EXPECT_EQ(ends.told(), c.told);
            if (c.said) {
                EXPECT_EQ(ends.said(), std::vector<std::string>{c.said});
            }
            if (fs::exists(pidFile)) kill(std::stoi(read(pidFile)), SIGKILL);
        }
        ToldScriptEnds ends;
        bool runs = false;
        EXPECT_EQ(road.refused, static_cast<unsigned>(road.control(*services, "-x", ends.watcher(), runs)));
        EXPECT_TRUE(scriptsReaped());
        EXPECT_TRUE(ends.told().empty());
        EXPECT_TRUE(road.refused == 39 || !runs);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ZEVWAS5ScriptsTest, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
