// JVMSTAT commands racing the reconnection of a data collector: with one lock order (the
// server lock only inside the connection's lock) no wait may ever be refused as a deadlock,
// and ThreadSanitizer sees no race. The collector answers every request.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"

#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/runtime/ZEVRecovery.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;
const unsigned Pid = 4242;

class ReconnectRace : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        useRealClocks();
        ZEVProtocol::registerProtocol();
        startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"0\" JVMProfilerCollect=\"T\" "
                   "JVMProfilerCollectStopAfter=\"0\"/>\n",
                   "", "SocketReceiveTimeout=\"5\"");
    }
};

TEST_F(ReconnectRace, JVMSTATMeetingAReconnectNeverDeadlocks) {
    auto session = std::make_unique<ListenerSession>();
    auto server = std::make_unique<ZEVApplicationServerV5>("server1", Server::Running, Server::MonitoredServerType,
                                                           Pid, "", "", 0);
    server->init();
    session->admission.add(server.get());
    TAV6_Capture capture;
    std::vector<std::unique_ptr<ConnectedPeer>> peers;
    std::vector<std::unique_ptr<AnsweringPeer>> answering;
    const int Rounds = 200;
    for (int round = 0; round < Rounds; ++round) {
        std::thread command([&] {
            ZEVProtect("ZEVTRACE", "JVMSTAT", [&] {
                RWCString letters(round % 2 ? "M" : "T");
                server->startProfilerDataCollection(letters, 0, -1, -1, nullptr, nullptr);
            });
        });
        peers.push_back(connectPeer(*session, Pid));
        answering.push_back(std::make_unique<AnsweringPeer>(peers.back()->peer));
        command.join();
        ASSERT_TRUE(eventually([&] { return session->admission.handOversDone.load() == round + 1; }));
        // Older peers are closed by now; their answering threads may go.
        if (answering.size() > 2) {
            answering.front()->stop();
            answering.erase(answering.begin());
            peers.erase(peers.begin());
        }
    }
    EXPECT_EQ(capture.count("Deadlock condition detected"), 0u);
    EXPECT_EQ(capture.count("ZEV0012I"), static_cast<std::size_t>(Rounds));
    // As the agent does: the monitors stop before the object goes.
    server->shutdown();
    server.reset();
    answering.clear();
    session.reset();
}

}  // namespace
