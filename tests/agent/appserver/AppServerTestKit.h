// What the application-server tests share: an agent built on a parameter file with fake
// background tasks, a chosen node name and JVM version, and a server subclass that records
// what the base asks of its variants (stop the collection, drop the connection, start the
// profiler monitor).
#pragma once

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVLockHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A sample of one named resource of a sample type, with a sample time and an interval
// (seconds; 0 = not an interval sample); it can be made to name no anchor.
class RoadSample : public ZEVSample {
public:
    RoadSample(int type, const char* name, unsigned long time = 0, unsigned interval = 0, bool namesAnchor = true);
    RoadSample(const RoadSample& other);
    ~RoadSample() override;
    ZEVTransportableData* clone() const override { return new RoadSample(*this); }
    _SampleType getSampleType() const override { return static_cast<_SampleType>(type); }
    int isIntervalSample() const override { return intervalSeconds != 0 ? 1 : 0; }
    RWCollectable* getResourceAnchor() const override;
    // String fields of any key, handed out as the transport's arrays.
    void saveStringData(int key, const char* text) override { strings[key] = text ? text : ""; }
    RWCString getStringData(int key) const override;
    void getDataArrays(int& numericCount, int& stringCount, int** numericKeyArray, long long** numericValueArray,
                       int** stringKeyArray, RWCString** stringValueArray) const override;
    static int liveCount() { return live.load(); }
    std::map<int, std::string> strings;

    int type;
    std::string name;
    unsigned intervalSeconds;
    bool namesAnchor;

private:
    static std::atomic<int> live;
};

// The time of day the servers read while a test runs (seconds on the ZEVTime scale); their
// monitor threads read it while the test moves it on.
extern std::atomic<unsigned long> clockNow;
// The steady clock (ZEVSteadyClock) while a test runs, seconds since an arbitrary start; the
// servers' monitor threads read it while the test moves it on.
extern std::atomic<unsigned long> steadyClockNow;
// The first sample type above 1 of a data source.
int typeOfSource(int source);

class RecordingServer : public ZEVApplicationServerBase {
public:
    RecordingServer(const char* name, _AppServerStatus status, _AppServerType type)
        : ZEVApplicationServerBase(name, status, type, 1) {}
    unsigned stopProfilerCollection() override {
        ++collectionStops;
        return 0;
    }
    void shutdownSocket() override;
    unsigned startProfilerMonitorThread() override {
        ++monitorStarts;
        return 0;
    }
    int collectingProfilerData() const override { return 1; }
    const char* getSubnodeNameSuffix() const override { return "ZEVB"; }
    const char* getSubnodeAffinity() const override { return "AFFINITY"; }
    unsigned takeSampleFromEPM(const ZEVResourceAnchor*) override {
        ++pmiCollections;
        return 0;
    }
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor*) override {
        ++profilerCollections;
        return 0;
    }
    // "#12" is defined; every other abbreviation is not.
    RWCString lookupAbbreviatedString(const char* abbreviation, int) const override {
        return RWCString(std::string(abbreviation) == "#12" ? "com.acme.Shop" : abbreviation);
    }
    void resetCounts() { collectionStops = socketDrops = monitorStarts = 0; }

    // "<name> locked" for each connection dropped while another thread cannot take the
    // agent lock (the agent holds it exclusively).
    static std::vector<std::string>& shutdownJournal();
    // What another thread gets when it asks for the agent lock without waiting (and gives it
    // back at once): 0 granted, 4 held against it; -1 without an agent.
    static int probeAgentLock(_LockRequestType type);

    int collectionStops = 0;
    int socketDrops = 0;
    int monitorStarts = 0;
    int pmiCollections = 0;
    int profilerCollections = 0;
};

// A server of the later class that counts the stops of its profiler collection and the
// drops of its connection, and lets a test set what only collections and commands set.
class ProbeServer : public ZEVApplicationServerV5 {
public:
    ProbeServer(const char* name, _AppServerStatus status, unsigned pid = 0, const char* logFile = "")
        : ZEVApplicationServerV5(name, status, MonitoredServerType, pid, logFile, "", 0) {}
    ~ProbeServer() override { stopMonitors(); }
    unsigned stopProfilerCollection() override {
        ++collectionStops;
        return ZEVApplicationServerV5::stopProfilerCollection();
    }
    void shutdownSocket() override {
        ++socketDrops;
        ZEVApplicationServerV5::shutdownSocket();
    }
    void setPMIIntervalId(unsigned id) {
        ZEVLockHold hold(pmiCollectionLock, ZEVExclusive);
        pmiIntervalId = id;
    }
    // The interval id of the latest PMI collection, once no collection runs.
    unsigned getPMIIntervalIdLocked() {
        ZEVLockHold hold(pmiCollectionLock, ZEVShared);
        return pmiIntervalId;
    }
    void setProfilerCollectionMask(long long mask) { profilerCollectionMask = mask; }
    void setServerStatus(_AppServerStatus value) { status = value; }
    bool profilerMonitorRuns() {
        ZEVLockHold hold(serverLock, ZEVShared);
        return profilerMonitorThread != nullptr;
    }
    // Returns once no exchange holds the collector connection (a hand-over's replays have ended).
    void awaitConnectionFree() { ZEVLockHold hold(profilerLock, ZEVExclusive); }
    std::atomic<int> collectionStops{0};
    std::atomic<int> socketDrops{0};
};

// A real agent whose lock a test can make answer as a lock that is no longer usable (1),
// which the walks of the server list meet as a refusal; until then it is the agent's own lock.
// The agent's threads start in its constructor and may call it before the derived part is
// made (a race a thread checker reports), so only a test that asks for it gets one
// (AppServerAgent::refusableAgentLock).
class LockRefusingAgent : public ZEVAgent {
public:
    using ZEVAgent::ZEVAgent;
    int lock(_LockRequestType type, _WaitRequestType wait = ZEVWait) override {
        return refusing.load() ? 1 : ZEVAgent::lock(type, wait);
    }
    std::atomic<bool> refusing{false};
};

class AppServerAgent : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh agent on a parameter file with the given MonitorAppServer elements, root
    // attributes and restrictions file.
    // `beforeStart` runs once the fake tasks are registered (to register real ones).
    void startAgent(const std::string& serverElements, const std::string& restrictions = "",
                    const std::string& agentAttributes = "", void (*beforeStart)() = nullptr);
    void stopAgent();
    // For tests whose servers wait in real time: the servers read the system's clocks.
    static void useRealClocks();
    // From now on the agent's lock is refused (true) or granted again (false); the agent is
    // one made with refusableAgentLock set.
    void refuseAgentLock(bool refuse);
    // A server made and initialised as the factory does it.
    std::unique_ptr<RecordingServer> makeServer(const char* name, ZEVApplicationServerBase::_AppServerStatus status,
                                                ZEVApplicationServerBase::_AppServerType type =
                                                    ZEVApplicationServerBase::MonitoredServerType);
    // A probe server made and initialised as the factory does it.
    std::unique_ptr<ProbeServer> makeProbe(const char* name, ZEVApplicationServerBase::_AppServerStatus status,
                                           unsigned pid = 0, const char* logFile = "");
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
    // Set before startAgent: the agent made is a LockRefusingAgent.
    bool refusableAgentLock = false;
};
