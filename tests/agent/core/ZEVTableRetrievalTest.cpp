// The table-request road driven as the framework drives it: real requests on the test table
// ZVT.ROADTEST, registered servers with filed samples, fresh samples from a recording server.
#include "RoadTestTable.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
const int PMIType = 9;
const char* const Subnode1 = "server1:host1:ZEVB";
const char* const Subnode2 = "server2:host1:ZEVB";

class TableRetrieval : public AppServerAgent {
protected:
    void start(const std::string& servers = "") {
        startAgent(servers);
        RoadTestTable::registerTable();
        RoadTestTable::setSampleType(PMIType);
        RoadTestTable::setTraceSwitch(0);
    }
    RoadServer* define(const char* name, Server::_AppServerStatus status) {
        RoadServer* server = new RoadServer(name, status);
        server->init();
        ZEVAgent::getAgent()->defineNewAppServer(server);
        return server;
    }
    static void file(RoadServer* server, const char* name, long long value, int type = PMIType) {
        server->saveSample(new RowSample(type, name, value), ZEVResourceAnchor::NormalSample, 1);
    }
    // Runs one request; answers its rows as "subnode/name=value".
    static std::vector<std::string> request(RequestDetail detail) {
        auto open = FrameworkTest::Open("ZVT.ROADTEST", detail);
        EXPECT_NE(open, nullptr);
        if (!open) return {};
        EXPECT_TRUE(open->TakeSample());
        std::vector<std::string> shown;
        for (const roadtest_data_t& row : RoadTestTable::rowsOf(open->Rows()))
            shown.push_back(RoadTestTable::text(row.originnode, 32) + "/" + RoadTestTable::text(row.name, 32) + "=" +
                            std::to_string(row.value));
        return shown;
    }
    static std::vector<std::string> sorted(std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static std::vector<unsigned> codes() {
        std::vector<unsigned> rcs;
        for (const RoadTestTable::Pass& pass : RoadTestTable::lastSeen().passes) rcs.push_back(pass.rc);
        return rcs;
    }
};

// ---- servers and return codes ------------------------------------------------------------

TEST_F(TableRetrieval, NoServerAnswers7WithOrWithoutSubnode) {
    start();
    for (const char* subnode : {"", Subnode1}) {
        SCOPED_TRACE(subnode);
        EXPECT_TRUE(request(RequestDetail().AddSubnode(subnode)).empty());
        EXPECT_EQ(codes(), std::vector<unsigned>{7});
    }
}

TEST_F(TableRetrieval, AStoppedAndARunningServer) {
    start();
    define("server1", Server::Stopped);
    RoadServer* running = define("server2", Server::Running);
    file(running, "a", 5);
    file(running, "b", 6);
    std::vector<std::string> both{std::string(Subnode2) + "/a=5", std::string(Subnode2) + "/b=6"};
    EXPECT_EQ(sorted(request(RequestDetail().AddSubnode(""))), both);
    EXPECT_EQ(codes(), std::vector<unsigned>{0});
    EXPECT_EQ(sorted(request(RequestDetail().AddSubnode(Subnode2))), both);

    TAV6_Capture capture;
    EXPECT_TRUE(request(RequestDetail().AddSubnode(Subnode1)).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{41});
    EXPECT_EQ(capture.count("ZEV0028W"), 1u);
    EXPECT_EQ(capture.count("Servlet data cannot be collected for application server server1 because the server is "
                            "Stopped"),
              1u);
    EXPECT_TRUE(request(RequestDetail().AddSubnode("nosuch:host1:ZEVB")).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{7});
    EXPECT_EQ(capture.count("ZEV0028W"), 1u);
}

TEST_F(TableRetrieval, ADisabledCollectorIsTheReason) {
    start();
    RoadServer* server = define("server1", Server::Running);
    server->pmiEnabled = 0;
    TAV6_Capture capture;
    EXPECT_TRUE(request(RequestDetail().AddSubnode(Subnode1)).empty());
    EXPECT_EQ(codes(), std::vector<unsigned>{9});
    EXPECT_EQ(capture.count("because the collector for PMI data is disabled"), 1u);
}

}  // namespace
