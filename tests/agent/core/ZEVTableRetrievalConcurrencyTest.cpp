// Table requests on two servers from four threads while a third server is defined and samples
// are filed (under ThreadSanitizer): walks of every server, requests by subnode, sorted and
// history requests side by side.
#include "RoadTestTable.h"

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVRecovery.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST_F(AppServerAgent, TableRequestsWhileAServerIsDefined) {
    // Two servers that keep history and have a zero sampling interval.
    startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\"/>\n"
               "<MonitorAppServer Name=\"server2\" CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\"/>\n");
    RoadTestTable::registerTable();
    // Requests on ZVT.ROADTEST ask for sample type 9, the type of the rows filed below.
    RoadTestTable::setSampleType(9);
    ZEVAgent* agent = ZEVAgent::getAgent();
    std::vector<RoadServer*> servers;
    for (const char* name : {"server1", "server2"}) {
        RoadServer* server = new RoadServer(name, ZEVApplicationServerBase::Running);
        server->init();
        // Twenty rows per server: value i%7, counter total i*10, and percent total i out of 100.
        // The repeated values give the sorted requests ties to order.
        for (int i = 0; i < 20; ++i)
            server->saveSample(new RowSample(9, ("r" + std::to_string(i)).c_str(), i % 7, i * 10, i, 100),
                               ZEVResourceAnchor::NormalSample, 1);
        agent->defineNewAppServer(server);
        servers.push_back(server);
    }
    // The subnode names are copied into strings before any thread starts, so the threads only read
    // them.
    const std::string subnodes[] = {servers[0]->getSubnodeName(), servers[1]->getSubnodeName()};
    std::atomic<int> rows{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                RequestDetail detail;
                // (t+i)%4 spreads the four kinds of request over every thread, so each kind runs
                // alongside the others: a walk of every server, one subnode sorted by rate and cut
                // to 5 rows, two subnodes sorted by value, and a history request of one server
                // named through ORIGINNODE.
                switch ((t + i) % 4) {
                case 0: detail.AddSubnode(""); break;
                case 1: detail.AddSubnode(subnodes[i % 2]).AddParma("TOP;COLUMN;rate;ROWS;5"); break;
                case 2: detail.AddSubnode(subnodes[0]).AddSubnode(subnodes[1]).AddParma("TOP;COLUMN;value"); break;
                default: detail.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnodes[i % 2]); break;
                }
                auto request = FrameworkTest::Open("ZVT.ROADTEST", detail);
                // rows is atomic because four threads add to it. A request that fails to open or
                // sample adds nothing.
                if (request && request->TakeSample()) rows += request->RowCount();
            }
        });
    std::thread definer([&] {
        // The definer adds server3 and files 40 samples for it (ten names, each repeated four
        // times) while the requests run. ZEVProtect holds whatever the block raises.
        ZEVProtect("ZEVTROAD", "define", [&] {
            RoadServer* third = new RoadServer("server3", ZEVApplicationServerBase::Running);
            third->init();
            agent->defineNewAppServer(third);
            for (int i = 0; i < 40; ++i)
                third->saveSample(new RowSample(9, ("t" + std::to_string(i % 10)).c_str(), i), ZEVResourceAnchor::NormalSample, 1);
        });
    });
    for (std::thread& t : threads) t.join();
    definer.join();
    // Only some rows are required. The data race checks come from running under ThreadSanitizer,
    // not from this count.
    EXPECT_GT(rows.load(), 0);
}

// Console threads ask a stopped server at once, again and again: message 28 is logged once.
TEST_F(AppServerAgent, RequestsOfAStoppedServerFromManyThreadsLogMessage28Once) {
    startAgent("<MonitorAppServer Name=\"server1\"/>\n");
    RoadTestTable::registerTable();
    RoadTestTable::setSampleType(9);
    // The server is registered as Stopped, so every request of it has a reason not to answer.
    RoadServer* server = new RoadServer("server1", ZEVApplicationServerBase::Stopped);
    server->init();
    ZEVAgent::getAgent()->defineNewAppServer(server);
    const std::string subnode = server->getSubnodeName();
    TAV6_Capture capture;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                auto request = FrameworkTest::Open("ZVT.ROADTEST", RequestDetail().AddSubnode(subnode));
                if (request && request->TakeSample()) ++answered;
            }
        });
    for (std::thread& t : threads) t.join();
    // Every request still completes its sample, with no rows.
    EXPECT_EQ(answered.load(), 200);
    // Message 28 appears once across all 200 requests, with its reason text once as well.
    EXPECT_EQ(capture.count("ZEV0028W"), 1u);
    EXPECT_EQ(capture.count("because the server is Stopped"), 1u);
}

}  // namespace
