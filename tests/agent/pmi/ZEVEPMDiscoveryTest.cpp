// Discovery, pings and request execution of one WebSphere family inside a whole agent: the
// agent's start-up makes the real PMI data collector of the simulated installation, whose
// client reports the simulated cell (server1, server2). Servers come into being through the
// application-server factory and the agent's registry. The JVM runs with -Xcheck:jni; ctest
// fails a case on any JNI warning.
//
// A process hosts one JVM: run the cases through ctest, one process each.
#include "FakeAgentTasks.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/core/ZEVAgent.h"
#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/DiscoverServersRequest.h"
#include "agent/pmi/EPMEJBCollectionRequest.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVPMICollector.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/websphere/ZEVWASConfigServices.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

typedef ZEVEPMDataCollector::EPMCollectionRequest Request;

struct Tree {
    int code;
    const char* tree;
    const char* instance;
};

const Tree& tree() {
    static const Tree trees[] = {{35, "was35", ""},
                                 {40, "was40", ""},
                                 {50, "was51", "instances/inst1"},
                                 {60, "was60", "profiles/AppSrv01"},
                                 {61, "was61", "profiles/AppSrv01"}};
    for (const Tree& t : trees)
        if (t.code == ZEV_PMI_FAMILY) return t;
    std::abort();
}

std::mutex loggedMutex;
std::vector<std::string> logged;

ZEVReturnCode record(const ZEVProductEventSample& event, void*) {
    std::lock_guard<std::mutex> hold(loggedMutex);
    logged.emplace_back(event.getMsgId().data());
    return ZEVReturnCode();
}

int countLogged(const std::string& id) {
    std::lock_guard<std::mutex> hold(loggedMutex);
    int n = 0;
    for (const std::string& l : logged) n += l == id;
    return n;
}

void registerRealTasks() {
    ZEVWASConfigServices::registerServices();
    ZEVPMICollector::registerTasks();
}

// Waits (bounded) until the condition holds.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class ZEVEPMDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAV6_Configure("*=0x80");
        setenv("ZEV_MSG_PATH", ZEV_PMI_MESSAGES_DIR, 1);
        ZEVLock::init();
        ZEVPMISamples::registerClasses();
        char pattern[] = "/tmp/zevpmidiscXXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directories(dir + "/home/logs");
        fs::create_symlink(std::string(ZEV_SIM_DIR) + "/home/classes", dir + "/home/classes");
        setenv("TELVORHOME", (dir + "/home").c_str(), 1);
        setenv("BinPath", dir.c_str(), 1);
        setenv("VUAXO_LOG_PATH", dir.c_str(), 1);
        journal = dir + "/journal";
        scenario = dir + "/scenario";
        state = dir + "/zevsim.state";
        std::lock_guard<std::mutex> hold(loggedMutex);
        logged.clear();
    }

    void TearDown() override {
        agent.reset();
        fs::remove_all(dir);
    }

    // The agent on a parameter file with these server elements.
    void startAgent(const std::string& servers) {
        FrameworkTest::Reset();
        FakeAgentTasks::install("6.1.0.0");
        registerRealTasks();
        std::string was = std::string(ZEV_SIM_DIR) + "/was/" + tree().tree;
        std::string instance = *tree().instance ? was + "/" + tree().instance : "";
        std::ofstream(dir + "/zev.xml")
            << "<ZEVAgentConfiguration WASAppServerRoot=\"" << was << "\" WASInstanceRoot=\"" << instance
            << "\" JVMExtraOptions=\"-Xcheck:jni -Dzev.standin.journal=" << journal
            << " -Dzev.standin.scenario=" << scenario << " -Dzev.standin.state=" << state
            << "\" DefaultStatisticInterval=\"3600\">\n"
            << servers << "</ZEVAgentConfiguration>\n";
        agent.reset(new ZEVAgent((dir + "/zev.xml").c_str()));
        ASSERT_EQ(1, agent->isInitializationOK());
        agent->getProductEventCollector()->setPushHook(&record, nullptr);
        collector = agent->getEPMDataCollector();
        ASSERT_NE(nullptr, collector);
    }

    void writeScenario(const std::string& text) {
        std::ofstream(scenario + ".new") << text;
        fs::rename(scenario + ".new", scenario);
    }

    unsigned submit(Request& request) {
        collector->startProcessing(request);
        while (RWCollectable* item = request.get()) delete item;
        return request.getReturnCode();
    }

    ZEVApplicationServer* server(const char* name) {
        return dynamic_cast<ZEVApplicationServer*>(agent->findAppServer(name));
    }

    int countCalls(const std::string& prefix) const {
        std::ifstream in(journal);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            std::size_t tab = line.find('\t', line.find('\t') + 1);
            n += line.compare(tab + 1, prefix.size(), prefix) == 0;
        }
        return n;
    }

    std::string dir, journal, scenario, state;
    std::unique_ptr<ZEVAgent> agent;
    ZEVEPMDataCollector* collector = nullptr;
};

