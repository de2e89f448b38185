// SETIL, the servers' current instrumentation levels, the restart of applications and the
// profiler set-up of one WebSphere family inside a whole agent (PmiAgentTest), driven
// through the real server objects into the simulated client. The configuration services are
// the real ones, with their profiler set-up recorded (RecordingConfigServices).
//
// A process hosts one JVM: run the cases through ctest, one process each.
#include "PmiAgentTest.h"
#include "RecordingConfigServices.h"
#include "SetILCases.h"

#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/RestartAppsRequest.h"
#include "agent/records/ZEVSample.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// True for family 50 and above; it decides which tests are compiled and whether a SETIL is
// expected to be followed by a read of the server's levels.
const bool FiveX = ZEV_PMI_FAMILY >= 50;
// The family whose PMI paths the SETIL cases name.
const int PathFamily = FiveX ? 50 : ZEV_PMI_FAMILY;
// Family 35 refreshes its names through getEpmNameSpaces and every other family through
// getPmiNameSpaces; the tests count these journal entries before and after a call to see whether a
// refresh happened.
const char* const NameRefresh = ZEV_PMI_FAMILY == 35 ? "getEpmNameSpaces(\"server1\")" : "getPmiNameSpaces(\"server1\")";
const char* const LevelRead = "getInstrumentationLevels(\"server1\")";
const char* const RemoteReferences = "getRemoteReferences()";

// Adds no escaping, so the text must not contain quotes for the result to match the journal.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The call as the simulated client's journal shows it.
std::string setInstruLevelCall(const std::vector<std::string>& path, int level) {
    // Joins the quoted elements with ", "; for example path {"a", "b"} and level 7 give
    // setInstruLevel("server1", ["a", "b"], 7), and an empty path gives [].
    std::string elements;
    for (const std::string& element : path) elements += (elements.empty() ? "" : ", ") + quoted(element);
    return "setInstruLevel(\"server1\", [" + elements + "], " + std::to_string(level) + ")";
}

class ZEVEPMConfigurationTest : public PmiAgentTest {
protected:
    // Installs the recording services before the agent starts, so every profiler set-up is written
    // to RecordingConfigServices::journal().
    void registerConfigServices() override { RecordingConfigServices::install(); }

    void start() {
        startAgent("");
        // The tests below address server1 and server2, so they must not run until the agent has
        // registered both servers.
        ASSERT_TRUE(eventually([&] { return agent->appServerCount() == 2; }));
    }

    // The server's SETIL with the command's name words.
    unsigned setIL(int level, int type, const std::vector<std::string>& words = {}) {
        // The command carries six name slots; words past the sixth are dropped, and unused slots
        // keep default-constructed RWCStrings.
        RWCString names[6];
        for (std::size_t i = 0; i < words.size() && i < 6; ++i) names[i] = words[i].c_str();
        return server("server1")->setInstrumentationLevel(level, type, names);
    }

    // Scans the whole journal and keeps the last call with the prefix, or an empty string if there
    // is none, so a comparison also fails when no call was made.
    std::string lastCall(const std::string& prefix) const {
        std::string last;
        for (const std::string& call : calls())
            if (call.compare(0, prefix.size(), prefix) == 0) last = call;
        return last;
    }

    // After a 31 the collector renews the client's references; then it serves again.
    void expectRecovery(int referencesBefore) {
        // Recovery is shown in two steps: the references count must grow past its value before the
        // failure, and then a ping must succeed with 0.
        EXPECT_TRUE(eventually([&] { return countCalls(RemoteReferences) > referencesBefore; }));
        EXPECT_TRUE(eventually([&] {
            Request ping(Request::EPMPing, "server1");
            return submit(ping) == 0;
        }));
    }
};

