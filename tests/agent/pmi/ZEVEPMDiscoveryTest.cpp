// Discovery, pings and request execution of one WebSphere family inside a whole agent
// (PmiAgentTest): servers come into being through the application-server factory and the
// agent's registry.
//
// A process hosts one JVM: run the cases through ctest, one process each.
#include "PmiAgentTest.h"

#include "agent/pmi/DiscoverServersRequest.h"
#include "agent/pmi/EPMEJBCollectionRequest.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "tests/support/WallClockStep.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

class ZEVEPMDiscoveryTest : public PmiAgentTest {};

// The agent's steady clock, moved by the test in whole seconds: the collector's rounds come due
// only as the test says, however long the machine takes.
class DrivenSteadyClock {
public:
    DrivenSteadyClock() {
        now = 1000000;
        ZEVSteadyClock::setSource(&read);
    }
    ~DrivenSteadyClock() { ZEVSteadyClock::setSource(nullptr); }
    void advance(unsigned long seconds) { now += seconds; }

private:
    static unsigned long read() { return now.load(); }
    static std::atomic<unsigned long> now;
};
std::atomic<unsigned long> DrivenSteadyClock::now{0};

// The collector's failing rounds, on a clock the test moves: each step is served by the
// collector thread once it comes back to its requests.
class ZEVEPMFailingRoundsTest : public PmiAgentTest {
protected:
    // A request of server1's own data, from a thread of its own: true once the collector thread
    // has come round to serve it. A thread that never does (it keeps making failing calls) is
    // ended with the agent, whose collector completes what is still queued.
    bool roundTrip() {
        std::atomic<bool> done{false};
        std::thread asker([&] {
            ZEVProtect("ZEVTEST", "asker", [&] {
                Request own(Request::EPMAppServerData, "server1");
                submit(own);
            });
            done = true;
        });
        const bool served = eventually([&] { return done.load(); });
        if (!served) agent.reset();
        asker.join();
        return served;
    }
    // Moves the clock a second at a time, serving a request after each, until the condition
    // holds or `seconds` have passed; false when the collector stopped coming back.
    bool stepUntil(DrivenSteadyClock& clock, int seconds, const std::function<bool()>& condition) {
        for (int second = 0; second < seconds && !condition(); ++second) {
            clock.advance(1);
            if (!roundTrip()) return false;
        }
        return true;
    }
};

// A failure that comes again within one ping interval, after the collector's own recovery
// took the administrative server for stopped: the cell never said so, and the running servers
// stay running. A fatal exception of a request, and a ping that fails recoverably, round
// after round.
TEST_F(ZEVEPMFailingRoundsTest, AFailureThatComesAgainStopsNoRunningServer) {
    DrivenSteadyClock clock;
    startAgent("", "TimeBetweenPings=\"5\"");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    ASSERT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
    ASSERT_TRUE(roundTrip());

    writeScenario("on getContainerSample server1\n  throw 101 0 cell\nend\n");
    const int renewals = countCalls("getRemoteReferences(");
    for (int again = 0; again < 3; ++again) {
        Request containers(Request::EPMContainerData, "server1");
        EXPECT_EQ(31u, submit(containers));
    }
    // Served behind the last recovery.
    ASSERT_TRUE(roundTrip());
    EXPECT_EQ(renewals + 3, countCalls("getRemoteReferences("));
    EXPECT_EQ(0, countLogged("ZEV0018I"));

    writeScenario("on pingWASInstances\n  throw 120 1 cell\nend\n");
    const int pings = countCalls("pingWASInstances(null)");
    ASSERT_TRUE(stepUntil(clock, 120, [&] { return countCalls("pingWASInstances(null)") >= pings + 3; }));
    // Served behind the recovery of the last failed ping.
    ASSERT_TRUE(roundTrip());
    EXPECT_EQ(pings + 3, countCalls("pingWASInstances(null)"));
    EXPECT_EQ(0, countLogged("ZEV0018I"));
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server2")->getStatus());
}

// A name-cache refresh or a discovery that fails every time, started by one failure elsewhere
// (a request's fatal exception): the collector thread does not spin. In 30 s of the failure it
// makes the call five times and serves its requests between, calls the client far fewer than
// a thousand times in all, files no running server stopped, and once the call works again it
// is made again.
struct FailingCall {
    const char* name;
    std::string method;
    const char* attributes;
    std::string call;  // as the journal shows the periodic call
};
const FailingCall FailingCalls[] = {
    {"NameCacheRefresh", ZEV_PMI_FAMILY == 35 ? "getEpmNameSpaces" : "getPmiNameSpaces", "TimeRefreshNameCache=\"10\"",
     std::string(ZEV_PMI_FAMILY == 35 ? "getEpmNameSpaces" : "getPmiNameSpaces") + "(null)"},
    {"Discovery", "getWASInstances", "DiscoverInterval=\"1\"", "getWASInstances()"},
};

