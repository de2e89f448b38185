// Take Action commands end to end inside a whole agent (fake background tasks, the fake PMI
// collector): the framework's test API delivers each command to the agent's callback, which
// finds the server of the subnode, checks the user and runs the handler. A server of the
// WebSphere 5 class records every virtual operation a handler reaches; operations that are
// not virtual are read where they act (the collector's wire, the PMI collector's journal).
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"
#include "FakePMICollector.h"
#include "tests/platform/framework/SampleTables.h"

#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/core/ZEVAgent.h"
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEV_Agent_Log.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;

const unsigned Pid = 5151;

std::string text(const char* value) { return value ? value : "null"; }

// Records what reaches it from the thread that made it (the test's, which the framework
// delivers commands on), in the order it came; the monitors' and the listener's calls on
// their own threads are not the command's. StopAppTrace raises when asked to.
class CommandServer : public ZEVApplicationServerV5 {
public:
    CommandServer(const char* name, unsigned pid)
        : ZEVApplicationServerV5(name, Running, MonitoredServerType, pid, "", "", 0) {}
    ~CommandServer() override { stopMonitors(); }

    unsigned processCollectWorkload(const char* type, const char* names, int all, int depth) override {
        return record("processCollectWorkload(" + text(type) + "," + text(names) + "," + std::to_string(all) + "," +
                      std::to_string(depth) + ")");
    }
    unsigned processSetExceptionWorkload(const char* name, int maximum, int minimum) override {
        return record("processSetExceptionWorkload(" + text(name) + "," + std::to_string(maximum) + "," +
                      std::to_string(minimum) + ")");
    }
    unsigned handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType type, const char* word) override {
        return record("handleWADetailedTraceCommand(" + std::to_string(type) + "," + text(word) + ")");
    }
    unsigned handleCollectHeapDataCommand(const char* classes, const char* level, int remember) override {
        return record("handleCollectHeapDataCommand(" + text(classes) + "," + text(level) + "," +
                      std::to_string(remember) + ")");
    }
    void startedCollectingWorkloadData(int flag) override {
        record("startedCollectingWorkloadData(" + std::to_string(flag) + ")");
    }
    unsigned handleCollectMonitorAccessCommand(int level, int cost, int remember) override {
        return record("handleCollectMonitorAccessCommand(" + std::to_string(level) + "," + std::to_string(cost) +
                      "," + std::to_string(remember) + ")");
    }
    unsigned processGCCollectData(int collect, unsigned frequency, int discard, unsigned records) override {
        return record("processGCCollectData(" + std::to_string(collect) + "," + std::to_string(frequency) + "," +
                      std::to_string(discard) + "," + std::to_string(records) + ")");
    }
    unsigned handleSetInflightThreshold(unsigned threshold) override {
        return record("handleSetInflightThreshold(" + std::to_string(threshold) + ")");
    }
    unsigned handleSetCapturePercent(int workload, int heap) override {
        return record("handleSetCapturePercent(" + std::to_string(workload) + "," + std::to_string(heap) + ")");
    }
    unsigned handleRefreshInstrumentationRequest(const char* file, const char* mask) override {
        return record("handleRefreshInstrumentationRequest(" + text(file) + "," + text(mask) + ")");
    }
    unsigned processStartAppTrace(const char* type, int entries, int time, const char* classes, const char* ips,
                                  const char* users, int lockAccess) override {
        return record("processStartAppTrace(" + text(type) + "," + std::to_string(entries) + "," +
                      std::to_string(time) + "," + text(classes) + "," + text(ips) + "," + text(users) + "," +
                      std::to_string(lockAccess) + ")");
    }
    unsigned processStopAppTrace() override {
        if (raise) throw std::runtime_error("the stop of the trace failed inside");
        return record("processStopAppTrace()");
    }
    unsigned startAppServer() override {
        // As an operation whose code unlike failures share tells its own cause.
        if (startCause) ZEVCommandCause::tell(startCause);
        if (!startCauseOutside.empty())
            ZEVCommandCause::tell("", startCauseOutside, startCauseAfter);
        record("startAppServer()");
        return startRc;
    }
    unsigned stopAppServer() override { return record("stopAppServer()"); }
    unsigned recycleAppServer() override { return record("recycleAppServer()"); }
    int isPMISupported() override {
        record("isPMISupported()");
        return pmiSupported;
    }
    unsigned setupProfiler(int workload, int verboseGC, const char* file) override {
        return record("setupProfiler(" + std::to_string(workload) + "," + std::to_string(verboseGC) + "," +
                      text(file) + ")");
    }

    std::string calls() const {
        std::string all;
        for (const std::string& call : journal) all += (all.empty() ? "" : "; ") + call;
        return all;
    }
    std::vector<std::string> journal;
    int pmiSupported = 1;
    bool raise = false;
    unsigned startRc = 0;
    const char* startCause = nullptr;
    // A cause whose first part, taken from outside, may be shortened.
    std::string startCauseOutside;
    std::string startCauseAfter;

private:
    unsigned record(const std::string& call) {
        if (std::this_thread::get_id() == commandThread) journal.push_back(call);
        return 0;
    }
    const std::thread::id commandThread = std::this_thread::get_id();
};

