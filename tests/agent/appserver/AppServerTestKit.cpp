/*
 * Support code for the application-server tests. SetUp makes a temporary folder and installs fixed
 * clocks, a node name and a JVM version through the agent's hooks. TearDown stops the agent,
 * removes those hooks and deletes the folder. startAgent writes the parameter file and
 * restrictions file into that folder before building the agent, optionally as a LockRefusingAgent.
 * RoadSample keeps a live count so tests can check that samples are freed. RecordingServer, when
 * asked to drop its connection, probes the agent lock from another thread and journals the cases
 * where it is held.
 */
#include "AppServerTestKit.h"

#include "FakeAgentTasks.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "platform/framework/FrameworkTest.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

// SetUp puts this back to "host1". nodeName reports it to the agent and always succeeds.
std::string AppServerAgent::systemName = "host1";

namespace {
bool nodeName(std::string& node) {
    node = AppServerAgent::systemName;
    return true;
}
RWCString javaVersion() { return RWCString("1.4.2_05"); }
unsigned long testClock() { return clockNow; }
unsigned long testSteadyClock() { return steadyClockNow; }
// The data sources fileAnchors files an anchor for, one each.
const int Sources[] = {0, 1, 2, 3, 6, 7, 8};
}  // namespace

// The starting readings. SetUp restores them before each test, and tests move them on.
std::atomic<unsigned long> clockNow{4000000000UL};
std::atomic<unsigned long> steadyClockNow{1000UL};

// Scans sample types from 2 up to NumSampleTypes-1 and returns the first whose data source
// matches. It returns -1 when none does, which fileAnchors rejects.
int typeOfSource(int source) {
    for (int type = 2; type < ZEVResourceAnchorTable::NumSampleTypes; ++type)
        if (ZEVSample::getDataSource(type) == source) return type;
    return -1;
}

std::atomic<int> RoadSample::live{0};

RoadSample::RoadSample(int sampleType, const char* resource, unsigned long time, unsigned interval, bool anchor)
    : type(sampleType), name(resource), intervalSeconds(interval), namesAnchor(anchor) {
    ++live;
    // A time of 0 stores no sample time. The interval is always stored, 0 included.
    if (time) saveNumericData(SampleTimeKey, static_cast<long long>(time));
    saveNumericData(IntervalKey, interval);
}

RoadSample::RoadSample(const RoadSample& other)
    : ZEVSample(other), type(other.type), name(other.name), intervalSeconds(other.intervalSeconds),
      namesAnchor(other.namesAnchor) {
    // Copies count as live too, so clone() is balanced by the destructor.
    ++live;
}

RoadSample::~RoadSample() { --live; }

RWCString RoadSample::getStringData(int key) const {
    auto found = strings.find(key);
    return found != strings.end() ? RWCString(found->second.c_str()) : RWCString();
}

void RoadSample::getDataArrays(int& numericCount, int& stringCount, int** numericKeyArray,
                               long long** numericValueArray, int** stringKeyArray,
                               RWCString** stringValueArray) const {
    // Only the string fields are reported, in ascending key order because they are kept in a
    // std::map.
    numericCount = 0;
    *numericKeyArray = nullptr;
    *numericValueArray = nullptr;
    stringCount = static_cast<int>(strings.size());
    // Allocated as the transport's freeDataArrays releases them.
    *stringKeyArray = stringCount ? static_cast<int*>(ZEVMemoryManager::operator new(strings.size() * sizeof(int)))
                                  : nullptr;
    *stringValueArray = stringCount ? new RWCString[strings.size()] : nullptr;
    int i = 0;
    for (const auto& field : strings) {
        (*stringKeyArray)[i] = field.first;
        (*stringValueArray)[i] = field.second.c_str();
        ++i;
    }
}

RWCollectable* RoadSample::getResourceAnchor() const {
    // A new anchor on each call; it is null when the sample was made to name none.
    return namesAnchor ? new ZEVResourceAnchor(static_cast<_SampleType>(type), name.c_str()) : nullptr;
}

std::vector<std::string>& RecordingServer::shutdownJournal() {
    // One journal per process, shared by every RecordingServer.
    static std::vector<std::string> journal;
    return journal;
}

int RecordingServer::probeAgentLock(_LockRequestType type) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (!agent) return -1;
    int rc = -1;
    // Asked from a separate thread so the answer is what another thread gets, not what the
    // caller's own hold allows. ZEVNoWait keeps it from blocking. join() makes rc written before
    // it is read.
    std::thread([&] {
        ZEVProtect("ZEVTASRV", "probeAgentLock", [&] {
            rc = agent->lock(type, ZEVNoWait);
            if (rc == 0) agent->release(type);
        });
    }).join();
    return rc;
}

