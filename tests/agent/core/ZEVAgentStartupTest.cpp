// The agent's start-up and shut-down, built whole in this process with fake background
// tasks: what it tells the framework and in which order, which PMI data collector it
// picks, the parameter-file and restrictions paths, the traces it switches on, the loader
// and the order in which it takes itself down.
#include "FakeAgentTasks.h"
#include "AnchorTestSample.h"

#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/events/ZEVLogFileMonitoring.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "platform/framework/AXO.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Joins the call's name and its arguments with single spaces. For example, AXO_SetCurrency with
// arguments "2" and "100" becomes "AXO_SetCurrency 2 100", and a call with no arguments is its
// name alone ("AXO_GetHostname").
std::string callText(const FrameworkState::Call& call) {
    std::string text = call.name;
    for (const std::string& arg : call.args) text += " " + arg;
    return text;
}

// Gives the framework fake's calls since its last Reset, in the order they were made, each as one
// string, so tests can compare them with plain string literals.
std::vector<std::string> callTexts() {
    std::vector<std::string> texts;
    for (const auto& call : FrameworkTest::Calls()) texts.push_back(callText(call));
    return texts;
}

// The number of framework calls made when each task started.
std::vector<std::pair<std::string, std::size_t>> taskEvents;
// The observer FakeAgentTasks calls for each task event. It pairs the event with the count of
// framework calls made so far, so a test can tell where among those calls each task started.
void observeTasks(const std::string& entry) {
    taskEvents.emplace_back(entry, FrameworkTest::Calls().size());
}

// Each test gets a fresh temporary folder, a reset framework fake and fake tasks reporting version
// 6.1.0.0. The environment variables that would move the parameter file or switch traces on are
// cleared, so an agent built here reads only what the test wrote.
class AgentStartup : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/zev-agent-XXXXXX";
        dir = mkdtemp(pattern);
        FrameworkTest::Reset();
        FakeAgentTasks::install("6.1.0.0");
        taskEvents.clear();
        FakeAgentTasks::setObserver(&observeTasks);
        // Cleared here so a value inherited from the shell or left by another test cannot redirect
        // the parameter file or change the trace settings the tests expect.
        unsetenv("ZEV_PARM_FILE");
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        unsetenv("ZEV_INTERNAL_TRACE");
    }
    // Unhooks this file's observer and node-name source, so later tests never call into them, and
    // forgets the loader's registrations before the folder is removed.
    void TearDown() override {
        FakeAgentTasks::setObserver(nullptr);
        ZEVAgent::setNodeNameSource(nullptr);
        ZEVTableLoader::reset();
        std::string command = "rm -rf " + dir;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The stream is a temporary destroyed at the end of the statement, so the file is flushed and
    // closed before its path is returned. Binary mode writes the content byte for byte.
    std::string write(const std::string& name, const std::string& content) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // A parameter file whose root carries the given attributes.
    std::string parmFile(const std::string& attributes) {
        // Always writes zev.xml, replacing any earlier one. For example, attributes AgentId="a"
        // give the root element <ZEVAgentConfiguration AgentId="a"/>.
        return write("zev.xml", "<?xml version=\"1.0\"?>\n<ZEVAgentConfiguration " + attributes +
                                    "/>\n");
    }
    // Carries an instance root because on version 6 a file without one fails the start (see
    // Version6WithoutInstanceRootFailsAfterTheIdentity).
    std::string goodParms() { return parmFile("WASInstanceRoot=\"/opt/was/profiles/p1\""); }

    // Owned by a unique_ptr so the agent's destructor, and with it the whole shut-down, runs at
    // the end of the scope or at reset().
    std::unique_ptr<ZEVAgent> build(const std::string& path) {
        return std::unique_ptr<ZEVAgent>(new ZEVAgent(path.c_str()));
    }

    std::string dir;
};