// The SETIL requests the fake PMI collector served, as "<level> [<PMI path>]".
std::mutex setILMutex;
std::vector<std::string> setILs;

std::string servedSetILs() {
    std::lock_guard<std::mutex> hold(setILMutex);
    std::string all;
    for (const std::string& one : setILs) all += (all.empty() ? "" : "; ") + one;
    return all;
}

// What the fake PMI collector answers for a request: 0, keeping what a SETIL carries.
unsigned servePMI(ZEVEPMDataCollector::EPMCollectionRequest& request) {
    if (auto* setil = dynamic_cast<ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest*>(&request)) {
        std::string path;
        for (int i = 0; i < setil->getNumStrings(); ++i) path += (i ? " " : "") + std::string(setil->getString(i));
        std::lock_guard<std::mutex> hold(setILMutex);
        setILs.push_back(std::to_string(static_cast<int>(setil->getLevel())) + " [" + path + "]");
    }
    return 0;
}
void installCollector() { FakePMICollector::install("6.1.0.0", &servePMI); }

class TakeAction : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        ZEVProtocol::registerProtocol();
    }
    void TearDown() override {
        // The servers go before the listener that owns their connections.
        stopAgent();
        session.reset();
        AppServerAgent::TearDown();
    }
    // server1 admits admin and oper*; the default set admits admin only.
    void start(const std::string& restrictions = "") {
        traces = dir + "/traces";
        std::filesystem::create_directories(traces);
        startAgent("<MonitorAppServer Name=\"server1\" TakeActionAuthUsers=\"admin,oper*\" "
                   "JVMProfilerSampleInterval=\"0\" JVMProfilerCollectStopAfter=\"0\"/>\n",
                   restrictions,
                   "TakeActionAuthUsers=\"admin\" SocketReceiveTimeout=\"2\" AppTraceDirectory=\"" + traces + "\"",
                   &installCollector);
        server = new CommandServer("server1", Pid);
        server->init();
        agent->defineNewAppServer(server);
        server->journal.clear();
        subnode = server->getSubnodeName();
        ASSERT_FALSE(subnode.empty());
    }
    // A collector connected to the agent's server through the real listener, once the
    // hand-over's replays are done.
    std::unique_ptr<ConnectedPeer> connectCollector() {
        session = std::make_unique<ListenerSession>();
        session->admission.add(server);
        auto peer = connectPeer(*session, Pid);
        EXPECT_TRUE(peer->answerOk);
        EXPECT_TRUE(eventually([&] { return session->admission.handOversDone.load() == 1; }));
        return peer;
    }
    CommandServer* server = nullptr;  // the agent's
    std::string subnode;
    std::string traces;
    std::unique_ptr<ListenerSession> session;
};

// The command text as messages 71 and 72 show it: after the prefix and its one separator.
std::string shown(const std::string& command) {
    return command.compare(0, 2, "ZV") == 0 ? command.substr(std::min<std::size_t>(3, command.size())) : command;
}

std::string resultText(unsigned rc) { return "TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=" + std::to_string(rc) + ";~"; }

void expectCompleted(const FrameworkTest::CommandResult& outcome, unsigned rc, const TAV6_Capture& capture,
                     const std::string& command, const std::string& serverName) {
    EXPECT_TRUE(outcome.delivered);
    EXPECT_EQ(outcome.steps, (std::vector<std::string>{"SetResults", "SetMessage", "Finished"}));
    EXPECT_EQ(outcome.result, static_cast<long>(rc));
    EXPECT_EQ(outcome.message, resultText(rc));
    const std::string line =
        rc == 0 ? "Take Action command " + shown(command) + " completed successfully for " +
                      (serverName == "the agent" ? serverName : "application server " + serverName) + "."
                : "Take Action command " + shown(command) + " failed for application server " + serverName + ": " +
                      ZEVReturnCode::getDescription(rc) + ".";
    EXPECT_EQ(capture.count(rc == 0 ? "ZEV0071I" : "ZEV0072E"), 1u);
    EXPECT_EQ(capture.count(line), 1u) << line;
}