TEST_F(ZEVEPMDiscoveryTest, TheCellsServersAreDefinedAndConfiguredOnesNotFoundReportedOnce) {
    startAgent("<MonitorAppServer Name=\"server2\" Exclude=\"Yes\"/>\n<MonitorAppServer Name=\"ghost\"/>\n");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    ASSERT_NE(nullptr, server("server1"));
    ASSERT_NE(nullptr, server("server2"));
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
    EXPECT_EQ(1, server("server1")->isSubnodeRegistered());
    EXPECT_EQ(0, server("server2")->isSubnodeRegistered());
    EXPECT_TRUE(eventually([&] { return countLogged("ZEV0033W") == 1; }));
    EXPECT_EQ(2, countLogged("ZEV0007I"));
    // A second discovery defines nothing new and reports the missing server no more.
    ZEVEPMDataCollector::DiscoverServersRequest again;
    EXPECT_EQ(0u, submit(again));
    EXPECT_EQ(2u, agent->appServerCount());
    EXPECT_EQ(1, countLogged("ZEV0033W"));
    EXPECT_EQ(2, countLogged("ZEV0007I"));
}

TEST_F(ZEVEPMDiscoveryTest, StatusRowsBecomeServersAsTheirKeywordsSay) {
    writeScenario(
        "on getWASInstances\n"
        "  row\n    processId=12\n    currentStatus=3\n    instanceName=alpha\n  end\n"
        "  row\n    InstanceName=nameless\n    currentStatus=3\n  end\n"
        "  row\n    instanceName=beta\n    currentStatus=9\n    stderrFileName=/w/e.log\n    type=1=2\n"
        "    startTime=1103039000000\n  end\n"
        "  row\n    instanceName=gamma\n  end\n"
        "end\n");
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 3; }));
    ZEVApplicationServer* alpha = server("alpha");
    ZEVApplicationServer* beta = server("beta");
    ZEVApplicationServer* gamma = server("gamma");
    ASSERT_TRUE(alpha && beta && gamma);
    EXPECT_EQ(ZEVApplicationServerBase::Running, alpha->getStatus());
    EXPECT_EQ(1, alpha->getServerType());
    EXPECT_EQ(9, static_cast<int>(beta->getStatus()));
    EXPECT_STREQ("", beta->getStatusText());
    EXPECT_EQ(1, beta->getServerType());
    EXPECT_EQ(1103039000000LL, beta->getStartTime());
    // Nothing said about the status: "Unknown".
    EXPECT_EQ(ZEVApplicationServerBase::Unknown, gamma->getStatus());
    EXPECT_EQ(-1, gamma->getStartTime());
    EXPECT_EQ(nullptr, agent->findAppServer(""));
}

TEST_F(ZEVEPMDiscoveryTest, AnEmptySetDefinesNothingButStillChecksTheConfiguredServers) {
    writeScenario("on getWASInstances\n  empty\nend\non pingWASInstances\n  empty\nend\n");
    startAgent("<MonitorAppServer Name=\"ghost\"/>\n");
    ASSERT_TRUE(eventually([&] { return countLogged("ZEV0033W") == 1; }));
    EXPECT_EQ(0u, agent->appServerCount());
}

TEST_F(ZEVEPMDiscoveryTest, AServerTurningRunningRefreshesItsNamesOnceAndStoppedShowsAtTheNextPing) {
    std::ofstream(state) << "server1 5 0 1103039000000\n";
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    ASSERT_EQ(ZEVApplicationServerBase::Stopped, server("server1")->getStatus());
    int refreshes = countCalls("getEpmNameSpaces(\"server1\")") + countCalls("getPmiNameSpaces(\"server1\")");
    EXPECT_EQ(0, refreshes);
    server("server1")->setPmiDisabled();

    std::ofstream(state) << "server1 3 4242 1103039000000\n";
    Request ping(Request::EPMPing, "server1");
    EXPECT_EQ(0u, submit(ping));
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
    EXPECT_EQ(1, server("server1")->isPmiEnabled());
    Request again(Request::EPMPing, "");
    EXPECT_EQ(0u, submit(again));
    EXPECT_EQ(1, countCalls("getEpmNameSpaces(\"server1\")") + countCalls("getPmiNameSpaces(\"server1\")"));
    // An empty name pings every server.
    EXPECT_EQ(1, countCalls("pingWASInstances(null)"));

    std::ofstream(state) << "server1 5 0 1103039000000\n";
    Request stopped(Request::EPMPing, "server1");
    EXPECT_EQ(0u, submit(stopped));
    EXPECT_EQ(ZEVApplicationServerBase::Stopped, server("server1")->getStatus());
}