TEST_F(AgentStartup, TellsTheFrameworkWhoItIsThenStartsItsTasksThenTakesCommands) {
    auto agent = build(goodParms());
    ASSERT_EQ(agent->isInitializationOK(), 1);
    std::vector<std::string> calls = callTexts();
    // Exactly eight calls, in this order: the identity first, then the loader, currency and
    // product, then the command callback, and a second currency call last.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0], std::string("AXO_SetAffinity ") + ZEVAgent::ProductAffinity);
    EXPECT_EQ(std::string(ZEVAgent::ProductAffinity).size(), 43u);
    EXPECT_EQ(calls[1], "AXO_GetHostname");
    EXPECT_EQ(calls[2], std::string("AXO_SetHostname ") + agent->getNodeName());
    EXPECT_EQ(calls[3], "AXO_RegisterAgentLoader loader");
    EXPECT_EQ(calls[4], "AXO_SetCurrency 2 100");
    EXPECT_EQ(calls[5], "AXO_SetProduct ZV 01.30.00");
    EXPECT_EQ(calls[6], "AXO_RegisterCommandCallback ZV");
    EXPECT_EQ(calls[7], "AXO_SetCurrency 2 10");
    // Every task is made and running before the command callback exists.
    std::vector<std::string> starts;
    // rfind with position 0 is a prefix test. Events that do not begin with "start " are skipped.
    for (const auto& event : taskEvents) {
        if (event.first.rfind("start ", 0) != 0) continue;
        starts.push_back(event.first);
        // A count of 6 means the start came after the sixth call, AXO_SetProduct, and before
        // AXO_RegisterCommandCallback. So commands cannot arrive before the tasks run.
        EXPECT_EQ(event.second, 6u) << event.first;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"start PMI data collector 6.1",
                                                "start log-file collector",
                                                "start collector listener", "start housekeeper"}));
    EXPECT_EQ(std::string(agent->getProductCode()), "ZV");
    EXPECT_EQ(std::string(agent->getVersion()), "01.30.00");
    EXPECT_EQ(ZEVAgent::getBuildLevel(), 1304232);
    EXPECT_EQ(ZEVAgent::getAgent(), agent.get());
    EXPECT_NE(agent->getConfigParms(), nullptr);
    // Even for a server name the parameter file never mentions, the agent answers with parameters
    // and does not exclude the server.
    EXPECT_NE(agent->getConfigParms("anyserver"), nullptr);
    EXPECT_EQ(agent->isExcludedFromMonitoring("anyserver"), 0);
}

TEST_F(AgentStartup, PicksTheCollectorOfTheInstalledVersion) {
    struct Case {
        const char* version;
        const char* started;  // null: start-up fails
    } cases[] = {
        {"6.1.0.0", "PMI data collector 6.1"}, {"6.1", "PMI data collector 6.1"},
        {"6.0.2.17", "PMI data collector 6.0"}, {"6", "PMI data collector 6.0"},
        {"5.1.1", "PMI data collector 5.0"},  {"7.0", "PMI data collector 5.0"},
        {"", "PMI data collector 5.0"},       {"3.5.7", "PMI data collector 3.5"},
        {"4.0.1", "PMI data collector 4.0"},
    };
    // The file does not depend on the version, so every case reuses it.
    std::string path = goodParms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FakeAgentTasks::setVersion(c.version);
        // The previous case's agent was destroyed at the end of its iteration, so after this
        // clear, journal[0] is this agent's first start.
        FakeAgentTasks::clearJournal();
        auto agent = build(path);
        EXPECT_EQ(agent->isInitializationOK(), 1);
        std::vector<std::string> journal = FakeAgentTasks::journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal[0], std::string("start ") + c.started);
    }
}

// The creator table may make any task for a PMI kind (here a fake); the one checked accessor
// answers it only when it is a PMI data collector, for the agent and the servers alike.
TEST_F(AgentStartup, ATaskThatIsNoPMIDataCollectorIsNotHandedOutAsOne) {
    // The fake that FakeAgentTasks puts in the 6.1 slot starts like a collector but is not a PMI
    // data collector. Every checked accessor answers null, while the agent itself still serves as
    // the current collector source.
    auto agent = build(goodParms());
    ASSERT_EQ(agent->isInitializationOK(), 1);
    ASSERT_FALSE(FakeAgentTasks::journal().empty());
    EXPECT_EQ(FakeAgentTasks::journal()[0], "start PMI data collector 6.1");
    EXPECT_EQ(agent->getEPMDataCollector(), nullptr);
    EXPECT_EQ(ZEVEPMCollectorSource::currentCollector(), nullptr);
    EXPECT_EQ(ZEVApplicationServerBase::getEPMDataCollector(), nullptr);
    EXPECT_EQ(ZEVEPMCollectorSource::current(), static_cast<ZEVEPMCollectorSource*>(agent.get()));
    // Log-file monitoring reads the installed version through the same accessor: no version.
    ZEVLogFileMonitoring::registerMonitoring();
    EXPECT_TRUE(ZEVLogFileAgentLink::getWASVersion().isNull());
    // Both sources are cleared so the link keeps none once this agent is gone.
    ZEVLogFileAgentLink::setVersionSource(nullptr);
    ZEVLogFileAgentLink::setDateFormatSource(nullptr);
}

