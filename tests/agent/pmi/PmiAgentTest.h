// The fixture of the PMI tests that run a whole agent on one WebSphere family's simulated
// installation (ZEV_PMI_FAMILY): the agent's start-up makes the real PMI data collector,
// whose client reports the simulated cell (server1, server2). The JVM runs with -Xcheck:jni;
// ctest fails a case on any JNI warning. The client's calls are read back from the simulated
// client's journal, its answers set by scenario files; the agent's numbered messages are
// recorded by identifier.
//
// A process hosts one JVM: run the cases through ctest, one process each.
#pragma once

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/core/ZEVAgent.h"
#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/ZEVEPMDataCollector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PmiAgentTest : public ::testing::Test {
protected:
    typedef ZEVEPMDataCollector::EPMCollectionRequest Request;

    void SetUp() override;
    void TearDown() override;

    // The agent on a parameter file with these server elements and further root attributes.
    void startAgent(const std::string& servers, const std::string& attributes = "");
    // Registers the configuration services the agent's collector will make; the real ones
    // unless a test stands in for them.
    virtual void registerConfigServices();

    void writeScenario(const std::string& text);
    unsigned submit(Request& request);
    ZEVApplicationServer* server(const char* name);
    // The journal's calls, without sequence number and family.
    std::vector<std::string> calls() const;
    int countCalls(const std::string& prefix) const;
    static int countLogged(const std::string& identifier);

    std::string dir, journal, scenario, state;
    std::unique_ptr<ZEVAgent> agent;
    ZEVEPMDataCollector* collector = nullptr;
};

// Waits (bounded) until the condition holds.
bool eventually(const std::function<bool()>& condition);
// The calls of the simulated client's journal file, without sequence number and family.
std::vector<std::string> journalCalls(const std::string& journalPath);