TEST_F(TakeAction, EachCommandReachesItsServerOperationOrStopsWithItsCode) {
    start();
    enum Target { ToServer, ToUnknownSubnode };
    struct Case {
        const char* command;
        const char* user;
        Target target;
        unsigned rc;
        const char* calls;            // what reached the server, in order
        const char* setIL = "";       // what reached the PMI collector as a SETIL
    } cases[] = {
        // The prefix, the command word and the target.
        {"ZV JVMSTAT Type=x", "admin", ToServer, 58, ""},
        {"JVMSTAT Type=x", "admin", ToServer, 58, ""},
        {"ZVJVMSTAT", "admin", ToServer, 52, ""},
        {"zv JVMSTAT", "admin", ToServer, 52, ""},
        {"ZV", "admin", ToServer, 52, ""},
        {"", "admin", ToServer, 52, ""},
        {"jvmstat Type=x", "admin", ToServer, 58, ""},
        {"JVMSTA", "admin", ToServer, 52, ""},
        {"StopAppTrace", "admin", ToUnknownSubnode, 7, ""},
        {"NoSuchWord", "admin", ToUnknownSubnode, 7, ""},
        // The user: the whole name, blanks at its ends removed.
        {"StopAppTrace", "guest", ToServer, 47, ""},
        {"StopAppTrace", "operator1", ToServer, 0, "processStopAppTrace()"},
        {"StopAppTrace", "  admin  ", ToServer, 0, "processStopAppTrace()"},
        {"StopAppTrace", "admin evil", ToServer, 47, ""},
        {"StopAppTrace", "adminXXXXXevil", ToServer, 47, ""},
        {"NoSuchWord", "guest", ToServer, 47, ""},
        {"DiscoverServers", "operator1", ToServer, 47, ""},
        {"DiscoverServers x", "admin", ToServer, 155, ""},
        {"DiscoverServers ''", "admin", ToServer, 155, ""},
        {"AgentHeapStats", "admin", ToServer, 0, ""},
        {"AgentHeapDump", "admin", ToServer, 0, ""},
        // The keyword rules, on JVMSTAT's table.
        {"JVMSTAT C=1", "admin", ToServer, 37, ""},
        {"JVMSTAT StopAfterX=1", "admin", ToServer, 37, ""},
        {"JVMSTAT s=abc", "admin", ToServer, 37, ""},
        {"JVMSTAT StopAfter=60 StopAfter=120", "admin", ToServer, 37, ""},
        {"JVMSTAT StopAfter=99999999999", "admin", ToServer, 37, ""},
        {"JVMSTAT ===", "admin", ToServer, 37, ""},
        {"JVMSTAT Classes=(com.x.*", "admin", ToServer, 37, ""},
        {"JVMSTAT Classes=(", "admin", ToServer, 37, ""},
        {"JVMSTAT 'Type=x' 'C=1'", "admin", ToServer, 37, ""},
        {"JVMSTAT Type=x '' C=1", "admin", ToServer, 58, ""},
        {"JVMSTAT Type=x 'C=1", "admin", ToServer, 58, ""},
        // CollectWorkload.
        {"CollectWorkload ClassType=Servlet ClassNames=(a.*,b.*) ShowAllCalls=y MaxDepth=5", "admin", ToServer, 0,
         "processCollectWorkload(Servlet,a.*,b.*,1,5)"},
        {"CollectWorkload", "admin", ToServer, 0, "processCollectWorkload(,,0,0)"},
        {"CollectWorkload ShowAllCalls=yes", "admin", ToServer, 97, ""},
        {"CollectWorkload Class=Servlet", "admin", ToServer, 97, ""},
        {"CollectWorkload MaxDepth=3 MaxDepth=4", "admin", ToServer, 97, ""},
        {"CollectWorkload MaxDepth=3 MaxDepth= MaxDepth=4", "admin", ToServer, 0, "processCollectWorkload(,,0,4)"},
        // SetExceptionWorkload: numeric-once, the second number after an empty value.
        {"SetExceptionWorkload Name=(boom) Max==5 MinRespTime=7", "admin", ToServer, 0,
         "processSetExceptionWorkload(boom,5,7)"},
        {"SetExceptionWorkload Max=5 Max= Max=6", "admin", ToServer, 0, "processSetExceptionWorkload(,6,-1)"},
        {"SetExceptionWorkload Max=5=6", "admin", ToServer, 0, "processSetExceptionWorkload(,5,-1)"},
        {"SetExceptionWorkload Max=5 Max=6", "admin", ToServer, 101, ""},
        {"SetExceptionWorkload M=5", "admin", ToServer, 101, ""},
        {"SetExceptionWorkload =5", "admin", ToServer, 101, ""},
        {"SetExceptionWorkload 'Name=(a b)' Max=1", "admin", ToServer, 0, "processSetExceptionWorkload(a b,1,-1)"},
        // The detailed trace.
        {"StartWATrace", "admin", ToServer, 0, "handleWADetailedTraceCommand(1,)"},
        {"StopWATrace w1 w2", "admin", ToServer, 0, "handleWADetailedTraceCommand(2,w1)"},
        // Heap and lock analysis.
        {"StartHeapCollection Classes=(a.b) Level=low", "admin", ToServer, 0, "handleCollectHeapDataCommand(a.b,low,1)"},
        {"StartHeapCollection Classes=(a.b", "admin", ToServer, 127, ""},
        {"SetLockAnalysisLevel CollectionLevel=high MinimumCost=0", "admin", ToServer, 0,
         "startedCollectingWorkloadData(1); handleCollectMonitorAccessCommand(2,0,1)"},
        {"SetLockAnalysisLevel CollectionLevel=Disabled MinimumCost=3 MinimumCost=4", "admin", ToServer, 0,
         "startedCollectingWorkloadData(1); handleCollectMonitorAccessCommand(0,4,1)"},
        {"SetLockAnalysisLevel CollectionLevel=HIGH", "admin", ToServer, 132, ""},
        {"SetLockAnalysisLevel", "admin", ToServer, 132, ""},
        {"SetLockAnalysisLevel CollectionLevel=HI MinimumCost=1", "admin", ToServer, 132, ""},
        {"SetLockAnalysisLevel CollectionLevel=HIGH MinimumCost=", "admin", ToServer, 132, ""},
        // GCCollect.
        {"GCCollect", "admin", ToServer, 0, "processGCCollectData(0,60,1,200)"},
        {"GCCollect Collect=Y Discard=Y", "admin", ToServer, 0, "processGCCollectData(1,60,1,200)"},
        {"GCCollect Discard=Y Collect=Y", "admin", ToServer, 123, ""},
        {"GCCollect Collect=y Discard=n PollFrequency=30 MaxRecords=10", "admin", ToServer, 0,
         "processGCCollectData(1,30,0,10)"},
        {"GCCollect PollFrequency=0", "admin", ToServer, 115, ""},
        {"GCCollect MaxRecords=", "admin", ToServer, 115, ""},
        {"GCCollect Collect=yes", "admin", ToServer, 115, ""},
        // In-flight threshold and capture percentages.
        {"SetInflightThreshold Value=0", "admin", ToServer, 0, "handleSetInflightThreshold(0)"},
        {"SetInflightThreshold", "admin", ToServer, 128, ""},
        {"SetCapturePercent Workload=50", "admin", ToServer, 0, "handleSetCapturePercent(50,0)"},
        {"SetCapturePercent Heap=100 Workload=1", "admin", ToServer, 0, "handleSetCapturePercent(1,100)"},
        {"SetCapturePercent Workload=0", "admin", ToServer, 129, ""},
        {"SetCapturePercent Workload=101", "admin", ToServer, 129, ""},
        {"SetCapturePercent Workload=4294967346", "admin", ToServer, 129, ""},
        {"SetCapturePercent", "admin", ToServer, 129, ""},
        // RefreshInstrumentation: enclosures, the application mask, plain file names.
        {"RefreshInstrumentation FileName=(a.xml) RestartApps=shop*", "admin", ToServer, 0,
         "handleRefreshInstrumentationRequest(a.xml,shop*)"},
        {"RefreshInstrumentation FileName='a.xml'", "admin", ToServer, 0, "handleRefreshInstrumentationRequest(a.xml,)"},
        {"RefreshInstrumentation RestartApps=*", "admin", ToServer, 167, ""},
        {"RefreshInstrumentation RestartApps='*'", "admin", ToServer, 167, ""},
        {"RefreshInstrumentation FileName=(a.xml(", "admin", ToServer, 136, ""},
        {"RefreshInstrumentation FileName='", "admin", ToServer, 136, ""},
        {"RefreshInstrumentation FileName=../a.xml", "admin", ToServer, 157, ""},
        {"RefreshInstrumentation FileName=..", "admin", ToServer, 157, ""},
        // Application traces.
        {"StartAppTrace WorkloadType=Servlet MaxE=10 MaxT=60 ClassNames=(a.*) IPAddresses=(1.2.3.4) UserIds=(u1) "
         "TraceLockAccess=yes",
         "admin", ToServer, 0, "processStartAppTrace(Servlet,10,60,a.*,1.2.3.4,u1,1)"},
        {"StartAppTrace", "admin", ToServer, 0, "processStartAppTrace(,-1,-1,null,null,null,0)"},
        {"StartAppTrace TraceLockAccess=no ClassNames=", "admin", ToServer, 0,
         "processStartAppTrace(,-1,-1,null,null,null,0)"},
        {"StartAppTrace WorkloadType=", "admin", ToServer, 98, ""},
        {"StartAppTrace Max=5", "admin", ToServer, 98, ""},
        {"StartAppTrace MaxEntries=1 MaxEntries=2", "admin", ToServer, 98, ""},
        {"DeleteTrace ID=12 ID=13", "admin", ToServer, 100, ""},
        {"DeleteTrace ID=abc", "admin", ToServer, 100, ""},
        // Process control.
        {"StartAppSvr", "admin", ToServer, 0, "startAppServer()"},
        {"StopAppSvr extra words", "admin", ToServer, 0, "stopAppServer()"},
        {"RecycleAppSvr", "admin", ToServer, 0, "recycleAppServer()"},
        {"Kill", "admin", ToServer, 76, ""},
        {"DUMPJVM", "admin", ToServer, 21, ""},
        {"DumpJvm", "admin", ToServer, 21, ""},
        // SETIL.
        {"SETIL HIGH", "admin", ToServer, 62, "isPMISupported()"},
        {"SETIL LOWER 1", "admin", ToServer, 63, "isPMISupported()"},
        {"SETIL Server_Level_Summary 1", "admin", ToServer, 63, "isPMISupported()"},
        {"SETIL LOW x", "admin", ToServer, 64, "isPMISupported()"},
        {"SETIL LOW 9999", "admin", ToServer, 64, "isPMISupported()"},
        {"SETIL LOW 99999999999", "admin", ToServer, 64, "isPMISupported()"},
        {"SETIL LOW\t1", "admin", ToServer, 62, "isPMISupported()"},
        {"SETIL MEDIUM 3 a b c d e f g", "admin", ToServer, 62, "isPMISupported()"},
        {"SETIL LOW 0", "admin", ToServer, 62, "isPMISupported()"},
        {"SETIL LOW 9 x", "admin", ToServer, 62, "isPMISupported()"},
        {"SETIL MAX 4 app1 s1 extra", "admin", ToServer, 62, "isPMISupported()"},
        {"SETIL high 1", "admin", ToServer, 0, "isPMISupported()", "7 [pmi threadPoolModule ORB.thread.pool]"},
        {"SETIL MAX 4 app1 s1", "admin", ToServer, 0, "isPMISupported()",
         "15 [pmi webAppModule app1 webAppModule.servlets s1]"},
        {"SETIL Medium 4 Server_Level_Summary s1", "admin", ToServer, 0, "isPMISupported()", "3 [pmi webAppModule]"},
        // ConfigurationSetup.
        {"ConfigurationSetup Workload=Y VerboseGC=N", "admin", ToServer, 0, "setupProfiler(1,0,null)"},
        {"ConfigurationSetup Workload=N VerboseGC=Y", "admin", ToServer, 0, "setupProfiler(1,1,null)"},
        {"ConfigurationSetup Profiler=anything Workload=N VerboseGC=N", "admin", ToServer, 0, "setupProfiler(0,0,null)"},
        {"ConfigurationSetup Workload=Y", "admin", ToServer, 109, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N File=x.xml", "admin", ToServer, 0, "setupProfiler(0,0,x.xml)"},
        {"ConfigurationSetup Workload=Y VerboseGC=N File=dir/x.xml", "admin", ToServer, 157, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N File=dir/x.xml", "admin", ToServer, 157, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N File=..", "admin", ToServer, 157, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N File='my file.xml'", "admin", ToServer, 109, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N 'File=my file.xml'", "admin", ToServer, 0,
         "setupProfiler(0,0,my file.xml)"},
        {"ConfigurationSetup Workload=Y VerboseGC=N File=absent.xml", "admin", ToServer, 158, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" as [") + c.user + "]");
        server->journal.clear();
        {
            std::lock_guard<std::mutex> hold(setILMutex);
            setILs.clear();
        }
        TAV6_Capture capture;
        const std::string target = c.target == ToServer ? subnode : "server9:nohost:ZEVB";
        FrameworkTest::CommandResult outcome = FrameworkTest::Command(c.command, c.user, target);
        expectCompleted(outcome, c.rc, capture, c.command,
                        c.rc == 7 || std::string(c.command).rfind("DiscoverServers", 0) == 0 ? "unknown" : "server1");
        EXPECT_EQ(server->calls(), c.calls);
        EXPECT_EQ(servedSetILs(), c.setIL);
    }
}

