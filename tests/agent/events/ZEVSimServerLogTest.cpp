// The simulated WebSphere side's startServer.sh and stopServer.sh append their records to
// the server's log; the running log-file collector reports them as log events through the
// push seam, the environment header block skipped.
#include "EventTestSupport.h"

#include "agent/events/ZEVLogFileCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Spawns the script directly, not through a shell, with the server name as its only argument and
// this process's environment. Returns the exit code, or -1 when spawning or waiting fails or when
// the child ends other than by exiting.
int runScript(const std::string& script, const std::string& server) {
    std::vector<char*> argv = {const_cast<char*>(script.c_str()), const_cast<char*>(server.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZEVSimServerLogTest, StartAndStopRecordsArriveAsEvents) {
    ZEVAgentEnvironment environment;
    AgentSettings settings("4.0.7", "");
    LogEventRecorder recorder;
    TempFolder tree;
    // A version-4.0 tree: its bin folder holds the scripts and admin.config.
    fs::create_directories(tree.path("bin"));
    fs::create_directories(tree.path("logs"));
    for (const char* script : {"setupCmdLine.sh", "startServer.sh", "stopServer.sh"})
        fs::copy_file(fs::path(ZEV_SIM_DIR) / "scripts" / script, tree.path("bin/") + script);
    writeFile(tree.path("bin/admin.config"), "");
    std::string log = tree.path("logs/server1_stdout.log");
    fs::copy_file(fs::path(ZEV_SIM_DIR) / "was/was40/logs/server1_stdout.log", log);

    ZEVLogFileCollector collector(1);
    ZEVLogFile* file = new ZEVLogFile(log.c_str(), 1, 20, nullptr);
    ASSERT_EQ(1, collector.startBackgroundThread());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms, for at most 30 s, until the file reports success; the scripts run only
    // after that.
    while (!file->successful() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(1, file->successful());

    ASSERT_EQ(0, runScript(tree.path("bin/startServer.sh"), "server1"));
    // The counts are totals: three events after the start script, then five once the stop script
    // has added two more.
    ASSERT_TRUE(recorder.waitFor(3));
    ASSERT_EQ(0, runScript(tree.path("bin/stopServer.sh"), "server1"));
    ASSERT_TRUE(recorder.waitFor(5));
    // The background thread is shut down before the file it may use is deleted.
    collector.shutdown();
    delete file;

    std::vector<PushedEvent> events = recorder.events();
    std::vector<std::string> ids;
    for (const PushedEvent& e : events)
        ids.push_back(e.msgId);
    // The IDs are compared in arrival order, with the start records ahead of the stop ones.
    EXPECT_EQ((std::vector<std::string>{"SIMS0001I", "SIMW0001I", "SIMS0002I", "SIMS0003I", "SIMS0004I"}), ids);
    ASSERT_EQ(5u, events.size());
    EXPECT_EQ("Server server1 starting.\n", events[0].message);
    EXPECT_EQ("WsServerImpl", events[0].component);
    EXPECT_EQ(20, events[0].severity);
    EXPECT_EQ(16u, events[0].stamp.size());
}

}  // namespace