TEST_F(AgentStartup, Version6WithoutInstanceRootFailsAfterTheIdentity) {
    for (const char* version : {"6.1.0.0", "6.0.2.17"}) {
        SCOPED_TRACE(version);
        // Reset per case so each case's call list starts empty.
        FrameworkTest::Reset();
        FakeAgentTasks::setVersion(version);
        FakeAgentTasks::clearJournal();
        TAV6_Capture capture;
        auto agent = build(parmFile("AgentId=\"a\""));
        EXPECT_EQ(agent->isInitializationOK(), 0);
        // The failure is reported once, and the message names the missing attribute.
        EXPECT_EQ(capture.count("ZEV0141E"), 1u);
        EXPECT_EQ(capture.count("WASInstanceRoot"), 1u);
        std::vector<std::string> calls = callTexts();
        // Six calls ending in AXO_SetProduct: the framework has been told the identity, but no
        // command callback is registered and no task is started.
        ASSERT_EQ(calls.size(), 6u);
        EXPECT_EQ(calls[5], "AXO_SetProduct ZV 01.30.00");
        EXPECT_TRUE(FakeAgentTasks::journal().empty());
        EXPECT_EQ(agent->getEPMDataCollector(), nullptr);
    }
}

TEST_F(AgentStartup, NoCollectorVariantBuiltIsAFailedStart) {
    FakeAgentTasks::remove(ZEVAgentTasks::EPM61DataCollector);
    auto agent = build(goodParms());
    EXPECT_EQ(agent->isInitializationOK(), 0);
    EXPECT_TRUE(FakeAgentTasks::journal().empty());
    for (const auto& call : FrameworkTest::Calls())
        EXPECT_NE(call.name, "AXO_RegisterCommandCallback");
}

// A task the system refuses its thread is named (message 3 with the error number, and 26 for
// the PMI data collector) and the start fails: an agent that said it started would serve
// without that task for its life. Without its PMI data collector nothing else is started.
TEST_F(AgentStartup, ATaskRefusedItsThreadIsNamedAndFailsTheStart) {
    using Kind = ZEVAgentTasks::Kind;
    // Per case: the kinds denied a thread, the task names each ZEV0003E message must carry, how
    // many ZEV0026E messages appear, and which starts still happen. In the first case only the PMI
    // collector starts; in the last case nothing starts.
    struct Case {
        const char* name;
        std::vector<Kind> refused;
        std::vector<std::string> named;
        std::size_t pmiMessages;
        std::vector<std::string> started;
    } cases[] = {
        {"the log-file collector, the listener and the housekeeper",
         {ZEVAgentTasks::LogFileCollector, ZEVAgentTasks::ProfilerSocketMonitor, ZEVAgentTasks::HouseKeeper},
         {"the log-file collector", "the collector listener", "the housekeeper"},
         0,
         {"start PMI data collector 6.1"}},
        {"the listener alone",
         {ZEVAgentTasks::ProfilerSocketMonitor},
         {"the collector listener"},
         0,
         {"start PMI data collector 6.1", "start log-file collector", "start housekeeper"}},
        {"the PMI data collector", {ZEVAgentTasks::EPM61DataCollector}, {"the PMI data collector 6.1"}, 1, {}},
    };
    const std::string path = goodParms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset and reinstall per case, so the refusals and calls of one case do not carry into
        // the next.
        FrameworkTest::Reset();
        FakeAgentTasks::install("6.1.0.0");
        for (Kind kind : c.refused) FakeAgentTasks::refuseThread(kind);
        TAV6_Capture capture;
        auto agent = build(path);
        EXPECT_EQ(agent->isInitializationOK(), 0);
        EXPECT_EQ(capture.count("ZEV0003E"), c.named.size());
        for (const std::string& named : c.named)
            EXPECT_EQ(capture.count("in " + named + "; error code 11"), 1u) << named;
        // ZEV0026E appears only when the PMI data collector itself is refused.
        EXPECT_EQ(capture.count("ZEV0026E"), c.pmiMessages);
        std::vector<std::string> started;
        for (const std::string& entry : FakeAgentTasks::journal())
            if (entry.rfind("start ", 0) == 0) started.push_back(entry);
        EXPECT_EQ(started, c.started);
        for (const auto& call : FrameworkTest::Calls()) EXPECT_NE(call.name, "AXO_RegisterCommandCallback");
        // The tasks that did start are stopped with the agent.
        agent.reset();
        const std::vector<std::string> journal = FakeAgentTasks::journal();
        for (const std::string& entry : c.started)
            EXPECT_NE(std::find(journal.begin(), journal.end(), "shutdown " + entry.substr(6)), journal.end())
                << entry;
    }
}