class ZEVEPMFailingCallTest : public ZEVEPMFailingRoundsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZEVEPMFailingCallTest, CostsAFewCallsAndStopsNoServer) {
    const FailingCall& c = FailingCalls[GetParam()];
    DrivenSteadyClock clock;
    startAgent("", c.attributes);
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    ASSERT_TRUE(roundTrip());

    writeScenario("on getContainerSample server1\n  times 1\n  throw 101 0 cell\nend\n"
                  "on " + c.method + "\n  throw 120 1 cell\nend\n");
    const std::size_t before = calls().size();
    const int failingBefore = countCalls(c.call);
    Request containers(Request::EPMContainerData, "server1");
    EXPECT_EQ(31u, submit(containers));
    ASSERT_TRUE(stepUntil(clock, 30, [] { return false; }))
        << "the collector thread did not come back to its requests; the failing call was made "
        << countCalls(c.call) - failingBefore << " times";
    // Made at once after the request's failure, then 1, 3, 7 and 15 s later; the next is due
    // 31 s later.
    EXPECT_TRUE(eventually([&] { return countCalls(c.call) >= failingBefore + 5; }));
    ASSERT_TRUE(roundTrip());
    EXPECT_EQ(failingBefore + 5, countCalls(c.call));
    EXPECT_LT(calls().size() - before, 1000u);
    EXPECT_LE(countLogged("ZEV0018I"), 1);
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());

    writeScenario("");
    ASSERT_TRUE(stepUntil(clock, 60, [&] { return countCalls(c.call) > failingBefore + 5; }));
    EXPECT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
}

INSTANTIATE_TEST_SUITE_P(EveryTime, ZEVEPMFailingCallTest, ::testing::Range(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return FailingCalls[info.param].name; });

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

// The status rounds keep time on the steady clock: pinged every second, a server that the
// cell's own script stops while the agent's time of day is four minutes behind is filed
// stopped within a few rounds.
TEST_F(ZEVEPMDiscoveryTest, AServerTheCellStopsIsFiledStoppedAlsoWhenTheTimeOfDayStepsBack) {
    WallClockStep clock;
    startAgent("", "TimeBetweenPings=\"1\"");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    ASSERT_EQ(ZEVApplicationServerBase::Running, server("server1")->getStatus());
    ASSERT_TRUE(eventually([&] { return countCalls("pingWASInstances(null)") >= 1; }));
    clock.to(-240);
    std::ofstream(state + ".new") << "server1 5 0 1103039000000\n";
    std::filesystem::rename(state + ".new", state);
    EXPECT_TRUE(
        eventually([&] { return server("server1")->getStatus() == ZEVApplicationServerBase::Stopped; }));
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
        // The recovery marks the servers one after the other: both are waited for.
        EXPECT_TRUE(eventually([&] {
            return server("server1")->getStatus() == c.serverStatus && server("server2")->getStatus() == c.serverStatus;
        }));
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

// A collection the cell answers "PMI is not enabled" (115) ends as a Java exception does, and
// yet tells what the server has (nothing), the first time and while the answer is no news; a
// collection another exception ended tells nothing, one that completed tells all.
TEST_F(ZEVEPMDiscoveryTest, APmiNotEnabledAnswerTellsThatTheServerHasNoPmiData) {
    startAgent("");
    ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    const struct {
        const char* name;
        const char* scenario;
        unsigned code;
        bool told;
        int messages115;
    } cases[] = {
        {"another client exception", "on takeSamples server1\n  throw 120 1 server1\nend\n", 61, false, 0},
        {"PMI not enabled", "on takeSamples server1\n  throw 115 1 server1\nend\n", 61, true, 1},
        {"PMI not enabled, known", "on takeSamples server1\n  throw 115 1 server1\nend\n", 61, true, 1},
        {"complete", "", 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(c.scenario);
        Request request(Request::EPMAllPMIData, "server1");
        EXPECT_EQ(c.code, submit(request));
        EXPECT_EQ(c.told, request.toldWhatIsThere());
        EXPECT_EQ(c.messages115, countLogged("ZEV0115W"));
    }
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