// A control-file name longer than a file name can be is refused alike on every path, whether
// or not the file is looked for: a plain name as a file that cannot be opened, one with a
// directory part as a path. (The command's message line is cut, so only the code and the
// server's calls are compared.)
TEST_F(TakeAction, ControlFileNamesLongerThanAFileNameAreRefusedOnEveryPath) {
    start();
    const std::string longest(255, 'n'), tooLong(256, 'n');
    struct Case {
        std::string command;
        unsigned rc;
        std::string calls;
    } cases[] = {
        {"ConfigurationSetup Workload=N VerboseGC=N File=" + longest, 0, "setupProfiler(0,0," + longest + ")"},
        {"ConfigurationSetup Workload=N VerboseGC=N File=" + tooLong, 158, ""},
        {"ConfigurationSetup Workload=Y VerboseGC=N File=" + tooLong, 158, ""},
        {"ConfigurationSetup Workload=N VerboseGC=Y File=" + tooLong, 158, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N File=" + std::string(7000, 'n'), 158, ""},
        {"ConfigurationSetup Workload=Y VerboseGC=N File=dir/" + tooLong, 157, ""},
        {"ConfigurationSetup Workload=N VerboseGC=N File=dir/" + tooLong, 157, ""},
        {"ConfigurationSetup Workload=Y VerboseGC=N File=" + tooLong + "/x", 157, ""},
        {"RefreshInstrumentation FileName=" + tooLong, 157, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 60));
        server->journal.clear();
        FrameworkTest::CommandResult outcome = FrameworkTest::Command(c.command, "admin", subnode);
        EXPECT_EQ(outcome.result, static_cast<long>(c.rc));
        EXPECT_EQ(server->calls(), c.calls);
    }
}

