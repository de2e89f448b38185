// Arbitrary Take Action commands through the agent's command callback: the first byte picks
// the user and the subnode, the rest is the command text. The agent runs on fake background
// tasks with one registered server of the WebSphere 5 class whose virtual operations only
// answer 0. Every command must be completed exactly once: its result, then its message, then
// its completion, with the result text of its result.
#include "FakeAgentTasks.h"
#include "fuzz/support/FuzzTemporaryFolder.h"

#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/core/ZEVAgent.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class QuietServer : public ZEVApplicationServerV5 {
public:
    explicit QuietServer(const char* name) : ZEVApplicationServerV5(name, Running, MonitoredServerType, 77, "", "", 0) {}
    ~QuietServer() override { stopMonitors(); }
    unsigned processCollectWorkload(const char*, const char*, int, int) override { return 0; }
    unsigned processSetExceptionWorkload(const char*, int, int) override { return 0; }
    unsigned handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType, const char*) override { return 0; }
    unsigned handleCollectHeapDataCommand(const char*, const char*, int) override { return 0; }
    unsigned handleCollectMonitorAccessCommand(int, int, int) override { return 0; }
    unsigned processGCCollectData(int, unsigned, int, unsigned) override { return 0; }
    unsigned handleSetInflightThreshold(unsigned) override { return 0; }
    unsigned handleSetCapturePercent(int, int) override { return 0; }
    unsigned handleRefreshInstrumentationRequest(const char*, const char*) override { return 0; }
    unsigned processStartAppTrace(const char*, int, int, const char*, const char*, const char*, int) override {
        return 0;
    }
    unsigned processStopAppTrace() override { return 0; }
    unsigned startAppServer() override { return 0; }
    unsigned stopAppServer() override { return 0; }
    unsigned recycleAppServer() override { return 0; }
    unsigned setupProfiler(int, int, const char*) override { return 0; }
};

const char* const Users[] = {"admin", "  admin  ", "guest", "", "adminXXXXXevil"};

struct World {
    ZEVAgent* agent = nullptr;
    std::string subnode;
};

World& world() {
    static World made = [] {
        World w;
        // Trace lines would only slow the fuzzer down.
        setenv("ZEV_TRACE", "*=0x00", 1);
        // The parameter file (and the restrictions file beside it) is read as the agent starts:
        // its folder goes once the agent stands.
        zevfuzz::TemporaryFolder folder("take-action");
        const std::string file = folder.file("zev.xml");
        std::ofstream(file) << "<ZEVAgentConfiguration WASInstanceRoot=\"/p\" TakeActionAuthUsers=\"admin\">\n"
                               "<MonitorAppServer Name=\"server1\" TakeActionAuthUsers=\"admin\"/>\n"
                               "</ZEVAgentConfiguration>\n";
        FakeAgentTasks::install("6.1.0.0");
        w.agent = new ZEVAgent(file.c_str());
        folder.remove();
        if (w.agent->isInitializationOK() != 1) std::abort();
        QuietServer* server = new QuietServer("server1");
        server->init();
        w.agent->defineNewAppServer(server);
        w.subnode = server->getSubnodeName();
        return w;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string user = Users[choice % (sizeof Users / sizeof Users[0])];
    const std::string subnode = (choice / 8) % 4 == 3 ? std::string("server9:nohost:ZEVB") : w.subnode;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    FrameworkTest::CommandResult outcome = FrameworkTest::Command(text, user, subnode);
    const std::vector<std::string> once = {"SetResults", "SetMessage", "Finished"};
    if (!outcome.delivered || outcome.steps != once) std::abort();
    char expected[100];
    std::snprintf(expected, sizeof expected, "TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=%ld;~", outcome.result);
    if (outcome.message != expected) std::abort();
    return 0;
}
