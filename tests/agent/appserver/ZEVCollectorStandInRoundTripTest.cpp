// One whole session with the Java data-collector stand-in (its own JVM): its PING reaches the
// agent's admission through the real listener, the registered server whose process it names
// takes the connection and asks for the collection of its parameter file (JVMProfilerCollect),
// its profiler monitor polls every second, and the threads the stand-in reports are filed. When
// the agent stops, the server gives the connection back and the stand-in ends its session.
#include "AppServerTestKit.h"

#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "tests/support/CollectorStandIn.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int Patient = 30000;

bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patient);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

unsigned countSample(ZEVSampleCallbackParms* parms, const void*, const ZEVApplicationServerBase*) {
    ++*reinterpret_cast<int*>(parms);
    return 0;
}

class StandInRoundTrip : public AppServerAgent {
protected:
    StandInRoundTrip() : standIn("roundtrip", ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR) {}
    void SetUp() override {
        AppServerAgent::SetUp();
        // The poll's time stamps are the stand-in's: the servers read the real clock.
        useRealClocks();
        signal(SIGPIPE, SIG_IGN);
        ZEVProtocol::registerProtocol();
        ZEVProfilerSamples::registerSampleClasses();
        ZEVWorkloadSamples::registerSampleClasses();
    }
    void TearDown() override {
        // The agent's servers give their connections back to the listener, which goes last.
        stopAgent();
        listener.reset();
        AppServerAgent::TearDown();
    }
    int filedThreads() {
        ZEVThreadAnchor everyThread(0, 0);
        int found = 0;
        server->returnSamples(&countSample, reinterpret_cast<ZEVSampleCallbackParms*>(&found), &everyThread,
                              ZEVResourceAnchor::NormalSample);
        return found;
    }

    zevtest::CollectorStandIn standIn;
    ZEVAgentCollectorAdmission admission;
    std::unique_ptr<ZEVProfilerSocketMonitor> listener;
    ZEVApplicationServerV5* server = nullptr;  // the agent's
};

TEST_F(StandInRoundTrip, PingInitiateAndPollsFileTheThreads) {
    startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerCollect=\"T\" JVMProfilerSampleInterval=\"1\" "
               "JVMProfilerCollectStopAfter=\"0\"/>\n",
               "", "SocketReceiveTimeout=\"30\"");
    listener = std::make_unique<ZEVProfilerSocketMonitor>(0, &admission);
    ASSERT_EQ(listener->startBackgroundThread(), 1);
    ASSERT_TRUE(eventually([&] { return listener->getBoundPort() != 0; }));

    // The agent takes a PING only from the process it names: server1 runs in the stand-in's
    // process, which is known once it runs; its PING is tried again until server1 is defined.
    ASSERT_TRUE(standIn.start(listener->getBoundPort(), {"-Dzev.collector.retryRefused=true"}));
    server = new ZEVApplicationServerV5("server1", ZEVApplicationServerBase::Running,
                                        ZEVApplicationServerBase::MonitoredServerType,
                                        static_cast<unsigned>(standIn.pid()), "", "", 0);
    server->init();
    ASSERT_EQ(agent->defineNewAppServer(server), 0u);
    ASSERT_TRUE(eventually([&] { return server->isConnectedWithProfiler() != 0; }));
    // The stand-in reports its shop's five threads in every answer to a poll for threads.
    ASSERT_TRUE(eventually([&] { return filedThreads() == 5; }));
    EXPECT_NE(server->collectingProfilerData(), 0);

    stopAgent();
    server = nullptr;
    EXPECT_EQ(standIn.waitForExit(Patient), 0);
    std::vector<std::string> requests = standIn.receivedRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "InitiateCollection");
    EXPECT_EQ(requests[1], "Poll");
    const std::vector<std::string> journal = standIn.journal();
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0].rfind("sent(Ping ", 0), 0u) << journal[0];
    // The initiate request carries the threads bit of "T" (key 12, the collection mask).
    bool initiateSeen = false;
    for (const std::string& line : journal)
        if (line.rfind("received(InitiateCollection ", 0) == 0) {
            initiateSeen = true;
            EXPECT_NE(line.find(" 12=" + std::to_string(ZEVApplicationServerBase::CollectThreads) + " "),
                      std::string::npos)
                << line;
        }
    EXPECT_TRUE(initiateSeen);
}

}  // namespace