TEST_F(TakeAction, SETILWithoutPMISupportReadsNothing) {
    start();
    server->pmiSupported = 0;
    TAV6_Capture capture;
    expectCompleted(FrameworkTest::Command("SETIL HIGH 1", "admin", subnode), 159, capture, "SETIL HIGH 1", "server1");
    EXPECT_EQ(server->calls(), "isPMISupported()");
}

TEST_F(TakeAction, AHandlerThatRaisesCompletesTheCommandWithFive) {
    start();
    server->raise = true;
    TAV6_Capture capture;
    expectCompleted(FrameworkTest::Command("StopAppTrace", "admin", subnode), 5, capture, "StopAppTrace", "server1");
    // The agent goes on.
    server->raise = false;
    TAV6_Capture next;
    expectCompleted(FrameworkTest::Command("StopAppTrace", "admin", subnode), 0, next, "StopAppTrace", "server1");
}

// A failure whose code unlike failures share is named in message 72 by the cause its operation
// told, in the operator's words; a command that succeeds after telling one, or a cause told
// before the command or by a command before it, leaves message 72 the code's own text.
TEST_F(TakeAction, Message72NamesTheCauseTheOperationToldForItsOwnCommandOnly) {
    start();
    const std::string cause = "the agent's temporary file could not be written";
    const std::string failed = "Take Action command StartAppSvr failed for application server server1: ";
    struct Case {
        const char* name;
        const char* toldBefore;  // on the command's thread, before the command
        const char* told;        // by the operation
        unsigned rc;
        std::string message;  // 71 or 72 from the command's name on
    } cases[] = {
        {"told and failed", nullptr, "the agent's temporary file could not be written", 77, failed + cause + "."},
        {"told and succeeded", nullptr, "the agent's temporary file could not be written", 0,
         "Take Action command StartAppSvr completed successfully for application server server1."},
        {"failed after a command that told one and succeeded", nullptr, nullptr, 77,
         failed + ZEVReturnCode::getDescription(77) + "."},
        {"told before the command", "the agent's temporary file could not be written", nullptr, 77,
         failed + ZEVReturnCode::getDescription(77) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->startCause = c.told;
        server->startRc = c.rc;
        if (c.toldBefore) ZEVCommandCause::tell(c.toldBefore);
        TAV6_Capture capture;
        EXPECT_EQ(FrameworkTest::Command("StartAppSvr", "admin", subnode).result, static_cast<long>(c.rc));
        EXPECT_EQ(capture.count(c.rc == 0 ? "ZEV0071I" : "ZEV0072E"), 1u);
        EXPECT_EQ(capture.count(c.message), 1u) << c.message;
    }
}

// A cause too long for message 72 loses only what its operation took from outside (a script's
// path), from the middle: its own words, its why, end the message whole.
TEST_F(TakeAction, Message72CutsOnlyWhatTheCauseTookFromOutside) {
    start();
    const std::string folder = "/opt/" + std::string(300, 'w') + "/profiles/AppSrv01/bin/startServer.sh";
    const std::string why =
        " could not be watched: no thread could be made for it: Resource temporarily unavailable";
    server->startCauseOutside = folder;
    server->startCauseAfter = why;
    server->startRc = 43;
    TAV6_Capture capture;
    EXPECT_EQ(FrameworkTest::Command("StartAppSvr", "admin", subnode).result, 43L);
    ASSERT_EQ(capture.count("ZEV0072E"), 1u);
    for (const TAV6_CapturedLine& line : capture.lines()) {
        const std::size_t at = line.text.find("ZEV0072E ");
        if (at == std::string::npos)
            continue;
        const std::string message = line.text.substr(at);
        EXPECT_LE(message.size(), static_cast<std::size_t>(ZEV_Agent_Log::TextCapacity));
        EXPECT_EQ(
            message.rfind(
                "ZEV0072E Take Action command StartAppSvr failed for application server server1: /opt/www",
                0),
            0u)
            << message;
        const std::string end = "w/profiles/AppSrv01/bin/startServer.sh" + why + ".";
        ASSERT_GE(message.size(), end.size());
        EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
        EXPECT_NE(message.find("www...www"), std::string::npos) << message;
    }
}

TEST_F(TakeAction, DiscoverServersAsksThePMICollectorWithoutAServer) {
    start();
    TAV6_Capture capture;
    // It runs for the agent, not for a server, and message 71 says so.
    expectCompleted(FrameworkTest::Command("DiscoverServers", "admin", ""), 0, capture, "DiscoverServers", "the agent");
    EXPECT_EQ(capture.count("for application server unknown"), 0u);
    // The server's PMI monitor asks for its own collections meanwhile.
    std::vector<std::string> served = FakePMICollector::current()->served();
    EXPECT_EQ(std::count(served.begin(), served.end(), "2000000000  "), 1);
}

TEST_F(TakeAction, TheTargetComesFromTheRowOrTheRemoteActionRequest) {
    start();
    SampleTables::Register();
    SampleTables::SetRows({{subnode, "a", 1}, {"  " + subnode, "b", 2}, {"server9:nohost:ZEVB", "c", 3}});
    RequestDetail detail;
    detail.SetHistory(true);
    auto request = FrameworkTest::Open("SAMPLE", detail);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->TakeSample());
    ASSERT_EQ(request->RowCount(), 3);
    struct Case {
        const char* name;
        int row;  // -1: on the remote-action request below
        RequestDetail remote;
        unsigned rc;
    } cases[] = {
        {"the ORIGINNODE of row 0", 0, {}, 0},
        {"blanks around the row's ORIGINNODE", 1, {}, 0},
        {"a row of another subnode", 2, {}, 7},
        {"a row past the last", 3, {}, 7},
        {"the destination node", -1, RequestDetail().SetDestinationNode(subnode).AddSubnode("server9:nohost:ZEVB"), 0},
        {"no destination: the first subnode", -1, RequestDetail().AddSubnode(subnode).AddSubnode("server9:nohost:ZEVB"), 0},
        {"no destination and no subnode", -1, RequestDetail(), 7},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->journal.clear();
        TAV6_Capture capture;
        FrameworkTest::CommandResult outcome =
            c.row >= 0 ? FrameworkTest::CommandOnRow(*request, c.row, "StartAppSvr", "admin")
                       : FrameworkTest::Command("StartAppSvr", "admin", c.remote);
        expectCompleted(outcome, c.rc, capture, "StartAppSvr", c.rc == 0 ? "server1" : "unknown");
        EXPECT_EQ(server->calls(), c.rc == 0 ? "startAppServer()" : "");
    }
    request.reset();
    SampleTables::Unregister();
}