// Runs every SETIL case written for this build's path family and checks the call that reaches the
// client, then the name refresh and level read that follow it.
TEST_F(ZEVEPMConfigurationTest, EachSetILReachesTheClientAsItsFamilysPathThenTheServersNamesAndLevelsAreRead) {
    start();
    int cases = 0;
    for (const SetILCase& c : setILCases()) {
        // All 5.x families share the family-50 paths, so their cases are filtered by PathFamily
        // rather than by ZEV_PMI_FAMILY.
        if (c.family != PathFamily) continue;
        SCOPED_TRACE(c.name);
        ++cases;
        // The journal builds up across cases, so each case checks counts against these snapshots
        // and not against absolute values.
        const int refreshes = countCalls(NameRefresh);
        const int reads = countCalls(LevelRead);
        EXPECT_EQ(0u, setIL(c.level, c.type, c.words));
        EXPECT_EQ(setInstruLevelCall(c.path, c.level), lastCall("setInstruLevel("));
        EXPECT_EQ(refreshes + 1, countCalls(NameRefresh));
        // Only the 5.x client is asked for its levels.
        EXPECT_EQ(reads + (FiveX ? 1 : 0), countCalls(LevelRead));
    }
    // Fails if no case matched the family, which would otherwise make the loop check nothing.
    EXPECT_GT(cases, 0);
}

struct SetILAnswerCase {
    const char* name;
    // For example "110 1" is message 110 with status 1.
    const char* fault;  // the client's exception: message number and status (0 = fatal)
    unsigned rc;
};

TEST_F(ZEVEPMConfigurationTest, TheClientsSetILMessagesBecomeResultsWithoutANameRefresh) {
    start();
    // The first four statuses are non-zero, so each message number maps to its own result; "110 0"
    // has the same message as the first case but is fatal, and so ends in 31.
    const SetILAnswerCase cases[] = {
        {"invalid resource name", "110 1", 114},
        {"not on a base server", "127 1", 148},
        {"no cell manager", "101 1", 160},
        {"another error", "100 1", 61},
        {"fatal", "110 0", 31},
    };
    for (const SetILAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "times 1" makes the throw apply to a single call, and each case writes its own scenario
        // before calling.
        writeScenario(std::string("on setInstruLevel\n  times 1\n  throw ") + c.fault + " server1\nend\n");
        const int refreshes = countCalls(NameRefresh);
        const int reads = countCalls(LevelRead);
        const int references = countCalls(RemoteReferences);
        // A failed SETIL must not go on to refresh names or read levels, so both counts stay the
        // same.
        EXPECT_EQ(c.rc, setIL(7, 9));
        EXPECT_EQ(refreshes, countCalls(NameRefresh));
        EXPECT_EQ(reads, countCalls(LevelRead));
        // Only the fatal case makes the collector renew its references.
        if (c.rc == 31) expectRecovery(references);
    }
}

#if ZEV_PMI_FAMILY == 35
// Family 35 rejects level 15 with 63 and type 10 with 64 before reaching the client, so no
// setInstruLevel call is journaled.
TEST_F(ZEVEPMConfigurationTest, TheOldestFamilyRefusesTheMaximumLevelAndTheNewerTypesWithoutARequest) {
    start();
    EXPECT_EQ(63u, setIL(15, 9));
    EXPECT_EQ(64u, setIL(7, 10));
    EXPECT_EQ(0, countCalls("setInstruLevel("));
}
#endif

#if ZEV_PMI_FAMILY >= 50
TEST_F(ZEVEPMConfigurationTest, TheLevelsTextIsFiledInTheServersItNames) {
    start();
    // The pairs are filed under the most recent appserver= name: the webAppModule=1 before any
    // server is not expected to show up, foo=2 is not expected to change any level checked below,
    // and cacheModule=1 follows an unknown server.
    writeScenario(
        "on getInstrumentationLevels\n  text webAppModule=1;appserver=server1;webAppModule=3;beanModule=7;foo=2;"
        "appserver=unknown;cacheModule=1;appserver=server2;j2cModule=15\nend\n");
    EXPECT_EQ(0u, setIL(7, 9));
    ZEVApplicationServer* one = server("server1");
    ZEVApplicationServer* two = server("server2");
    // The asserts expect levels 3, 7 and 15 to read Medium, High and Maximum.
    EXPECT_STREQ("Medium", one->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(8)));
    EXPECT_STREQ("High", one->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(2)));
    // Reset for the server named, and the unknown server's pair went nowhere.
    EXPECT_STREQ("Unknown", one->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(67)));
    EXPECT_STREQ("Unknown", one->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(69)));
    EXPECT_STREQ("Maximum", two->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(69)));
    EXPECT_STREQ("Unknown", two->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(8)));
}