// A port of "0" and a missing attribute both reach the listener as 65535. Any other value, such as
// 63335, passes through unchanged.
TEST_F(AgentStartup, CollectorPortZeroReachesTheListenerAs65535) {
    struct Case {
        const char* attribute;
        const char* port;
    } cases[] = {{"CollectorSessionPort=\"0\"", "port 65535"},
                 {"CollectorSessionPort=\"63335\"", "port 63335"},
                 {"", "port 65535"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        FakeAgentTasks::clearJournal();
        // An empty attribute leaves a file carrying only the instance root.
        auto agent = build(parmFile(std::string("WASInstanceRoot=\"/p\" ") + c.attribute));
        std::vector<std::string> journal = FakeAgentTasks::journal();
        // The fake listener journals its port as an entry of exactly this text.
        EXPECT_NE(std::find(journal.begin(), journal.end(), c.port), journal.end());
    }
}

// From the cases, the component trace is off only for the exact value "NO"; "no", "No", "YES" and
// unset leave it on. The internal trace level and size follow the fixed pairs listed for
// "private", "YES" and "restricted", while "2" and unset give 0 and 0.
TEST_F(AgentStartup, TraceSwitchesReadTheirVariables) {
    struct Case {
        const char* componentTrace;  // null: unset
        const char* internalTrace;
        int componentActive;
        int internalLevel;
        int internalSize;
    } cases[] = {
        {nullptr, nullptr, 1, 0, 0},   {"NO", "private", 0, 0x0E00, 200},
        {"no", "2", 1, 0, 0},          {"No", "YES", 1, 0x1E00, 200},
        {"YES", "restricted", 1, 0x0600, 200},
    };
    std::string path = goodParms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.componentTrace ? c.componentTrace : "(unset)");
        // The third argument 1 overwrites any value left by the previous case.
        if (c.componentTrace) setenv("ZEV_AGENT_COMPONENT_TRACE", c.componentTrace, 1);
        else unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        if (c.internalTrace) setenv("ZEV_INTERNAL_TRACE", c.internalTrace, 1);
        else unsetenv("ZEV_INTERNAL_TRACE");
        auto agent = build(path);
        EXPECT_EQ(agent->isComponentTraceActive(), c.componentActive);
        EXPECT_EQ(agent->getInternalTraceLevel(), c.internalLevel);
        EXPECT_EQ(agent->internalTraceSize(), c.internalSize);
        // The entry limit and the title are checked only when the component trace is on.
        if (c.componentActive) {
            EXPECT_EQ(agent->getComponentTrace()->getMaxEntries(), 50);
            EXPECT_EQ(std::string(agent->getComponentTrace()->getTraceTitle().data()),
                      "WAS Agent Framework Internal Trace Table Contents");
        }
    }
    // Cleared so later tests in this process do not inherit the last case's values.
    unsetenv("ZEV_AGENT_COMPONENT_TRACE");
    unsetenv("ZEV_INTERNAL_TRACE");
}