TEST_F(TakeAction, JVMSTATReachesTheDataCollector) {
    start("SOLARIS,*,H\n");
    // A JVMSTAT during the hand-over's replays could start the collection a second time.
    auto peer = connectCollector();
    AnsweringPeer answering(peer->peer);
    struct Case {
        const char* command;
        unsigned rc;
        int kind;        // of the request sent: 3 initiate (or change), 4 stop
        long long mask;  // and for an initiate request its fields
        long long cpuSampleInterval;
        long long sampleInterval;
        const char* classes;
    } cases[] = {
        {"JVMSTAT Type=t CP=7 Frequency=30 Cl=(com.x.*)", 0, 3, 0x200, 7, 30, "com.x.*"},
        {"JVMSTAT JVMProfilerCollectType=M JVMProfilerCPUSampleInterval=0", 0, 3, 0x600, 5, 30, "com.x.*"},
        {"JVMSTAT Type=TH", 111, 3, 0x200, 5, 30, "com.x.*"},
        {"JVMSTAT", 0, 4, 0, 0, 0, ""},
    };
    // The profiler monitor polls meanwhile: only the start, change and stop requests (types 3
    // and 4) are the command's.
    auto initiates = [&] {
        std::vector<SentRecord> found;
        for (const SentRecord& record : answering.seen())
            if (record.kind == 3 || record.kind == 4) found.push_back(record);
        return found;
    };
    std::size_t sent = initiates().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TAV6_Capture capture;
        expectCompleted(FrameworkTest::Command(c.command, "admin", subnode), c.rc, capture, c.command, "server1");
        ASSERT_TRUE(eventually([&] { return initiates().size() == sent + 1; }));
        SentRecord request = initiates()[sent++];
        EXPECT_EQ(request.kind, c.kind);
        if (c.kind != 3) continue;
        EXPECT_EQ(request.numeric(ZEVInitiateCollectionRequest::MaskKey), c.mask);
        EXPECT_EQ(request.numeric(ZEVInitiateCollectionRequest::CPUSampleIntervalKey), c.cpuSampleInterval);
        EXPECT_EQ(request.numeric(ZEVInitiateCollectionRequest::SampleIntervalKey), c.sampleInterval);
        EXPECT_EQ(request.text(ZEVInitiateCollectionRequest::ClassMasksKey), c.classes);
    }
    answering.stop();
}

