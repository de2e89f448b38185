// The two server classes inside a whole agent: the factory by WebSphere version, the
// subnode identity of each class, the log-scan settings, the log-file scanner and a new
// process id.
#include "AppServerTestKit.h"
#include "FakePMICollector.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/events/ZEVLogFile.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using Server = ZEVApplicationServerBase;
// A global rather than a fixture member, because installFactoryCollector is handed to startAgent
// as a plain function with no arguments and can only reach the version through it.
std::string factoryVersion;

// The c_str pointer handed to the fake collector stays valid only until factoryVersion is next
// assigned, that is, until the next startWithVersion.
void installFactoryCollector() { FakePMICollector::install(factoryVersion.c_str()); }

class ServerVariants : public AppServerAgent {
protected:
    // An agent whose PMI data collector reports the version.
    void startWithVersion(const std::string& version, const std::string& servers = "") {
        // The version must be stored before startAgent, since the hook passed to it reads
        // factoryVersion.
        factoryVersion = version;
        startAgent(servers, "", "", &installFactoryCollector);
    }
    // Wraps buildNew's raw pointer so each case's server is destroyed at the end of the case. The
    // start time 1234567890123 is checked later to come back unchanged through getStartTime.
    std::unique_ptr<ZEVApplicationServer> build(const char* name, Server::_AppServerStatus status = Server::Stopped,
                                                unsigned pid = 0, const char* logFile = "",
                                                long long start = 1234567890123LL) {
        return std::unique_ptr<ZEVApplicationServer>(ZEVApplicationServer::buildNew(
            name, status, Server::MonitoredServerType, pid, logFile, "err.log", start));
    }
};

TEST_F(ServerVariants, TheFactoryPicksTheClassByVersionAndRegistersItsSubnode) {
    // The two expected affinities are 43 characters each with a single non-zero character: '4' at
    // index 22 for the older class, '1' at index 28 for the WebSphere 5 class, as the checks below
    // confirm.
    const std::string v4Affinity = "0000000000000000000000400000000000000000000";
    const std::string v5Affinity = "0000000000000000000000000000100000000000000";
    struct Case {
        const char* version;  // null: no PMI data collector
        bool v5;
    } cases[] = {
        {"3.5.7", false}, {"4.0.2", false}, {"5.1.1", true}, {"6.1.0.0", true}, {"", true}, {nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no collector");
        if (c.version) {
            startWithVersion(c.version);
        } else {
            // Fake tasks only: the agent's PMI task is no PMI data collector.
            startAgent("");
        }
        auto server = build("server1");
        ASSERT_TRUE(server);
        // The class is told apart only by whether the object is a ZEVApplicationServerV5.
        EXPECT_EQ(dynamic_cast<ZEVApplicationServerV5*>(server.get()) != nullptr, c.v5);
        EXPECT_EQ(server->getStartTime(), 1234567890123LL);
        // Building one server must register exactly one subnode, named server, host and a class
        // suffix joined by colons, e.g. "server1:host1:ZEV5".
        std::vector<FrameworkState::Subnode> subnodes = FrameworkTest::Subnodes();
        ASSERT_EQ(subnodes.size(), 1u);
        EXPECT_EQ(subnodes[0].name, std::string("server1:host1:") + (c.v5 ? "ZEV5" : "ZEVB"));
        const std::string& affinity = c.v5 ? v5Affinity : v4Affinity;
        EXPECT_EQ(subnodes[0].affinity, affinity);
        ASSERT_EQ(affinity.size(), 43u);
        EXPECT_EQ(affinity.find_first_not_of('0'), c.v5 ? 28u : 22u);
        EXPECT_EQ(affinity[c.v5 ? 28 : 22], c.v5 ? '1' : '4');
        // The server is destroyed before the next case starts a new agent.
        server.reset();
    }
}

// The cases probe the range edges: intervals 1 and 3600 are kept, 0 and 3601 become 60 with
// ZEV0038W; retained counts 1 and 1000 are kept, 0 and 1001 become 10 with ZEV0039W.
TEST_F(ServerVariants, LogScanSettingsOutsideTheirRangesGiveWayToTheDefaults) {
    struct Case {
        const char* attributes;
        int interval;
        int retained;
        const char* message;  // or null for none
    } cases[] = {
        {"LogScanInterval=\"0\"", 60, 5, "ZEV0038W"},
        {"LogScanInterval=\"3601\"", 60, 5, "ZEV0038W"},
        {"LogScanInterval=\"1\" RetainLogFileEvents=\"1000\"", 1, 1000, nullptr},
        {"LogScanInterval=\"3600\" RetainLogFileEvents=\"1\"", 3600, 1, nullptr},
        {"RetainLogFileEvents=\"1001\"", 60, 10, "ZEV0039W"},
        {"RetainLogFileEvents=\"0\"", 60, 10, "ZEV0039W"},
        // An excluded server reads nothing of its parameter set.
        {"LogScanInterval=\"0\" RetainLogFileEvents=\"0\" Exclude=\"Yes\"", 60, 10, nullptr},
    };
    // An empty log file is created first so the server's scanner has a real file to name.
    std::string log = dir + "/server1.log";
    std::ofstream(log) << "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        startWithVersion("6.1.0.0", std::string("<MonitorAppServer Name=\"server1\" ") + c.attributes + "/>\n");
        // The capture starts before build so warnings issued while the server reads its parameters
        // are counted.
        TAV6_Capture capture;
        auto server = build("server1", Server::Running, 0, log.c_str());
        EXPECT_EQ(server->getLogScanInterval(), c.interval);
        EXPECT_EQ(server->getRetainLogFileEvents(), c.retained);
        // Each of the two warnings must appear once when it is the case's message and not at all
        // otherwise.
        for (const char* id : {"ZEV0038W", "ZEV0039W"})
            EXPECT_EQ(capture.count(id), c.message && std::string(c.message) == id ? 1u : 0u) << id;
        // Excluded or not, the server scans its log file.
        ASSERT_NE(server->getLogFile(), nullptr);
        EXPECT_EQ(std::string(server->getLogFile()->getFileName()), log);
    }
}

