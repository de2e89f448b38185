// The server list while readers hold it: the real agent, and the PMI status pass filing status
// rows as discovery and pings report them. A status row that readers of the list turn away is
// filed within its pass; the server table never shows a process that no longer runs as the
// running one.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"
#include "FakePMICollector.h"

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using sessionkit::eventually;
using sessionkit::Patient;

namespace {

using Server = ZEVApplicationServerBase;

std::string statusRow(const char* name, long long pid, int status) {
    return "instanceName=" + std::string(name) + "\nprocessId=" + std::to_string(pid) +
           "\ncurrentStatus=" + std::to_string(status);
}

void fileRows(const std::vector<std::string>& texts) {
    std::vector<RWCString> rows;
    for (const std::string& text : texts) rows.emplace_back(text.c_str());
    ASSERT_NE(FakePMICollector::current(), nullptr);
    FakePMICollector::current()->fileStatusRows(rows);
}

class ServerListUnderStall : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        ZEVApplicationServerBase::setClock(nullptr);
    }

    // An agent with server2, whose PMI data collector files the test's status rows.
    void start() {
        startAgent("<MonitorAppServer Name=\"server2\" JVMProfilerSampleInterval=\"0\"/>\n", "", "",
                   [] { FakePMICollector::install("6.1.0.0"); });
    }
    // A running server of the agent's (which owns it).
    ProbeServer& define(const char* name, unsigned pid) {
        ProbeServer* server = makeProbe(name, Server::Running, pid).release();
        ZEVAgent::getAgent()->defineNewAppServer(server);
        return *server;
    }
};

// A status row that readers of the list turn away is filed within the same pass, once they
// let go.
TEST_F(ServerListUnderStall, ARowTheBusyListTurnedAwayIsFiledWithinItsPass) {
    start();
    ProbeServer& server = define("server2", 4100);
    const unsigned previousFlags = TAV6_FlagsFor("ZEVEPMDC");
    TAV6_SetFlags("ZEVEPMDC", previousFlags | TAV6_FLOW);
    TAV6_Capture capture;

    std::promise<void> holding, letGo;
    std::thread reader([&] {
        ZEVAgent::getAgent()->lock(ZEVShared);
        holding.set_value();
        letGo.get_future().wait();
        ZEVAgent::getAgent()->release(ZEVShared);
    });
    holding.get_future().wait();
    std::thread pass([] { fileRows({statusRow("server2", 4200, Server::Running)}); });
    const bool turnedAway =
        eventually([&] { return capture.count("turned away by a busy server list") > 0; }, Patient);
    letGo.set_value();
    reader.join();
    pass.join();
    TAV6_SetFlags("ZEVEPMDC", previousFlags);
    EXPECT_TRUE(turnedAway);
    EXPECT_EQ(server.getProcessId(), 4200u);
}

// The server table's row of a server started again shows its new process, or none, until
// that process is sampled: never the process that no longer runs beside "running".
std::vector<std::pair<long long, long long>> tableRows;

unsigned keepRow(ZEVSampleCallbackParms*, const void* item, const ZEVApplicationServerBase*) {
    const auto* sample = static_cast<const ZEVSample*>(item);
    tableRows.emplace_back(sample->getNumericData(4), sample->getNumericData(61));
    return 0;
}

TEST_F(ServerListUnderStall, TheServerTableShowsNoProcessThatStoppedAsRunning) {
    start();
    ProbeServer& server = define("server2", 4100);
    server.saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 1);
    ZEVAppServerAnchor query("server2");
    tableRows.clear();
    ASSERT_EQ(server.returnSamples(&keepRow, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    ASSERT_EQ(tableRows, (std::vector<std::pair<long long, long long>>{{4100, Server::Running}}));

    // Started again, and the status round has seen the new process.
    ASSERT_NO_FATAL_FAILURE(fileRows({statusRow("server2", 4300, Server::Running)}));
    tableRows.clear();
    ASSERT_EQ(server.returnSamples(&keepRow, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_EQ(tableRows, (std::vector<std::pair<long long, long long>>{{4300, Server::Running}}));

    // The new process's first sample is the row again.
    server.saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 2);
    tableRows.clear();
    ASSERT_EQ(server.returnSamples(&keepRow, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_EQ(tableRows, (std::vector<std::pair<long long, long long>>{{4300, Server::Running}}));
}

}  // namespace