TEST_F(AgentStartup, ParameterFileAndRestrictionsPaths) {
    {
        // No argument and no ZEV_PARM_FILE: "zev.xml" in the working directory.
        FakeAgentTasks::setVersion("5.1");
        // Version 5.1 is set above because the missing file leaves no instance root, which fails a
        // version-6 start. The working directory is saved so it can be restored afterward.
        std::string cwd(4096, '\0');
        ASSERT_NE(getcwd(&cwd[0], cwd.size()), nullptr);
        // Moving into the empty temporary folder makes the relative "zev.xml" resolve to a file
        // that does not exist.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        TAV6_Capture capture;
        auto agent = std::unique_ptr<ZEVAgent>(new ZEVAgent(nullptr));
        EXPECT_EQ(std::string(agent->getAgentParmFilePath()), "zev.xml");
        // Missing: the agent starts on the defaults; its restrictions file sits beside it.
        EXPECT_EQ(agent->isInitializationOK(), 1);
        // The missing file is reported once as a warning, and the restrictions file beside it is
        // mentioned once.
        EXPECT_EQ(capture.count("ZEV0082W"), 1u);
        EXPECT_EQ(capture.count("ZEVProfilerRestrictions.ini"), 1u);
        // The agent is shut down while the working directory is still the temporary folder.
        agent.reset();
        ASSERT_EQ(chdir(cwd.c_str()), 0);
    }
    {
        setenv("ZEV_PARM_FILE", "/opt/x/zev.xml", 1);
        TAV6_Capture capture;
        auto agent = std::unique_ptr<ZEVAgent>(new ZEVAgent(nullptr));
        // Unset right after construction: the path the agent reports shows it was read when the
        // agent was built.
        unsetenv("ZEV_PARM_FILE");
        EXPECT_EQ(std::string(agent->getAgentParmFilePath()), "/opt/x/zev.xml");
        // The restrictions file takes the parameter file's directory: /opt/x/zev.xml gives
        // /opt/x/ZEVProfilerRestrictions.ini.
        EXPECT_EQ(capture.count("/opt/x/ZEVProfilerRestrictions.ini"), 1u);
        EXPECT_EQ(agent->isInitializationOK(), 1);
    }
}

// An element left unclosed fails the parse with ZEV0027E. No framework call is made and no task
// starts.
TEST_F(AgentStartup, AnUnparsableFileStopsBeforeTheFramework) {
    TAV6_Capture capture;
    auto agent = build(write("zev.xml", "<ZEVAgentConfiguration AgentId=\"x\"><unclosed>"));
    EXPECT_EQ(agent->isInitializationOK(), 0);
    EXPECT_EQ(capture.count("ZEV0027E"), 1u);
    EXPECT_TRUE(FrameworkTest::Calls().empty());
    EXPECT_TRUE(FakeAgentTasks::journal().empty());
}

// Table inits that record their position.
std::vector<int> initOrder;
// Logs N, its place in the expected order. Only N == 7 reports failure, and the expected order
// shows the loader still runs the later inits after it.
template <int N>
unsigned long recordInit() {
    initOrder.push_back(N);
    return N == 7 ? 1 : 0;  // a failing init changes nothing
}

std::vector<std::string> pushedEvents;
bool failPushes = false;
// While failPushes is set, the hook refuses every event, so posted events stay pending. Otherwise
// it records each event's message id.
ZEVReturnCode recordPush(const ZEVProductEventSample& event, void*) {
    if (failPushes)
        return ZEVReturnCode(ZEVReturnCode::DOVFrameworkErrorHandlingEvent);
    // The message id is the leading token of the posted text: "ZEV0001I first" gives "ZEV0001I".
    pushedEvents.push_back(event.getMsgId().data());
    return ZEVReturnCode();
}