// A JVMSTAT that stops the profiler collection answers as every refused collector request
// does when the collector refuses the stop: its code (18 when it gave none), messages 94 and
// 72, no 14, and the collection left on, since the collector goes on collecting. A stop the
// collector takes ends the collection with 14 and 71.
TEST_F(TakeAction, JVMSTATWhoseStopTheCollectorRefusesAnswersItsCodeAndKeepsTheCollection) {
    start();
    auto peer = connectCollector();
    const std::string refusal =
        "ZEV0094E A request to the data collector of application server server1 failed: the stop of its "
        "profiler data collection was refused with code ";
    struct Case {
        const char* what;
        bool refused;
        long long code;       // the collector's, when it refuses
        unsigned rc;
        std::string told;     // message 94, or empty
    } cases[] = {
        {"refused with a code", true, 45, 45, refusal + "45 (DOV framework error handling event: busy)."},
        {"refused without a code", true, 0, 18,
         refusal + "18 (An invalid response has been received on the socket connection: busy)."},
        {"taken", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            AnsweringPeer answering(peer->peer);
            TAV6_Capture capture;
            expectCompleted(FrameworkTest::Command("JVMSTAT Type=T", "admin", subnode), 0, capture, "JVMSTAT Type=T",
                            "server1");
        }
        ASSERT_EQ(server->collectingProfilerData(), 1);
        AnsweringPeer answering(peer->peer);
        if (c.refused) answering.refuse(ZEVRequest::StopCollection, c.code, "busy");
        TAV6_Capture capture;
        expectCompleted(FrameworkTest::Command("JVMSTAT Type=", "admin", subnode), c.rc, capture, "JVMSTAT Type=",
                        "server1");
        answering.stop();
        EXPECT_EQ(answering.count(ZEVRequest::StopCollection), 1u);
        EXPECT_EQ(capture.count("ZEV0014I"), c.refused ? 0u : 1u);
        EXPECT_EQ(capture.count("ZEV0094E"), c.told.empty() ? 0u : 1u);
        if (!c.told.empty()) {
            EXPECT_EQ(capture.count(c.told), 1u);
        }
        EXPECT_EQ(server->collectingProfilerData(), c.refused ? 1 : 0);
        EXPECT_TRUE(server->isConnectedWithProfiler());
    }
}

