// The server's side of the PMI data collector inside a whole agent: the PMI monitor thread
// against a collector that serves rows in the simulated cell's format, the on-demand
// collection per sample type, the ping, the module levels, and the collector task without a
// Java client (every request completed with 34).
#include "AppServerTestKit.h"
#include "FakePMICollector.h"

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/anchors/ZEVApplicationAnchor.h"
#include "agent/anchors/ZEVCacheAnchor.h"
#include "agent/anchors/ZEVCacheTemplateAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/anchors/ZEVContainerTransactionAnchor.h"
#include "agent/anchors/ZEVDBConnectionAnchor.h"
#include "agent/anchors/ZEVEJBAnchor.h"
#include "agent/anchors/ZEVEJBMethodAnchor.h"
#include "agent/anchors/ZEVJ2CPoolAnchor.h"
#include "agent/anchors/ZEVORBAnchor.h"
#include "agent/anchors/ZEVORBInterceptorAnchor.h"
#include "agent/anchors/ZEVObjectPoolAnchor.h"
#include "agent/anchors/ZEVServletAnchor.h"
#include "agent/anchors/ZEVServletSessionsAnchor.h"
#include "agent/anchors/ZEVThreadPoolAnchor.h"
#include "agent/anchors/ZEVWLMClientAnchor.h"
#include "agent/anchors/ZEVWLMServerAnchor.h"
#include "agent/pmi/EPMApplicationCollectionRequest.h"
#include "agent/pmi/EPMEJBCollectionRequest.h"
#include "agent/pmi/EPMEJBMethodCollectionRequest.h"
#include "agent/pmi/EPMServletCollectionRequest.h"
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "platform/services/TAV6.h"
#include "tests/support/RefusedCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using Request = ZEVEPMDataCollector::EPMCollectionRequest;

// Records of the simulated cell (WebSphere 6.1), one resource each.
const char ContainerRow[] =
    "cont_name=%s\ncont_il=3\navgMethodRt=1400/100\ntotalMethodCalls=800\nstatelessBeanInstantiates=12\n"
    "instantiates=60\ndestroys=10\nsummary=0\n";
const char TransactionRow[] =
    "cont_name=%s\ntrans_il=3\nactiveTrans=1/2\nglobalTransBegun=100\nlocalTransBegun=200\n"
    "globalTransCommitted=98\nlocalTransCommitted=199\nglobalTransRolledBack=2\nlocalTransRolledBack=1\nsummary=0\n";
const char AppServerRow[] =
    "session_il=3\notp_il=3\nwc_il=3\njvm_il=3\nthread_il=3\nfreeMemory=61234\ntotalMemory=262144\n"
    "usedMemory=200910\nactiveSessions=36/6\ncreatedSessions=41\n";

ZEVSample* row(int type, const char* format, const char* name = "") {
    char text[1024];
    std::snprintf(text, sizeof text, format, name);
    return ZEVSample::buildFromSampleString(type, text);
}

// What the fake collector serves; set by each test before the agent starts.
std::function<unsigned(Request&)> serving;
unsigned serve(Request& request) { return serving ? serving(request) : 0u; }
void installServing() { FakePMICollector::install("6.1.0.0", &serve); }
void installWithoutClient() { FakePMICollector::install("6.1.0.0"); }

