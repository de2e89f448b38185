// Start and stop of version 5 and later servers with the simulated trees' scripts: which
// scripts run for each version and instance path, one argument per name, refused names, a
// missing script, and calls that return while the script still runs. Each services object
// keeps the instance path of the parameters it was made under.
#include "PmiTestWorld.h"
#include "WebSphereTestFiles.h"

#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"
#include "tests/support/SimulatedTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) { return readWholeFile(path.string()); }

// Waits until every started script has been reaped (bounded, so a fault fails instead of hanging).
bool scriptsReaped() {
    for (int i = 0; i < 3000 && ZEVWAS5ConfigServices::scriptsRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ZEVWAS5ConfigServices::scriptsRunning() == 0;
}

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
    EXPECT_EQ(0, ZEVWAS5ConfigServices::scriptsRunning());
    EXPECT_FALSE(fs::exists(serverLogs() / "zevsim-scripts.log"));
}

TEST_P(ZEVWAS5ScriptsTest, AMissingScriptCannotStart) {
    fs::remove(w / GetParam().serverTree / "bin" / "stopServer.sh");
    EXPECT_EQ(43u, static_cast<unsigned>(services->stopAppServer("server1", "node1")));
    EXPECT_EQ(0, ZEVWAS5ConfigServices::scriptsRunning());
}

TEST_P(ZEVWAS5ScriptsTest, StartReturnsWhileTheScriptRuns) {
    // A start script that ends only once the test lets it.
    fs::path script = w / GetParam().serverTree / "bin" / "startServer.sh";
    fs::path go = w / "go", done = w / "done";
    std::ofstream(script, std::ios::trunc) << "#!/bin/sh\nwhile [ ! -e '" << go.string()
                                            << "' ]; do sleep 0.05; done\necho \"$1\" > '" << done.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_EQ(0u, static_cast<unsigned>(services->startAppServer("server1", "node1")));
    EXPECT_EQ(1, ZEVWAS5ConfigServices::scriptsRunning());
    EXPECT_FALSE(fs::exists(done));
    std::ofstream(go) << "";
    ASSERT_TRUE(scriptsReaped());
    EXPECT_EQ("server1\n", read(done));
}

// A start or stop answers once its script has started; the watcher it was given is told, once,
// how the script ended (in words: ZEVSystemCommand::describeEnd): the simulated cell's own
// script, one that fails, one ended by a signal. A start or stop refused before anything runs
// tells it nothing.
TEST_P(ZEVWAS5ScriptsTest, TheWatcherOfAStartOrStopIsToldHowItsScriptEnded) {
    typedef ZEVReturnCode (ZEVWAS5ConfigServices::*Control)(const char*, const char*,
                                                            const ZEVEPMConfigServices::ScriptEnded&);
    struct Road {
        const char* script;
        Control control;
        unsigned refused;
    } roads[] = {
        {"stopServer.sh", &ZEVWAS5ConfigServices::stopAppServerWatchingScript, 40},
        {"startServer.sh", &ZEVWAS5ConfigServices::startAppServerWatchingScript, 39},
    };
    struct Case {
        const char* name;
        const char* body;  // of the script; null: the tree's own
        std::vector<std::string> told;
    } cases[] = {
        {"the cell's script", nullptr, {"it ended with exit status 0"}},
        {"a script that fails", "#!/bin/sh\necho \"$1 cannot be reached\" >&2\nexit 1\n",
         {"it ended with exit status 1"}},
        {"a script ended by a signal", "#!/bin/sh\nkill -KILL $$\n", {"it was ended by signal 9"}},
    };
    for (const Road& road : roads) {
        const fs::path script = w / GetParam().serverTree / "bin" / road.script;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.script) + ": " + c.name);
            if (c.body) {
                // Replaced, never written through: the copy's script may be a link to the source's.
                fs::remove(script);
                std::ofstream(script) << c.body;
                fs::permissions(script, fs::perms::owner_all);
            }
            std::mutex mutex;
            std::vector<std::string> told;
            const ZEVEPMConfigServices::ScriptEnded watcher = [&](int waitStatus) {
                std::lock_guard<std::mutex> hold(mutex);
                told.emplace_back(ZEVSystemCommand::describeEnd("it", waitStatus).data());
            };
            ASSERT_EQ(0u, static_cast<unsigned>(((*services).*road.control)("server1", "node1", watcher)));
            ASSERT_TRUE(scriptsReaped());
            std::lock_guard<std::mutex> hold(mutex);
            EXPECT_EQ(told, c.told);
        }
        bool called = false;
        EXPECT_EQ(road.refused,
                  static_cast<unsigned>(((*services).*road.control)("-x", "node1", [&](int) { called = true; })));
        EXPECT_TRUE(scriptsReaped());
        EXPECT_FALSE(called);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ZEVWAS5ScriptsTest, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