TEST_F(ZEVEPMDiscoveryTest, ARowMeetingABusyAgentLockChangesNothing) {
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    std::ofstream(state) << "server1 5 0 1103039000000\n";
    // The collector thread needs the agent lock for the monitors' requests too, so the lock is
    // held only while the ping's answer is processed: the ping waits in the client until then.
    const std::string go = dir + "/go";
    writeScenario("on pingWASInstances server1\n  times 1\n  await " + go + "\nend\n");
    const std::string pingCall = "pingWASInstances(\"server1\")";
    const int pingsBefore = countCalls(pingCall);
    unsigned code = 99;
    std::thread pinger([&] {
        ZEVProtect("ZEVTEST", "pinger", [&] {
            Request ping(Request::EPMPing, "server1");
            code = submit(ping);
        });
    });
    bool pinging = eventually([&] { return countCalls(pingCall) > pingsBefore; });
    int locked = pinging ? agent->lock(ZEVExclusive) : -1;
    std::ofstream(go).close();
    pinger.join();
    if (locked == 0) agent->release(ZEVExclusive);
    ASSERT_TRUE(pinging);
    ASSERT_EQ(0, locked);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
    Request next(Request::EPMPing, "server1");
    EXPECT_EQ(0u, submit(next));
    EXPECT_EQ(ZEVApplicationServerBase::Stopped, server("server1")->getStatus());
}

struct FatalPingCase {
    int id;
    ZEVApplicationServerBase::_AppServerStatus serverStatus;
};

TEST_F(ZEVEPMDiscoveryTest, AFatalPingSetsTheAdministrativeStatusThatTheServersThenTake) {
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    for (const FatalPingCase& c : {FatalPingCase{101, ZEVApplicationServerBase::LostContact},
                                   FatalPingCase{100, ZEVApplicationServerBase::Stopped}}) {
        SCOPED_TRACE(c.id);
        // The client's references cannot be renewed until the scenario changes again, so the
        // statuses the recovery set stay to be seen.
        writeScenario("on pingWASInstances\n  times 1\n  throw " + std::to_string(c.id) +
                      " 0 cellmanager\nend\non getRemoteReferences\n  throw 101 0 cellmanager\nend\n");
        Request ping(Request::EPMPing, "server1");
        EXPECT_EQ(31u, submit(ping));
        EXPECT_TRUE(eventually([&] { return server("server1")->getStatus() == c.serverStatus; }));
        EXPECT_EQ(c.serverStatus, server("server2")->getStatus());
        // The recovery ends and the next ping brings the cell's own statuses back.
        writeScenario("");
        ASSERT_TRUE(eventually([&] {
            Request probe(Request::EPMPing, "");
            return submit(probe) == 0 && server("server1")->getStatus() == ZEVApplicationServerBase::Running;
        }));
    }
}

TEST_F(ZEVEPMDiscoveryTest, PmiNotEnabledStopsOnlyTheDependentKindsOfData) {
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    writeScenario("on getEJBSample server1\n  throw 115 1 server1\nend\n");
    ZEVEPMDataCollector::EPMEJBCollectionRequest first("server1", "", "");
    EXPECT_EQ(61u, submit(first));
    EXPECT_EQ(1, countLogged("ZEV0115W"));
    EXPECT_EQ(0, server("server1")->isPmiEnabled());
    EXPECT_EQ(1, server("server2")->isPmiEnabled());
    const long long dependent[] = {Request::EPMObjectPoolData, Request::EPMEJBData, Request::EPMEJBMethodData,
                                   Request::EPMServletData, Request::EPMCacheData, Request::EPMThreadPoolData,
                                   Request::EPMAppServerData | Request::EPMContainerData};
    for (long long type : dependent) {
        SCOPED_TRACE(type);
        Request request(type, "server1");
        EXPECT_EQ(150u, submit(request));
    }
    const long long independent[] = {Request::EPMAppServerData, Request::EPMContainerData, Request::EPMTransactionData,
                                     Request::EPMDBConnectionPoolData, Request::EPMAllPMIData};
    for (long long type : independent) {
        SCOPED_TRACE(type);
        Request request(type, "server1");
        EXPECT_EQ(0u, submit(request));
    }
    // The other server and an unknown one are served as before.
    Request other(Request::EPMObjectPoolData, "server2");
    EXPECT_EQ(0u, submit(other));
    Request unknown(Request::EPMAppServerData | Request::EPMContainerData, "nosuchserver");
    EXPECT_EQ(0u, submit(unknown));
    EXPECT_EQ(1, countLogged("ZEV0115W"));
}

TEST_F(ZEVEPMDiscoveryTest, AWaiterHoldingTheAgentLockSharedIsServedWhileAnotherWaitsToHoldItAlone) {
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    std::atomic<bool> exclusiveHeld{false};
    unsigned code = 99;
    std::thread table([&] {
        ZEVProtect("ZEVTEST", "table", [&] {
            agent->lock(ZEVShared);
            std::thread writer([&] {
                ZEVProtect("ZEVTEST", "writer", [&] {
                    agent->lock(ZEVExclusive);
                    exclusiveHeld = true;
                    agent->release(ZEVExclusive);
                });
            });
            // The writer is queued for the lock before the request needs it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Request request(Request::EPMAppServerData, "server1");
            code = submit(request);
            agent->release(ZEVShared);
            writer.join();
        });
    });
    table.join();
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(exclusiveHeld);
}

}  // namespace