void RecordingServer::shutdownSocket() {
    ++socketDrops;
    // Only the answer 4, the lock held against the asking thread, is journaled.
    if (probeAgentLock(ZEVShared) == 4) shutdownJournal().push_back(std::string(getResourceName()) + " locked");
}

void AppServerAgent::SetUp() {
    dir = zevtest::makeTemporaryFolder("zev-appserver-");
    systemName = "host1";
    ZEVAgent::setNodeNameSource(&nodeName);
    ZEVAgentTasks::registerJavaVersionReader(&javaVersion);
    clockNow = 4000000000UL;
    ZEVApplicationServerBase::setClock(&testClock);
    steadyClockNow = 1000UL;
    ZEVSteadyClock::setSource(&testSteadyClock);
}

void AppServerAgent::useRealClocks() {
    ZEVApplicationServerBase::setClock(nullptr);
    ZEVSteadyClock::setSource(nullptr);
}

// The agent is stopped first, while the hooks it reads are still installed.
void AppServerAgent::TearDown() {
    stopAgent();
    ZEVAgent::setNodeNameSource(nullptr);
    ZEVAgentTasks::registerJavaVersionReader(nullptr);
    useRealClocks();
    std::string command = "rm -rf " + dir;
    // The test fails if the folder cannot be removed.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

void AppServerAgent::startAgent(const std::string& serverElements, const std::string& restrictions,
                                const std::string& agentAttributes, void (*beforeStart)()) {
    stopAgent();
    FrameworkTest::Reset();
    FakeAgentTasks::install("6.1.0.0");
    // Runs after the fake tasks are installed, so any real tasks it registers take their place.
    if (beforeStart) beforeStart();
    // Version 6 needs an instance root; a test may name its own.
    std::string instanceRoot =
        agentAttributes.find("WASInstanceRoot=") == std::string::npos ? "WASInstanceRoot=\"/p\" " : "";
    std::ofstream(dir + "/zev.xml") << "<ZEVAgentConfiguration " << instanceRoot << agentAttributes << ">\n"
                                    << serverElements << "</ZEVAgentConfiguration>\n";
    std::string restrictionsPath = dir + "/ZEVProfilerRestrictions.ini";
    // Removes any earlier startAgent's restrictions so they do not carry over. An empty string
    // leaves no restrictions file at all.
    unlink(restrictionsPath.c_str());
    if (!restrictions.empty()) std::ofstream(restrictionsPath) << restrictions;
    const std::string parmFile = dir + "/zev.xml";
    // A LockRefusingAgent only when the test asked for one before this call.
    agent.reset(refusableAgentLock ? new LockRefusingAgent(parmFile.c_str()) : new ZEVAgent(parmFile.c_str()));
    // The assertion ends only this helper; a caller that must stop should check the result.
    ASSERT_EQ(agent->isInitializationOK(), 1);
}

void AppServerAgent::refuseAgentLock(bool refuse) {
    // The cast gives null when the agent was made without refusableAgentLock.
    auto* refusing = dynamic_cast<LockRefusingAgent*>(agent.get());
    ASSERT_NE(refusing, nullptr) << "the agent was made without refusableAgentLock";
    refusing->refusing = refuse;
}

void AppServerAgent::stopAgent() { agent.reset(); }

std::unique_ptr<RecordingServer> AppServerAgent::makeServer(const char* name,
                                                            ZEVApplicationServerBase::_AppServerStatus status,
                                                            ZEVApplicationServerBase::_AppServerType type) {
    std::unique_ptr<RecordingServer> server(new RecordingServer(name, status, type));
    server->init();
    return server;
}

std::unique_ptr<ProbeServer> AppServerAgent::makeProbe(const char* name,
                                                      ZEVApplicationServerBase::_AppServerStatus status, unsigned pid,
                                                      const char* logFile) {
    std::unique_ptr<ProbeServer> server(new ProbeServer(name, status, pid, logFile));
    server->init();
    return server;
}

void AppServerAgent::fileAnchors(ZEVApplicationServerBase& server) {
    // The anchor table is filled under the server's exclusive lock.
    server.lock(ZEVExclusive);
    for (int source : Sources) {
        int type = typeOfSource(source);
        ASSERT_GT(type, 0) << source;
        server.getResourceAnchorTable().insert(new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(type), "r"));
    }
    server.release(ZEVExclusive);
}

std::vector<std::pair<ZEVResourceAnchor*, int>> AppServerAgent::filedAnchors(ZEVApplicationServerBase& server) {
    std::vector<std::pair<ZEVResourceAnchor*, int>> filed;
    ZEVResourceAnchorTableIterator next(server.getResourceAnchorTable());
    // Walks the table until the iterator returns null. The pointers stay owned by the table.
    while (RWCollectable* item = next()) {
        auto* anchor = static_cast<ZEVResourceAnchor*>(item);
        filed.emplace_back(anchor, ZEVSample::getDataSource(anchor->getSampleType()));
    }
    return filed;
}