// Counts served requests and lets a test wait for a count.
class Counter {
public:
    void add() {
        std::lock_guard<std::mutex> hold(mutex);
        ++count;
        changed.notify_all();
    }
    bool waitFor(int n) {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(30), [&] { return count >= n; });
    }
    int value() {
        std::lock_guard<std::mutex> hold(mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

class PMIMonitor : public AppServerAgent {
protected:
    void start(const std::string& servers, void (*collector)() = &installServing) {
        ZEVPMISamples::registerClasses();
        startAgent(servers, "", "", collector);
    }
    void TearDown() override {
        stopAgent();
        serving = nullptr;
        AppServerAgent::TearDown();
    }
    // Waits until the predicate, read under the server lock, holds (30 s guard).
    static bool waitUntil(Server& server, const std::function<bool()>& predicate) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            server.lock(ZEVShared);
            bool done = predicate();
            server.release(ZEVShared);
            if (done) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static const ZEVResourceAnchor* filed(Server& server, const ZEVResourceAnchor& probe) {
        return static_cast<const ZEVResourceAnchor*>(server.getResourceAnchorTable().find(&probe));
    }
};

TEST_F(PMIMonitor, TheFirstCollectionFollowsTheStartAndFilesTheServerSampleLast) {
    Counter collections;
    serving = [&](Request& request) {
        EXPECT_EQ(request.getType(), Request::EPMAllPMIData);
        EXPECT_STREQ(request.getApplicationServerName(), "server1");
        // The server's own sample first: it must still be filed after the others.
        request.insert(row(1, AppServerRow));
        request.insert(row(2, ContainerRow, "c1"));
        request.insert(row(2, ContainerRow, "c2"));
        request.insert(row(3, TransactionRow, "c1"));
        collections.add();
        return 0u;
    };
    // An hour's interval: a collection comes only because the first follows the start.
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"3600\"/>\n");
    auto server = makeProbe("server1", Server::Running, static_cast<unsigned>(getpid()));
    ASSERT_TRUE(collections.waitFor(1));
    ASSERT_TRUE(waitUntil(*server, [&] { return server->getLastSample() != nullptr; }));
    server->lock(ZEVShared);
    const ZEVSample* own = server->getLastSample();
    EXPECT_EQ(own->getNumericData(78), 2);                 // both containers rolled up
    EXPECT_EQ(own->getTotalCount(129), 300);               // 100 + 200 begun
    EXPECT_EQ(own->getNumericData(4), static_cast<long long>(getpid()));
    EXPECT_EQ(own->getNumericData(61), 3);
    EXPECT_GE(own->getNumericData(316), 0);                // CPU time of this live process
    EXPECT_NE(filed(*server, ZEVContainerAnchor("c2", 0)), nullptr);
    server->release(ZEVShared);
    EXPECT_EQ(server->runningBackgroundEPMCollection(), 1);
    EXPECT_EQ(collections.value(), 1);
}

// A server whose monitor threads the system refuses when it is first filed says so (message 3
// naming it), once, and each round that files it running makes them again: once threads come
// back its PMI monitor starts (message 8) and collects, and its profiler monitor runs, without
// a restart of the server or the agent.
TEST_F(PMIMonitor, MonitorThreadsRefusedAtTheFirstFilingAreMadeAgainAtTheNextRound) {
    Counter collections;
    serving = [&](Request& request) {
        request.insert(row(1, AppServerRow));
        collections.add();
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"3600\"/>\n");
    TAV6_Capture capture;
    std::unique_ptr<ProbeServer> server;
    {
        zevtest::RefusedThreads refused;
        server = makeProbe("server1", Server::Running, static_cast<unsigned>(getpid()));
    }
    const char* const told[] = {"in the PMI monitor of application server server1; error code 11",
                                "in the profiler monitor of application server server1; error code 11"};
    for (const char* text : told) EXPECT_EQ(capture.count(text), 1u) << text;
    EXPECT_EQ(server->runningBackgroundEPMCollection(), 0);
    EXPECT_FALSE(server->profilerMonitorRuns());

    // As the PMI data collector's rounds file it: under the agent lock.
    auto round = [&] {
        const ZEVEPMServer::StatusRow running{"server1", static_cast<unsigned>(getpid()), Server::Running, "", "", "",
                                              -1, 1, ""};
        agent->lock(ZEVExclusive);
        server->fileStatusRow(running);
        agent->release(ZEVExclusive);
    };
    {
        // Still refused: tried again, told no more.
        zevtest::RefusedThreads refused;
        const int before = zevtest::threadsRefused();
        round();
        EXPECT_EQ(zevtest::threadsRefused() - before, 2);
    }
    for (const char* text : told) EXPECT_EQ(capture.count(text), 1u) << text;
    EXPECT_EQ(server->runningBackgroundEPMCollection(), 0);

    round();
    EXPECT_EQ(server->runningBackgroundEPMCollection(), 1);
    EXPECT_TRUE(server->profilerMonitorRuns());
    ASSERT_TRUE(collections.waitFor(1));
    EXPECT_EQ(capture.count("ZEV0008I"), 1u);
    // Refused no more, a round leaves the running threads as they are.
    round();
    EXPECT_EQ(capture.count("ZEV0008I"), 1u);
    EXPECT_EQ(capture.count("ZEV0003E"), 2u);
}

// A server whose shut-down has begun makes no monitor thread again, whatever files it running
// after: neither a round that finds it running anew (which makes its profiler monitor) nor one
// that finds it running still while its monitors were refused (which makes them again). The
// shut-down stopped them; one made after it would run on a server on its way out.
TEST_F(PMIMonitor, AServerShutDownMakesNoMonitorThreadAgain) {
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"3600\"/>\n");
    const unsigned pid = static_cast<unsigned>(getpid());
    struct Case {
        const char* name;
        Server::_AppServerStatus first;
        bool refusedAtFirst;
    } cases[] = {
        {"filed running anew", Server::Stopped, false},
        {"filed running still, its monitors refused", Server::Running, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ProbeServer> server;
        {
            std::unique_ptr<zevtest::RefusedThreads> refused;
            if (c.refusedAtFirst) refused = std::make_unique<zevtest::RefusedThreads>();
            server = makeProbe("server1", c.first, pid);
        }
        server->shutdown();
        EXPECT_EQ(server->runningBackgroundEPMCollection(), 0);
        EXPECT_FALSE(server->profilerMonitorRuns());
        const ZEVEPMServer::StatusRow running{"server1", pid, Server::Running, "", "", "", -1, 1, ""};
        agent->lock(ZEVExclusive);
        server->fileStatusRow(running);
        agent->release(ZEVExclusive);
        EXPECT_EQ(server->runningBackgroundEPMCollection(), 0);
        EXPECT_FALSE(server->profilerMonitorRuns());
    }
}

TEST_F(PMIMonitor, CollectionsRepeatEveryIntervalOnlyWhileRunningAndRetireWhatWentMissing) {
    Counter collections;
    serving = [&](Request& request) {
        collections.add();
        request.insert(row(2, ContainerRow, "c1"));
        // c2 only in the first collection.
        if (collections.value() == 1) request.insert(row(2, ContainerRow, "c2"));
        request.insert(row(1, AppServerRow));
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"1\"/>\n");
    // Without a process id no CPU time is asked for.
    auto server = makeProbe("server1", Server::Stopped, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(collections.value(), 0);
    server->setServerStatus(Server::Running);
    ASSERT_TRUE(collections.waitFor(3));
    const ZEVContainerAnchor c1("c1", 0), c2("c2", 0);
    ASSERT_TRUE(waitUntil(*server, [&] {
        const ZEVResourceAnchor* gone = filed(*server, c2);
        return gone && gone->isPendingLogicallyDeleted();
    }));
    server->lock(ZEVShared);
    EXPECT_EQ(filed(*server, c1)->isPendingLogicallyDeleted(), 0);
    ASSERT_NE(server->getLastSample(), nullptr);
    EXPECT_EQ(server->getLastSample()->getNumericData(316), -1);
    server->release(ZEVShared);
}

TEST_F(PMIMonitor, TheIntervalIdSkipsZero) {
    Counter collections;
    serving = [&](Request& request) {
        request.insert(row(1, AppServerRow));
        collections.add();
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"3600\"/>\n"
          "<MonitorAppServer Name=\"server2\" StatisticInterval=\"0\"/>\n");
    // The id is set before init starts the monitor, whose first collection follows at once
    // and is the only one within the hour.
    std::unique_ptr<ProbeServer> monitored(new ProbeServer("server1", Server::Running));
    monitored->setPMIIntervalId(4294967295u);
    monitored->init();
    ASSERT_TRUE(collections.waitFor(1));
    ASSERT_TRUE(waitUntil(*monitored, [&] { return monitored->getLastSample() != nullptr; }));
    EXPECT_EQ(monitored->getPMIIntervalIdLocked(), 1u);
    // On demand, without a monitor, alike.
    auto onDemand = makeProbe("server2", Server::Running);
    EXPECT_EQ(onDemand->runningBackgroundEPMCollection(), 0);
    onDemand->setPMIIntervalId(4294967295u);
    EXPECT_EQ(onDemand->takeSampleFromEPM(std::unique_ptr<ZEVResourceAnchor>(new ZEVORBAnchor("server2")).get()), 0u);
    EXPECT_EQ(onDemand->getPMIIntervalIdLocked(), 1u);
}

// Describes a request by its class and its names.
std::string describe(const Request& request) {
    char type[24];
    std::snprintf(type, sizeof type, "%llx", static_cast<unsigned long long>(request.getType()));
    std::string text = std::string(type) + " " + request.getApplicationServerName();
    if (auto* servlet = dynamic_cast<const ZEVEPMDataCollector::EPMServletCollectionRequest*>(&request))
        return text + " servlet " + servlet->getVirtualHostName() + "|" + servlet->getApplicationName() + "|" +
               servlet->getServletName() + "|" + servlet->getJSPPathName();
    if (auto* application = dynamic_cast<const ZEVEPMDataCollector::EPMApplicationCollectionRequest*>(&request))
        return text + " application " + application->getVirtualHostName() + "|" + application->getApplicationName();
    if (auto* method = dynamic_cast<const ZEVEPMDataCollector::EPMEJBMethodCollectionRequest*>(&request))
        return text + " method " + method->getContainerName() + "|" + method->getEJBName() + "|" +
               method->getMethodName();
    if (auto* ejb = dynamic_cast<const ZEVEPMDataCollector::EPMEJBCollectionRequest*>(&request))
        return text + " ejb " + ejb->getContainerName() + "|" + ejb->getEJBName();
    return text + " " + request.getResourceName();
}

TEST_F(PMIMonitor, EachSampleTypeAsksForItsOwnRequest) {
    std::vector<std::string> served;
    serving = [&](Request& request) {
        served.push_back(describe(request));
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    struct Case {
        std::shared_ptr<ZEVResourceAnchor> query;
        std::vector<std::string> requests;
    } cases[] = {
        {std::make_shared<ZEVAppServerAnchor>("server1"),
         {"2 server1 ", "4 server1 ", "40 server1 ", "80 server1 application |", "1 server1 "}},
        {std::make_shared<ZEVContainerAnchor>("c1", 0), {"2 server1 c1"}},
        {std::make_shared<ZEVContainerTransactionAnchor>("c1", 0), {"4 server1 c1"}},
        {std::make_shared<ZEVObjectPoolAnchor>("c1", 0), {"8 server1 c1"}},
        {std::make_shared<ZEVEJBAnchor>("c1", "b1"), {"10 server1 ejb c1|b1"}},
        {std::make_shared<ZEVEJBMethodAnchor>("c1", "b1", "m1"), {"20 server1 method c1|b1|m1"}},
        {std::make_shared<ZEVDBConnectionAnchor>("jdbc/Shop", 0), {"40 server1 jdbc/Shop"}},
        {std::make_shared<ZEVApplicationAnchor>("vh", "a1", 0), {"80 server1 application vh|a1"}},
        {std::make_shared<ZEVServletAnchor>("vh", "a1", "s1", "/p", 0), {"100 server1 servlet vh|a1|s1|/p"}},
        {std::make_shared<ZEVCacheAnchor>("server1"), {"4000000 server1 server1"}},
        {std::make_shared<ZEVCacheTemplateAnchor>("t1", 0), {"8000000 server1 t1"}},
        {std::make_shared<ZEVJ2CPoolAnchor>("f1", 0), {"10000000 server1 f1"}},
        {std::make_shared<ZEVORBAnchor>("server1"), {"20000000 server1 server1"}},
        {std::make_shared<ZEVORBInterceptorAnchor>("i1", 0), {"40000000 server1 i1"}},
        {std::make_shared<ZEVServletSessionsAnchor>("w1", 0), {"80000000 server1 w1"}},
        {std::make_shared<ZEVThreadPoolAnchor>("p1", 0), {"100000000 server1 p1"}},
        {std::make_shared<ZEVWLMClientAnchor>("server1"), {"400000000 server1 server1"}},
        {std::make_shared<ZEVWLMServerAnchor>("server1"), {"200000000 server1 server1"}},
        // Not collected from PMI: answered at once.
        {std::make_shared<ZEVResourceAnchor>(static_cast<ZEVSample::_SampleType>(10), "t1"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query->getSampleType());
        served.clear();
        EXPECT_EQ(server->takeSampleFromEPM(c.query.get()), 0u);
        EXPECT_EQ(served, c.requests);
    }
}

TEST_F(PMIMonitor, OnDemandCollectionsKeepWhatWasAskedForAndStopAtARealFailure) {
    std::vector<std::string> served;
    unsigned failing = 0;
    long long failingType = 0;
    serving = [&](Request& request) {
        served.push_back(describe(request));
        if (request.getType() == Request::EPMContainerData) {
            request.insert(row(2, ContainerRow, "c1"));
            request.insert(row(2, ContainerRow, "c2"));
            request.insert(row(3, TransactionRow, "c1"));
        }
        return request.getType() == failingType ? failing : 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    // Only the container asked for is filed.
    const ZEVContainerAnchor c1("c1", 0), c2("c2", 0);
    EXPECT_EQ(server->takeSampleFromEPM(&c1), 0u);
    EXPECT_NE(filed(*server, c1), nullptr);
    EXPECT_EQ(filed(*server, c2), nullptr);
    EXPECT_EQ(server->getResourceAnchorTable().entries(), 1u);

    const ZEVAppServerAnchor own("server1");
    struct Case {
        long long type;
        unsigned code;
        unsigned result;
        std::size_t requests;
    } cases[] = {
        {Request::EPMContainerData, 61, 0, 5},   // a recoverable Java exception: the rest goes on
        {Request::EPMTransactionData, 31, 31, 2},  // anything else ends the collection
        {Request::EPMAppServerData, 61, 61, 5},  // the server's own request gives the result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        served.clear();
        failingType = c.type;
        failing = c.code;
        EXPECT_EQ(server->takeSampleFromEPM(&own), c.result);
        EXPECT_EQ(served.size(), c.requests);
    }
}

// Container names past the bound, as a broken PMI client may report them: each sample keeps
// the bound of its name, the bytes passed over count with the server's other received texts,
// and each collection that passed some over says so once in the trace.
TEST_F(PMIMonitor, LongTextsOfACollectionAreCutCountedAndReportedOncePerCollection) {
    constexpr std::size_t Bound = ZEVSample::MaxReceivedTextLength;
    const std::string names[] = {"a" + std::string(10000, 'n'), "b" + std::string(Bound, 'n'), "c1"};
    serving = [&](Request& request) {
        for (const std::string& name : names) {
            const std::string text = "cont_name=" + name + "\ncont_il=3\ntotalMethodCalls=800\nsummary=0\n";
            EXPECT_TRUE(request.insertRow(2, text.c_str()));
        }
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    const unsigned long long cut = (names[0].size() - Bound) + (names[1].size() - Bound);
    const ZEVContainerAnchor every("", -1);
    for (unsigned long long collection = 1; collection <= 2; ++collection) {
        SCOPED_TRACE(collection);
        TAV6_Capture capture;
        EXPECT_EQ(server->takeSampleFromEPM(&every), 0u);
        EXPECT_EQ(server->getReceivedTextBytesCut(), collection * cut);
        EXPECT_EQ(capture.count("Server server1: 2 samples of a PMI collection had texts longer than 4096 bytes: " +
                                std::to_string(cut) + " bytes dropped (" + std::to_string(collection * cut) +
                                " in all)"),
                  1u);
    }
    server->lock(ZEVShared);
    for (const std::string& name : names)
        EXPECT_NE(filed(*server, ZEVContainerAnchor(name.substr(0, Bound).c_str(), 0)), nullptr) << name.size();
    EXPECT_EQ(server->getResourceAnchorTable().entries(), 3u);
    server->release(ZEVShared);
}

// A collection that did not complete says nothing of what it did not deliver: the stored
// samples of the other resources stay, as they were, until a complete collection leaves them
// out. Whatever ended it: the client's recoverable or fatal exception, no local frame, a
// program fault, a collector without a Java client.
TEST_F(PMIMonitor, AFailedOnDemandCollectionMarksNothingGone) {
    std::vector<std::string> delivered;
    unsigned code = 0;
    serving = [&](Request& request) {
        for (const std::string& name : delivered) request.insert(row(2, ContainerRow, name.c_str()));
        return code;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    const ZEVContainerAnchor allContainers("", -1);
    for (unsigned failure : {61u, 31u, 32u, 5u, 34u}) {
        SCOPED_TRACE(failure);
        const std::string kept = "kept" + std::to_string(failure);
        const ZEVContainerAnchor keptAnchor(kept.c_str(), 0);
        delivered = {"c1", kept};
        code = 0;
        ASSERT_EQ(server->takeSampleFromEPM(&allContainers), 0u);
        server->lock(ZEVShared);
        const ZEVSample* stored = filed(*server, keptAnchor)->getLastSample();
        server->release(ZEVShared);
        ASSERT_NE(stored, nullptr);

        delivered = {"c1"};
        code = failure;
        EXPECT_EQ(server->takeSampleFromEPM(&allContainers), failure);
        server->lock(ZEVShared);
        EXPECT_EQ(filed(*server, keptAnchor)->isPendingLogicallyDeleted(), 0);
        EXPECT_EQ(filed(*server, keptAnchor)->getLastSample(), stored);
        server->release(ZEVShared);

        code = 0;
        EXPECT_EQ(server->takeSampleFromEPM(&allContainers), 0u);
        server->lock(ZEVShared);
        EXPECT_NE(filed(*server, keptAnchor)->isPendingLogicallyDeleted(), 0);
        EXPECT_EQ(filed(*server, ZEVContainerAnchor("c1", 0))->isPendingLogicallyDeleted(), 0);
        server->release(ZEVShared);
    }
}

// The same for the monitor's collections of all the server's PMI data.
TEST_F(PMIMonitor, AFailedBackgroundCollectionMarksNothingGone) {
    Counter collections;
    std::mutex mutex;
    std::condition_variable changed;
    bool thirdHeld = true;
    serving = [&](Request& request) {
        collections.add();
        const int n = collections.value();
        request.insert(row(2, ContainerRow, "c1"));
        if (n == 1) request.insert(row(2, ContainerRow, "c2"));
        request.insert(row(1, AppServerRow));
        if (n == 2) return 61u;
        if (n == 3) {
            // Held until the test has seen what the failed second collection left.
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return !thirdHeld; });
        }
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"1\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    auto letThirdGo = [&] {
        std::lock_guard<std::mutex> hold(mutex);
        thirdHeld = false;
        changed.notify_all();
    };
    // A collection is submitted only once the one before it is filed.
    const bool third = collections.waitFor(3);
    const ZEVContainerAnchor c2("c2", 0);
    server->lock(ZEVShared);
    const ZEVResourceAnchor* kept = filed(*server, c2);
    const int goneAfterFailure = kept ? kept->isPendingLogicallyDeleted() : -1;
    server->release(ZEVShared);
    letThirdGo();
    ASSERT_TRUE(third);
    EXPECT_EQ(goneAfterFailure, 0);
    EXPECT_TRUE(waitUntil(*server, [&] { return filed(*server, c2)->isPendingLogicallyDeleted() != 0; }));
}

// A collection whose answer is the cell's "PMI is not enabled" (the client's message 115) is no
// failure: it tells that the server has no PMI data, so what it did not deliver is gone, as
// after a complete collection, on demand and in the background alike, whether the exception
// was recoverable (61) or fatal (31).
TEST_F(PMIMonitor, ACollectionAnsweredPmiNotEnabledMarksWhatItDidNotDeliverGone) {
    // What the cell answers, changed by the test while the monitor of server2 collects.
    struct Answer {
        std::vector<std::string> delivered;
        unsigned code = 0;
        bool notEnabled = false;
    };
    std::mutex mutex;
    Answer answer;
    auto answerWith = [&](Answer next) {
        std::lock_guard<std::mutex> hold(mutex);
        answer = std::move(next);
    };
    serving = [&](Request& request) {
        std::lock_guard<std::mutex> hold(mutex);
        if (request.getType() == Request::EPMAllPMIData) request.insert(row(1, AppServerRow));
        for (const std::string& name : answer.delivered) request.insert(row(2, ContainerRow, name.c_str()));
        if (answer.notEnabled) request.setPMINotEnabled();
        return answer.code;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n"
          "<MonitorAppServer Name=\"server2\" StatisticInterval=\"1\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    const ZEVContainerAnchor allContainers("", -1);
    for (unsigned failure : {61u, 31u}) {
        SCOPED_TRACE(failure);
        const std::string gone = "gone" + std::to_string(failure);
        answerWith({{"c1", gone}, 0, false});
        ASSERT_EQ(server->takeSampleFromEPM(&allContainers), 0u);
        answerWith({{}, failure, true});
        EXPECT_EQ(server->takeSampleFromEPM(&allContainers), failure);
        server->lock(ZEVShared);
        EXPECT_NE(filed(*server, ZEVContainerAnchor(gone.c_str(), 0))->isPendingLogicallyDeleted(), 0);
        EXPECT_NE(filed(*server, ZEVContainerAnchor("c1", 0))->isPendingLogicallyDeleted(), 0);
        server->release(ZEVShared);
    }

    // The monitor's collections of all the server's PMI data.
    answerWith({{"c1"}, 0, false});
    auto monitored = makeProbe("server2", Server::Running);
    const ZEVContainerAnchor c1("c1", 0);
    ASSERT_TRUE(waitUntil(*monitored, [&] { return filed(*monitored, c1) != nullptr; }));
    answerWith({{}, 61, true});
    EXPECT_TRUE(waitUntil(*monitored, [&] { return filed(*monitored, c1)->isPendingLogicallyDeleted() != 0; }));
}

TEST_F(PMIMonitor, WithoutAPMICollectorNothingIsAskedFor) {
    // Fake tasks only: the agent's PMI task is no PMI data collector.
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    const ZEVContainerAnchor c1("c1", 0);
    const ZEVAppServerAnchor own("server1");
    EXPECT_EQ(server->takeSampleFromEPM(&c1), 34u);
    EXPECT_EQ(server->takeSampleFromEPM(&own), 34u);
    EXPECT_EQ(server->ping(), 34u);
    const RWCString none[3];
    EXPECT_EQ(server->setInstrumentationLevel(7, 9, none), 34u);
    const ZEVResourceAnchor thread(static_cast<ZEVSample::_SampleType>(10), "t1");
    EXPECT_EQ(server->takeSampleFromEPM(&thread), 0u);
}

TEST_F(PMIMonitor, ThePingAnswersTheCompletionCode) {
    unsigned code = 0;
    std::vector<std::string> served;
    serving = [&](Request& request) {
        served.push_back(describe(request));
        return code;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Stopped);
    for (unsigned c : {0u, 61u, 31u}) {
        code = c;
        EXPECT_EQ(server->ping(), c);
    }
    EXPECT_EQ(served, std::vector<std::string>(3, "10000 server1 "));
}

TEST_F(PMIMonitor, SetInstrumentationLevelSubmitsTheFamilysRequestAndAnswersItsCompletion) {
    unsigned code = 0;
    std::vector<std::string> paths;
    serving = [&](Request& request) {
        auto* setil = dynamic_cast<ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest*>(&request);
        std::string path = setil ? std::to_string(setil->getLevel()) : "not a SETIL request";
        for (int i = 0; setil && i < setil->getNumStrings(); ++i) path += std::string(" ") + setil->getString(i);
        paths.push_back(describe(request) + "|" + path);
        return code;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    const RWCString words[] = {"c1", "b1", "m1"};
    for (unsigned c : {0u, 148u, 61u}) {
        code = c;
        EXPECT_EQ(server->setInstrumentationLevel(7, 8, words), c);
    }
    EXPECT_EQ(paths, std::vector<std::string>(3, "20000 server1 |7 pmi beanModule b1 beanModule.methods m1"));
}

TEST_F(PMIMonitor, ModuleLevelsAreKeptByExactModuleName) {
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
    auto server = makeProbe("server1", Server::Running);
    EXPECT_STREQ(server->getModuleInstrumentationLevel(ZEVSample::_SampleType(5)), "Unknown");
    server->setModuleInstrumentationLevel("beanModule", 7);
    server->setModuleInstrumentationLevel("BeanModule", 1);  // not a module: case counts
    struct Case {
        int type;
        const char* name;
    } cases[] = {{2, "High"}, {5, "High"}, {6, "High"}, {4, "Unknown"}, {8, "Unknown"}, {1, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_STREQ(server->getModuleInstrumentationLevel(ZEVSample::_SampleType(c.type)), c.name) << c.type;
    struct Level {
        long long level;
        const char* name;
    } levels[] = {{0, "None"},   {1, "Low"},       {3, "Medium"}, {7, "High"},     {15, "Maximum"}, {20, "Basic"},
                  {21, "Extended"}, {22, "All"},   {23, "Custom"}, {2, "Unknown"}, {-1, "Unknown"},
                  {0x100000003LL, "Medium"}};
    for (const Level& l : levels) {
        server->setModuleInstrumentationLevel("webAppModule", l.level);
        EXPECT_STREQ(server->getModuleInstrumentationLevel(ZEVSample::_SampleType(8)), l.name) << l.level;
        EXPECT_STREQ(server->getModuleInstrumentationLevel(ZEVSample::_SampleType(9)), l.name) << l.level;
    }
    server->clearModuleInstrumentationLevel();
    EXPECT_STREQ(server->getModuleInstrumentationLevel(ZEVSample::_SampleType(5)), "Unknown");
}

TEST_F(PMIMonitor, WithoutAJavaClientTheMonitorGoesOnAndTheServerGoesQuickly) {
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"1\"/>\n", &installWithoutClient);
    auto server = makeProbe("server1", Server::Running);
    // Every collection ends with 34 and brings nothing, and the monitor collects again; none of
    // them was complete, so what was filed stays.
    server->saveSample(row(2, ContainerRow, "c1"), ZEVResourceAnchor::NormalSample, 0);
    const ZEVContainerAnchor c1("c1", 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server->getPMIIntervalIdLocked() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(server->getPMIIntervalIdLocked(), 3u);
    server->lock(ZEVShared);
    EXPECT_EQ(filed(*server, c1)->isPendingLogicallyDeleted(), 0);
    server->release(ZEVShared);
    EXPECT_EQ(server->ping(), 34u);
    EXPECT_EQ(server->takeSampleFromEPM(&c1), 34u);
    server.reset();
}

TEST_F(PMIMonitor, AStoppingCollectorEndsTheDrainsOfQueuedCollections) {
    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false, released = false;
    serving = [&](Request& request) {
        if (std::string(request.getApplicationServerName()) != "server1") return 0u;
        std::unique_lock<std::mutex> hold(mutex);
        blocked = true;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
        return 0u;
    };
    start("<MonitorAppServer Name=\"server1\" StatisticInterval=\"3600\"/>\n"
          "<MonitorAppServer Name=\"server2\" StatisticInterval=\"3600\"/>\n");
    // server1's collection holds the collector; server2's waits in the queue behind it.
    auto first = makeProbe("server1", Server::Running);
    {
        std::unique_lock<std::mutex> hold(mutex);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return blocked; }));
    }
    auto second = makeProbe("server2", Server::Running);
    std::thread stopper([] { FakePMICollector::current()->shutdown(); });
    {
        std::lock_guard<std::mutex> hold(mutex);
        released = true;
        changed.notify_all();
    }
    stopper.join();
    // server2's request was completed with 34: its drain is over, so it goes at once.
    second.reset();
    first.reset();
}

}  // namespace