TEST_F(AgentStartup, LoaderCallsRegisteredInitsInTableOrderThenReleasesEvents) {
    auto agent = build(goodParms());
    // Registered in scrambled order, one name in another case.
    EXPECT_EQ(ZEVTableLoader::registerTableInit("ZEVWLMCL", &recordInit<51>), 1);
    EXPECT_EQ(ZEVTableLoader::registerTableInit("zevprev", &recordInit<16>), 1);
    EXPECT_EQ(ZEVTableLoader::registerTableInit("ZEVAPPSRV", &recordInit<1>), 1);
    EXPECT_EQ(ZEVTableLoader::registerTableInit("ZEVSERVLT", &recordInit<7>), 1);
    EXPECT_EQ(ZEVTableLoader::registerTableInit("ZEVHEAP", &recordInit<13>), 1);
    EXPECT_EQ(ZEVTableLoader::registerTableInit("ZEVNOSUCH", &recordInit<99>), 0);
    EXPECT_EQ(ZEVTableLoader::tablePosition("ZEVGC"), 13);
    // Events whose push failed wait.
    ZEVProductEventCollector* events = agent->getProductEventCollector();
    failPushes = true;
    events->setPushHook(&recordPush, nullptr);
    // Start-up may already have left events waiting, so the counts are measured from here.
    int waitingBefore = events->pendingEntries();
    events->postProductEvent("f.cpp", "f", 1, nullptr, 0, "ZEV0001I first");
    events->postProductEvent("f.cpp", "f", 2, nullptr, 0, "ZEV0002I second");
    ASSERT_EQ(events->pendingEntries(), waitingBefore + 2);
    pushedEvents.clear();
    failPushes = false;
    initOrder.clear();
    // Inits registered in the order 51, 16, 1, 7, 13 must run as 1, 7, 13, 16, 51, and the pending
    // events are pushed once pushes succeed.
    EXPECT_EQ(ZEVAgent::LoadAgents(), 0);
    EXPECT_EQ(initOrder, (std::vector<int>{1, 7, 13, 16, 51}));
    EXPECT_EQ(events->pendingEntries(), 0);
    ASSERT_EQ(pushedEvents.size(), static_cast<std::size_t>(waitingBefore + 2));
    // The two events posted here come last, in the order they were posted.
    EXPECT_EQ(std::vector<std::string>(pushedEvents.end() - 2, pushedEvents.end()),
              (std::vector<std::string>{"ZEV0001I", "ZEV0002I"}));
    events->setPushHook(nullptr, nullptr);
}

TEST_F(AgentStartup, ShutsDownInOrder) {
    auto agent = build(goodParms());
    // Cleared after the build, so the journal holds only the shut-down's entries.
    FakeAgentTasks::clearJournal();
    agent.reset();
    // Shut-down goes in two passes: first the PMI data collector, the log-file collector and the
    // housekeeper are stopped, then all four tasks are deleted. The listener gets no shutdown
    // entry, only a delete.
    EXPECT_EQ(FakeAgentTasks::journal(),
              (std::vector<std::string>{
                  "shutdown PMI data collector 6.1", "shutdown log-file collector",
                  // The housekeeper's sweeps walk the servers without the list: it ends before they go.
                  "shutdown housekeeper", "delete collector listener", "delete housekeeper",
                  "delete PMI data collector 6.1", "delete log-file collector"}));
}

TEST_F(AgentStartup, ExceptionWorkloadHistoryBoundComesFromTheParameters) {
    {
        // ExceptionWorkloadHistoricalMax sets the anchor's history bound.
        auto agent = build(parmFile("WASInstanceRoot=\"/p\" ExceptionWorkloadHistoricalMax=\"3\""));
        EXPECT_EQ(ZEVWorkloadExceptionAnchor::getMaxHistoricalRecords(), 3);
        ZEVWorkloadExceptionAnchor anchor(1, "w1", "w2", 1);
        // Five samples with responses 5, 7, 9, 11 and 13 are saved into a bound of 3.
        for (long long response : {5, 7, 9, 11, 13}) anchor.saveNewSample(new AnchorTestSample(36, true, 0, response), 1);
        std::vector<long long> kept;
        // returnSamples takes a lambda with no captures, so the lambda reaches the vector through
        // this static pointer.
        static std::vector<long long>* sink;
        sink = &kept;
        anchor.returnSamples(
            [](ZEVSampleCallbackParms*, const void* sample, const ZEVApplicationServerBase*) -> unsigned {
                sink->push_back(static_cast<const AnchorTestSample*>(sample)->responseTime);
                return 0;
            },
            nullptr, ZEVResourceAnchor::HistoricalSample, nullptr);
        // Only the newest three remain: 9, 11 and 13.
        EXPECT_EQ(kept, (std::vector<long long>{9, 11, 13}));
    }
    // Once the agent is gone the bound is back at 10.
    EXPECT_EQ(ZEVWorkloadExceptionAnchor::getMaxHistoricalRecords(), 10);
}

// ---- names ----------------------------------------------------------------------------