TEST_F(ServerVariants, TheLogFileScannerIsKeptForItsNameAndReplacedForAnother) {
    startWithVersion("6.1.0.0");
    std::string first = dir + "/first.log", second = dir + "/second.log";
    auto server = build("server1", Server::Running, 0, first.c_str());
    const ZEVLogFile* scanner = server->getLogFile();
    ASSERT_NE(scanner, nullptr);
    // Setting the same name, or null, must keep the very same scanner object; only a different
    // name replaces it.
    server->setLogFile(first.c_str());
    EXPECT_EQ(server->getLogFile(), scanner);
    server->setLogFile(nullptr);
    EXPECT_EQ(server->getLogFile(), scanner);
    server->setLogFile(second.c_str());
    ASSERT_NE(server->getLogFile(), nullptr);
    EXPECT_EQ(std::string(server->getLogFile()->getFileName()), second);
    // An empty name is a name: a scanner whose file never opens.
    server->setLogFile("");
    ASSERT_NE(server->getLogFile(), nullptr);
    EXPECT_EQ(std::string(server->getLogFile()->getFileName()), "");
    // With an empty file name the server reports no log data being collected.
    EXPECT_EQ(server->collectingLogData(), 0);
}

// A different pid (4712) must clear the four collection flags, drop the socket once and mark the
// server and its non-log-file anchors for deletion; the same pid (4711) changes none of these. A
// profiler stop is counted only when the mask is non-zero: 4712 with 0x200 gives 1, 4712 with 0
// gives 0.
TEST_F(ServerVariants, ANewProcessIdVoidsWhatBelongedToTheOldProcess) {
    struct Case {
        unsigned pid;
        long long mask;
        int stops;  // expected profiler-collection stops
        bool reset;
    } cases[] = {
        {4711, 0x200, 0, false},  // the same process
        {4712, 0, 0, true},
        {4712, 0x200, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        // No PMI monitor: its first round would retire the filed PMI anchor at any moment.
        startWithVersion("6.1.0.0", "<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
        auto server = makeProbe("server1", Server::Running, 4711);
        fileAnchors(*server);
        // All four collections are switched on so that a reset shows as each flag falling back to
        // 0.
        server->startedCollectingWorkloadData(1);
        server->startedCollectingGCData(1);
        server->startedCollectingHeapData(1);
        server->startedCollectingLockAnalysisData(1);
        server->setProfilerCollectionMask(c.mask);
        server->setProcessId(c.pid);
        EXPECT_EQ(server->getProcessId(), c.pid);
        EXPECT_EQ(server->collectionStops.load(), c.stops);
        EXPECT_EQ(server->socketDrops.load(), c.reset ? 1 : 0);
        for (int flag : {server->collectingWorkloadData(), server->collectingGCData(), server->collectingHeapData(),
                         server->collectingLockAnalysisData()})
            EXPECT_EQ(flag, c.reset ? 0 : 1);
        // Anchors of the WebSphere log-file source must stay unmarked even on a reset.
        for (const auto& filed : filedAnchors(*server)) {
            // The log files belong to the server, not to one of its processes.
            bool marked = c.reset && filed.second != ZEVSample::WebSphereLogFilesDataSource;
            EXPECT_EQ(filed.first->isPendingLogicallyDeleted(), marked ? 1 : 0) << filed.second;
        }
        EXPECT_EQ(server->isPendingLogicallyDeleted(), c.reset ? 1 : 0);
    }
}

// A collection switched on is no longer told as disabled: its reason goes, and a collector
// kept quiet while that reason stood is news. Switched off, it keeps its reason.
TEST_F(ServerVariants, ACollectionSwitchedOnForgetsItsDisabledReason) {
    using Switch = void (ZEVApplicationServer::*)(int);
    // Switch is a member-function pointer so one loop can drive each of the five start methods.
    struct Case {
        const char* name;
        ZEVSample::_DataSource source;
        Switch on;
    } cases[] = {
        {"profiler", ZEVSample::ProfilerDataSource, &ZEVApplicationServer::startedCollectingProfilerData},
        {"workload", ZEVSample::WorkloadAnalysisDataSource, &ZEVApplicationServer::startedCollectingWorkloadData},
        {"garbage collection", ZEVSample::GarbageCollectionDataSource, &ZEVApplicationServer::startedCollectingGCData},
        {"heap analysis", ZEVSample::HeapAnalysisDataSource, &ZEVApplicationServer::startedCollectingHeapData},
        {"lock analysis", ZEVSample::LockAnalysisDataSource,
         &ZEVApplicationServer::startedCollectingLockAnalysisData},
    };
    startWithVersion("6.1.0.0", "<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = makeProbe("server1", Server::Running, 4711);
        ZEVDataUnavailableNotices& told = server->getDataUnavailableNotices();
        // A second source that is never the case's own: heap analysis, or garbage collection when
        // the case is heap analysis.
        const int other = c.source == ZEVSample::HeapAnalysisDataSource ? ZEVSample::GarbageCollectionDataSource
                                                                         : ZEVSample::HeapAnalysisDataSource;
        // On a fresh server the case's source reads as disabled and the other source does not.
        EXPECT_TRUE(told.collectorDisabled(c.source));
        EXPECT_FALSE(told.collectorDisabled(other));
        ((*server).*c.on)(0);
        // Passing 0 changes nothing for the other source.
        EXPECT_FALSE(told.collectorDisabled(other));
        ((*server).*c.on)(1);
        // After passing 1, the other source reads as disabled and the case's own source no longer
        // does.
        EXPECT_TRUE(told.collectorDisabled(other));
        EXPECT_FALSE(told.collectorDisabled(c.source));
    }
}

TEST_F(ServerVariants, ShortQuestionsAnswerFromTheirFields) {
    startWithVersion("6.1.0.0");
    auto server = build("server1");
    EXPECT_EQ(server->isPMISupported(), 1);
    EXPECT_EQ(server->collectingPMIData(), 1);
    server->setPmiDisabled();
    EXPECT_EQ(server->collectingPMIData(), 0);
    server->setPmiEnabled();
    EXPECT_EQ(server->isPmiEnabled(), 1);
    EXPECT_EQ(server->isConnectedWithProfiler(), 0);
    EXPECT_EQ(server->getVerboseGCLogFile(), nullptr);
    server->setVerboseGCLogFile("/logs/native_stderr.log");
    EXPECT_STREQ(server->getVerboseGCLogFile(), "/logs/native_stderr.log");
    // The name-only server scans nothing and keeps no abbreviations.
    ZEVApplicationServer probe("server9");
    EXPECT_EQ(probe.getLogFile(), nullptr);
    EXPECT_EQ(probe.getAbbreviationTable(), nullptr);
    EXPECT_EQ(probe.getLogScanInterval(), 60);
    EXPECT_EQ(probe.getRetainLogFileEvents(), 10);
}

}  // namespace
