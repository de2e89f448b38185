// What the application-server tests share: an agent built on a parameter file with fake
// background tasks, a chosen node name and JVM version, and a server subclass that records
// what the base asks of its variants (stop the collection, drop the connection, start the
// profiler monitor).
#pragma once

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class RecordingServer : public ZEVApplicationServerBase {
public:
    RecordingServer(const char* name, _AppServerStatus status, _AppServerType type)
        : ZEVApplicationServerBase(name, status, type, 1) {}
    void stopProfilerCollection() override { ++collectionStops; }
    void shutdownSocket() override;
    unsigned startProfilerMonitorThread() override {
        ++monitorStarts;
        return 0;
    }
    int collectingProfilerData() const override { return 1; }
    const char* getSubnodeNameSuffix() const override { return "ZEVB"; }
    const char* getSubnodeAffinity() const override { return "AFFINITY"; }
    void resetCounts() { collectionStops = socketDrops = monitorStarts = 0; }

    // "<name> locked" for each connection dropped while another thread cannot take the
    // agent lock (the agent holds it exclusively).
    static std::vector<std::string>& shutdownJournal();

    int collectionStops = 0;
    int socketDrops = 0;
    int monitorStarts = 0;
};

class AppServerAgent : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh agent on a parameter file with the given MonitorAppServer elements, root
    // attributes and restrictions file.
    void startAgent(const std::string& serverElements, const std::string& restrictions = "",
                    const std::string& agentAttributes = "");
    void stopAgent();
    // A server made and initialised as the factory does it.
    std::unique_ptr<RecordingServer> makeServer(const char* name, ZEVApplicationServerBase::_AppServerStatus status,
                                                ZEVApplicationServerBase::_AppServerType type =
                                                    ZEVApplicationServerBase::MonitoredServerType);
    // Files one anchor of a sample type of each data source 0, 1, 2, 3, 6, 7, 8.
    void fileAnchors(ZEVApplicationServerBase& server);
    // Every filed anchor with its data source.
    std::vector<std::pair<ZEVResourceAnchor*, int>> filedAnchors(ZEVApplicationServerBase& server);

public:
    // The node name the agent sees.
    static std::string systemName;

protected:
    std::string dir;
    std::unique_ptr<ZEVAgent> agent;
};