TEST(ManagedSystemName, FollowsTheCutRules) {
    const std::string node40(40, 'n');
    const std::string node27(27, 'm');
    // The cases show the cut rules, each name at most 32 characters. The node is cut to fit: "ab:"
    // plus 24 node characters plus ":ZEVA" makes 32, and 28 node characters become 27. With a
    // 26-character id the node is dropped, giving "::ZEVA". With a 30-character id the suffix goes
    // too, leaving "::". A null id acts like an empty one.
    struct Case {
        const char* agentId;
        std::string node;
        std::string expected;
    } cases[] = {
        {"", "nodename10", "nodename10:ZEVA"},
        {"ab", node40, "ab:" + node40.substr(0, 24) + ":ZEVA"},
        {"", node27, node27 + ":ZEVA"},
        {"", node27 + "x", node27 + ":ZEVA"},
        {"abcdefghijklmnopqrstuvwxyz", "host", "abcdefghijklmnopqrstuvwxyz::ZEVA"},
        {"abcdefghijklmnopqrstuvwxyz1234", "host", "abcdefghijklmnopqrstuvwxyz1234::"},
        {nullptr, "h", "h:ZEVA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RWCString name = ZEVAgent::buildManagedSystemName(c.agentId, c.node.c_str());
        EXPECT_EQ(std::string(name.data()), c.expected);
        EXPECT_LE(name.length(), 32u);
    }
}

// A node-name source that succeeds with a ten-character name.
bool tenCharacterNode(std::string& node) {
    node = "nodename10";
    return true;
}
// A node-name source that always reports failure.
bool failingUname(std::string&) { return false; }

TEST_F(AgentStartup, SystemNameComesFromTheNodeNameOnce) {
    ZEVAgent::setNodeNameSource(&tenCharacterNode);
    {
        auto agent = build(goodParms());
        EXPECT_EQ(std::string(agent->getNodeName()), "nodename10:ZEVA");
        // The source is switched after the build, yet the name does not change: the node name is
        // read once, at construction.
        ZEVAgent::setNodeNameSource(&failingUname);
        EXPECT_EQ(std::string(agent->getCurrentSystemName().data()), "nodename10");
    }
    {
        auto agent = build(parmFile("WASInstanceRoot=\"/p\" AgentId=\"ab\""));
        // When the source fails, $UNKNOWN$ stands in for the node, both in the managed system name
        // and in the system name.
        EXPECT_EQ(std::string(agent->getNodeName()), "ab:$UNKNOWN$:ZEVA");
        EXPECT_EQ(std::string(agent->getCurrentSystemName().data()), "$UNKNOWN$");
    }
}

TEST(AgentIdentity, BinPathAndCollectorChoice) {
    // With BinPath unset the agent answers the empty string; otherwise it answers the variable's
    // value.
    unsetenv("BinPath");
    EXPECT_EQ(std::string(ZEVAgent::getBinPath()), "");
    setenv("BinPath", "/opt/zev/bin", 1);
    EXPECT_EQ(std::string(ZEVAgent::getBinPath()), "/opt/zev/bin");
    unsetenv("BinPath");
}

// ---- bounded shut-down --------------------------------------------------------------

TEST(AgentShutdownDeathTest, ATaskThatNeverStopsEndsTheProcessWithStatus2) {
    // The threadsafe style runs the statement in a freshly started copy of the test program
    // instead of a plain fork of this threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With a one-second limit and a log-file collector that never stops, deleting the agent must
    // end the process with status 2 and name the stuck step. _Exit(0) is reached only if the
    // delete returns, which fails the check.
    EXPECT_EXIT(
        {
            setenv("ZEV_SHUTDOWN_LIMIT", "1", 1);
            char pattern[] = "/tmp/zev-agent-XXXXXX";
            std::string dir = mkdtemp(pattern);
            std::string path = dir + "/zev.xml";
            std::ofstream(path) << "<ZEVAgentConfiguration WASInstanceRoot=\"/p\"/>\n";
            FakeAgentTasks::install("6.1");
            FakeAgentTasks::makeStuck(ZEVAgentTasks::LogFileCollector);
            ZEVAgent* agent = new ZEVAgent(path.c_str());
            // The agent has read its file; the stop that never ends leaves no chance after it.
            std::filesystem::remove_all(dir);
            delete agent;
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), "stopped in step: stopping the log-file collector");
}

// main's road in this process: the framework set up and `before` done, the agent run on the
// folder's zev.xml with its console in the folder, which goes at the end. The exit status, or 3
// when the console socket is left behind.
int runAgentMain(const std::string& dir, void (*before)()) {
    const std::string parms = dir + "/zev.xml";
    const std::string socket = dir + "/console.sock";
    // The console socket is placed in the folder, so a socket left behind after main can be
    // detected there.
    setenv("ZEV_CONSOLE_SOCKET", socket.c_str(), 1);
    FrameworkTest::Reset();
    FakeAgentTasks::install("6.1.0.0");
    // Runs after the fakes are installed, so its refusals or its early AXO_Shutdown apply to this
    // run of main.
    before();
    std::string program = "zevagent";
    std::string file = parms;
    // argv must point to writable strings, hence data() on local strings; argc 2 counts the
    // program and the file, and the list ends with a null pointer.
    char* argv[] = {program.data(), file.data(), nullptr};
    int status = ZEVAgentMain(2, argv);
    // A socket still present after main overrides the status with 3.
    if (access(socket.c_str(), F_OK) == 0) status = 3;
    std::filesystem::remove_all(dir);
    return status;
}

// The process's exit status says how the framework's loop ended: 0 after a stop, 1 when an
// exception ended it (a failure, not a stop) or the start failed. At the system's thread limit
// (every thread refused, std::thread included) the agent ends the same way, never by an
// exception that leaves a destructor or main: a failed start exits 1 naming each task that got
// no thread and why, a stop exits 0 with every agent thread ended, the shut-down running
// without its watchdog. Each case runs main's road in a process of its own (which reruns the
// test up to its case, in a folder of its own); the console socket is gone either way.
TEST(AgentExitStatusDeathTest, AnExceptionThatEndsTheFrameworkLoopExits1AndAStopExits0) {
    // Per case: the set-up run before main, the expected exit status, and a regular expression for
    // standard error. An empty expression matches any output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*before)();
        int status;
        const char* said;  // on standard error, a regular expression
    } cases[] = {
        {"a stop", [] { AXO_Shutdown(1); }, 0, ""},
        {"an exception in the loop", [] { FrameworkTest::FailLoop(); }, 1, ""},
        // Stopped at once should it start all the same.
        {"a task refused its thread",
         [] {
             // The log-file collector's refusal fails the start, so the exit status is 1 even
             // though a stop is already queued.
             FakeAgentTasks::refuseThread(ZEVAgentTasks::LogFileCollector);
             AXO_Shutdown(1);
         },
         1, ""},
        {"every thread refused after the PMI data collector's",
         [] {
             // Every thread from the log-file collector on is refused. Standard error must name
             // the collector, then the listener, then the housekeeper, and then report a shut-down
             // without its watchdog in which every agent thread ended.
             FakeAgentTasks::refuseThreadsFrom(ZEVAgentTasks::LogFileCollector);
             AXO_Shutdown(1);
         },
         1,
         "ZEV0003E .*the log-file collector; error code 11.*"
         "The log-file collector got no thread: Resource temporarily unavailable: the system's thread or process "
         "limit; the agent does not start.*"
         "ZEV0003E .*the collector listener; error code 11.*ZEV0003E .*the housekeeper; error code 11.*"
         "without its watchdog.*Every agent thread has ended"},
        {"the signal thread refused",
         [] {
             // The tasks get their threads, but the thread that takes the stop signals does not,
             // and that alone fails the start.
             FakeAgentTasks::refuseTheThreadAfterTheTasks();
             AXO_Shutdown(1);
         },
         1,
         "ZEV0003E .*the thread that takes the stop signals; error code 11.*"
         "No thread to take the stop signals: Resource temporarily unavailable: the system's thread or process "
         "limit; the agent does not start.*Every agent thread has ended"},
        {"every thread refused once it serves, then a stop", [] { FakeAgentTasks::refuseThreadsOnceServing(true); },
         0, "Agent shutdown occurred.*without its watchdog.*Every agent thread has ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/zev-agent-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        std::ofstream(dir + "/zev.xml") << "<ZEVAgentConfiguration WASInstanceRoot=\"/p\"/>\n";
        // _Exit hands runAgentMain's status straight to the exit code, without running destructors
        // or exit handlers.
        EXPECT_EXIT(std::_Exit(runAgentMain(dir, c.before)), ::testing::ExitedWithCode(c.status), c.said);
        // The child reruns the test up to this case in a folder of its own, so the parent removes
        // the folder it made itself.
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