struct RestartCase {
    const char* name;
    std::string scenario;
    const char* masks;
    unsigned rc;
    // Counts of ZEV0097I entries logged by this case.
    int restarted;      // messages 97
    int noneRestarted;  // messages 131
};

TEST_F(ZEVEPMConfigurationTest, TheServersRestartAsksTheClientAndReportsEachApplication) {
    start();
    // The collector's EPM host name is passed as the node, and the journal must show it before the
    // masks.
    const std::string node = collector->getEPMHostName();
    const RestartCase cases[] = {
        {"one application matches", "", "Sh*", 0, 1, 0},
        {"three applications", "on restartApps\n  element Shop\n  element Admin\n  element My App\nend\n", "*", 0, 3,
         0},
        {"nothing matches", "", "Zz*", 161, 0, 1},
        {"null and non-string elements skipped",
         "on restartApps\n  element Shop\n  element null\n  element nonstring\n  element Admin\nend\n", "*", 0, 2, 0},
        {"a null list", "on restartApps\n  null\nend\n", "*", 0, 0, 0},
        {"a recoverable throw", "on restartApps\n  throw 100 1 server1\nend\n", "*", 61, 0, 0},
    };
    // An empty scenario leaves the client's default answer; with "Sh*" one application is
    // restarted, while "Zz*" matches none and gives 161 and a single ZEV0131W.
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(c.scenario);
        const int restarted = countLogged("ZEV0097I");
        const int none = countLogged("ZEV0131W");
        EXPECT_EQ(c.rc, server("server1")->restartApps(c.masks, "server1", node.c_str()));
        // The client takes the node before the masks.
        EXPECT_EQ("restartApps(\"server1\", " + quoted(node) + ", " + quoted(c.masks) + ")", lastCall("restartApps("));
        EXPECT_EQ(restarted + c.restarted, countLogged("ZEV0097I"));
        EXPECT_EQ(none + c.noneRestarted, countLogged("ZEV0131W"));
    }
    // Status 0 makes the throw fatal, so the restart ends with 31 and the references must be
    // renewed.
    writeScenario("on restartApps\n  times 1\n  throw 100 0 server1\nend\n");
    const int references = countCalls(RemoteReferences);
    EXPECT_EQ(31u, server("server1")->restartApps("*", "server1", node.c_str()));
    expectRecovery(references);
}

struct V5SetupCase {
    const char* name;
    RecordingConfigServices::Answer answer;
    unsigned code;
    unsigned rc;
};

// On 5.x the set-up goes through a request: the services always see env=set and port 0, and their
// code becomes the result.
TEST_F(ZEVEPMConfigurationTest, TheSetUpIsARequestWhoseServicesGetPortZeroAndAJavaFailureRecovers) {
    start();
    const std::string host = collector->getEPMHostName();
    const V5SetupCase cases[] = {
        {"the services' code", RecordingConfigServices::AnswerCode, 57, 57},
        {"a cleared Java exception", RecordingConfigServices::AnswerCode, 31, 31},
        {"a Java exception left pending", RecordingConfigServices::LeaveJavaExceptionPending, 0, 31},
        {"success", RecordingConfigServices::AnswerCode, 0, 0},
    };
    for (const V5SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingConfigServices::answer(c.answer, c.code);
        const int references = countCalls(RemoteReferences);
        EXPECT_EQ(c.rc, server("server1")->setupProfiler(1, 0, nullptr));
        EXPECT_EQ("setup env=set host=" + host + " server=server1 port=0 wla=1 gc=0 file=zeviuser.xml",
                  RecordingConfigServices::journal().back());
        if (c.rc == 31) expectRecovery(references);
    }
    // Four cases give four journal entries, so no set-up was retried after a failure.
    EXPECT_EQ(4u, RecordingConfigServices::journal().size());
}