// The JVMSTAT example HELP ACTIONS shows asks for the demo server1's own profiler set, so that
// trying it on the demo leaves the collection as it was, and says beside it that Type= replaces
// the set of collections.
TEST_F(TakeAction, TheHelpsJVMSTATExampleAsksForTheDemosOwnSetAndSaysTypeReplacesIt) {
    start();
    auto peer = connectCollector();
    AnsweringPeer answering(peer->peer);
    std::vector<ConsoleActionHelp> help = ZEVAgent::commandHelp();
    auto row = std::find_if(help.begin(), help.end(), [](const ConsoleActionHelp& c) { return c.word == "JVMSTAT"; });
    ASSERT_NE(row, help.end());
    EXPECT_NE(row->effect.find("Type= replaces the set of collections"), std::string::npos) << row->effect;

    std::ifstream demo(ZEV_DEMO_PARMS);
    const std::string parms((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(parms, found, std::regex("Name=\"server1\"[^>]*JVMProfilerCollect=\"([A-Z]+)\"")));
    RWCString demoLetters(found[1].str().c_str());
    const long long demoSet = server->determineProfilerCollectionType(demoLetters, nullptr);
    ASSERT_NE(demoSet, 0);

    const std::size_t sent = answering.count(3);
    TAV6_Capture capture;
    expectCompleted(FrameworkTest::Command(row->example, "admin", subnode), 0, capture, row->example, "server1");
    ASSERT_TRUE(eventually([&] { return answering.count(3) == sent + 1; }));
    std::vector<SentRecord> initiates;
    for (const SentRecord& record : answering.seen())
        if (record.kind == 3) initiates.push_back(record);
    EXPECT_EQ(initiates.back().numeric(ZEVInitiateCollectionRequest::MaskKey), demoSet) << row->example;
    answering.stop();
}

// Kill, DUMPJVM and DeleteTrace reach the server's own operations: the thread id Kill reads
// from its word and the requests on the collector's wire, a refusal's code and message, and
// the trace file a DeleteTrace without an id looks for.
TEST_F(TakeAction, KillDumpAndDeleteTraceReachTheServersOperations) {
    start();
    auto peer = connectCollector();
    struct Case {
        const char* command;
        unsigned rc;
        int kind;            // of the request sent; 0 when nothing may be sent
        long long threadId;  // the request's thread id (a request does not send a 0)
        long long refusal;   // the collector's code for the request, 0 to accept
        const char* logged;  // a text the agent logs, or null
    } cases[] = {
        {"Kill 123", 0, 6, 123, 0, nullptr},
        {"Kill abc", 0, 6, 0, 0, nullptr},
        {"Kill 12x", 0, 6, 12, 0, nullptr},
        {"Kill 12 34", 0, 6, 12, 0, nullptr},
        {"Kill +7", 0, 6, 7, 0, nullptr},
        // A negative id would wrap to another thread's: it is held at 0, and ids beyond the
        // unsigned range at its top.
        {"Kill -5", 0, 6, 0, 0, nullptr},
        {"Kill 4294967295", 0, 6, 4294967295LL, 0, nullptr},
        {"Kill 4294967296", 0, 6, 4294967295LL, 0, nullptr},
        {"Kill 99999999999999999999999", 0, 6, 4294967295LL, 0, nullptr},
        {"Kill", 76, 0, 0, 0, nullptr},
        {"Kill 123", 66, 6, 123, 66, "ZEV0041E"},
        {"DUMPJVM", 0, 7, 0, 0, nullptr},
        {"DumpJvm with words", 0, 7, 0, 0, nullptr},
        {"DUMPJVM", 66, 7, 0, 66, "ZEV0041E"},
        // Without an id the trace looked for is number -1, as for any other id.
        {"DeleteTrace", ZEVReturnCode::UnableOpenInputPropertiesFile, 0, 0, 0,
         "/traces/zev-1.trc could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(c.refusal ? " refused" : ""));
        std::map<int, long long> refusals;
        if (c.refusal) refusals[c.kind] = c.refusal;
        AnsweringPeer answering(peer->peer, refusals);
        TAV6_Capture capture;
        expectCompleted(FrameworkTest::Command(c.command, "admin", subnode), c.rc, capture, c.command, "server1");
        answering.stop();
        std::vector<SentRecord> seen = answering.seen();
        ASSERT_EQ(seen.size(), c.kind ? 1u : 0u);
        if (c.kind) {
            EXPECT_EQ(seen[0].kind, c.kind);
            EXPECT_EQ(seen[0].numeric(ZEVKillThreadRequest::ThreadIdKey, 0), c.threadId);
        }
        if (c.logged) {
            EXPECT_EQ(capture.count(c.logged), 1u);
        }
        EXPECT_TRUE(server->isConnectedWithProfiler());
    }
}

}  // namespace