TEST_F(ZEVEPMConfigurationTest, TheRealSetUpCallsTheClientAndItsFatalExceptionEndsTheRequestWith31) {
    start();
    // RealSetup forwards the set-up to the client, which then shows setupJVMConfig and
    // processConfigRequest calls.
    RecordingConfigServices::answer(RecordingConfigServices::RealSetup);
    EXPECT_EQ(0u, server("server1")->setupProfiler(1, 0, "my.xml"));
    EXPECT_EQ(1, countCalls("setupJVMConfig("));
    // wla=1 and gc=0 appear as true and false, in that order.
    EXPECT_EQ("processConfigRequest(\"server1\", true, false)", lastCall("processConfigRequest("));
    writeScenario("on processConfigRequest\n  times 1\n  throw 100 0 server1\nend\n");
    const int references = countCalls(RemoteReferences);
    // A fatal throw from processConfigRequest ends the set-up with 31 and triggers the renewal of
    // references.
    EXPECT_EQ(31u, server("server1")->setupProfiler(0, 1, nullptr));
    expectRecovery(references);
}
#else
// On the older families the set-up is journaled with env=null and the bootstrap port, which is 900
// for family 35 and 2809 for the others.
TEST_F(ZEVEPMConfigurationTest, TheSetUpRunsOnTheCallersThreadWithTheBootstrapPortAndTheCloneSetUpForA40Cluster) {
    start();
    const std::string host = collector->getEPMHostName();
    const std::string port = ZEV_PMI_FAMILY == 35 ? "900" : "2809";
    // A 3.5 server in a cluster still gets the plain set-up.
    if (ZEV_PMI_FAMILY == 35) server("server2")->setClusterName("ShopCluster");
    EXPECT_EQ(0u, server("server1")->setupProfiler(1, 0, nullptr));
    EXPECT_EQ(0u, server("server2")->setupProfiler(0, 1, "my.xml"));
    RecordingConfigServices::answer(RecordingConfigServices::AnswerCode, 57);
    // The answered 57 is passed back unchanged, and the set-up is still journaled.
    EXPECT_EQ(57u, server("server1")->setupProfiler(1, 1, nullptr));
    // Only family 40 is expected to record server2's set-up as a clone.
    const std::string clone = ZEV_PMI_FAMILY == 40 ? "clone" : "setup";
    EXPECT_EQ((std::vector<std::string>{
                  "setup env=null host=" + host + " server=server1 port=" + port + " wla=1 gc=0 file=zeviuser.xml",
                  clone + " env=null host=" + host + " server=server2 port=" + port + " wla=0 gc=1 file=my.xml",
                  "setup env=null host=" + host + " server=server1 port=" + port + " wla=1 gc=1 file=zeviuser.xml"}),
              RecordingConfigServices::journal());
}

TEST_F(ZEVEPMConfigurationTest, RestartAndSetUpRequestsDoNothingOnTheOlderFamilies) {
    start();
    // Both requests return 0 on these families and reach neither the client nor the configuration
    // services.
    ZEVEPMDataCollector::RestartAppsRequest restart("*", "server1", "node");
    EXPECT_EQ(0u, submit(restart));
    std::unique_ptr<ZEVEPMDataCollector::EPMConfigurationSetupRequest> setup(
        collector->makeConfigurationSetupRequest("server1", 1, 1, nullptr));
    EXPECT_EQ(0u, submit(*setup));
    EXPECT_EQ(0, countCalls("restartApps("));
    // The set-up request must not write to the journal, and the restart request must not read any
    // levels.
    EXPECT_TRUE(RecordingConfigServices::journal().empty());
    EXPECT_EQ(0, countCalls(LevelRead));
}
#endif

}  // namespace
