#include "agent/core/ZEVAgent.h"

#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"
#include "agent/config/ZEVConfigParms.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/runtime/ZEVShutdownWatchdog.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/framework/AXO.h"
#include "platform/framework/ConsoleSession.h"
#include "platform/framework/dovmain.h"
#include "platform/services/MOK6.h"

#include <string>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCAGNT");

const char ZEVAgent::CommandPrefix[] = "ZV";
const char ZEVAgent::ProductCode[] = "ZV";
// From the project's version, as zevctl prints it too.
const char ZEVAgent::ProductVersion[] = ZEV_PRODUCT_VERSION;
const char ZEVAgent::ProductAffinity[] = "0000000000000000000000800000000000000000000";

ZEVAgent::ZEVAgent(const char* path) {
    ZEV_ENTRY("ZEVAgent::ZEVAgent", ZEV_PUBLIC);
    componentTrace = ZEVAgentFrameworkComponentTrace::createFromEnvironment(
        ZEVAgentFrameworkComponentTrace::DefaultMaxEntries);
    setInternalTraceLevel(internalTraceLevelFor(MOK6_GetEnv("ZEV_INTERNAL_TRACE", "NO")));
    if (!ZEV_PROTECT([&] { startUp(path); })) initializationOK = 0;
}

void ZEVAgent::startUp(const char* path) {
    ZEV_ENTRY("ZEVAgent::startUp", ZEV_PUBLIC);
    configParms = new ZEVConfigParms;
    parmFilePath = path ? path : MOK6_GetEnv("ZEV_PARM_FILE", "zev.xml");
    // Exception-workload anchors read their history bound from the agent-wide parameters.
    ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(&ZEVAgent::exceptionWorkloadHistoricalMax);
    ZEVReturnCode rc(configParms->readFromFile(parmFilePath.data()));
    if (rc.bad()) {
        // Messages 30 and 27 have told the operator why.
        ZEV_TRACE_FLOW("The parameter file %s could not be read", parmFilePath.data());
        initializationOK = 0;
        return;
    }
    RWCString restrictions;
    std::size_t slash = parmFilePath.last('/');
    if (slash != RW_NPOS) restrictions.append(parmFilePath.data(), slash + 1);
    restrictions.append("ZEVProfilerRestrictions.ini");
    buildProfilerRestrictionTable(restrictions.data());

    ZEVAgentConfigParms* agentParms = configParms->getAgentConfigParms();
    getProductEventCollector()->setMaxSamples(agentParms->getRetainProductEvents());

    AXO_SetAffinity(getProductAffinity());
    RWCString frameworkHost(AXO_GetHostname());
    managedSystemName = getHostName(frameworkHost);
    AXO_SetHostname(managedSystemName.data());
    AXO_RegisterAgentLoader(&ZEVAgent::LoadAgents);
    AXO_SetCurrency(2, 100);
    AXO_SetProduct(getProductCode(), getVersion());

    initializationOK = startTasks();
}

namespace {

// A folder the console could not write an answer to (TMPDIR, else /tmp, or the log folder
// after it), told as a failing system call is.
void reportAnswerFileTrouble(const std::string& what, const std::string& reason) {
    ZEVLogNumberedMessage(0, __FILE__, "ZEVAgent::reportAnswerFileTrouble", __LINE__, 30, what.c_str(),
                          reason.c_str());
}

// The folder of the agent's logs and console socket: it writes there anyway.
std::string logFolder() {
    std::string folder = MOK6_GetEnv("VUAXO_LOG_PATH", "");
    if (!folder.empty())
        return folder;
    char here[4096];
    return ::getcwd(here, sizeof here) ? here : ".";
}

}  // namespace

int ZEVAgent::collectorKindForVersion(const char* version) {
    const char* text = version ? version : "";
    switch (text[0]) {
    case '3': return ZEVAgentTasks::EPM35DataCollector;
    case '4': return ZEVAgentTasks::EPM40DataCollector;
    case '6':
        return RWCString(text).index("6.1") == 0 ? ZEVAgentTasks::EPM61DataCollector
                                                 : ZEVAgentTasks::EPM60DataCollector;
    default: return ZEVAgentTasks::EPM50DataCollector;
    }
}

ZEVAsynchronousTask* ZEVAgent::startTask(int kind, int port, int& missing) {
    ZEV_ENTRY("ZEVAgent::startTask", ZEV_PUBLIC);
    ZEVAgentTasks::Kind taskKind = static_cast<ZEVAgentTasks::Kind>(kind);
    ZEVAsynchronousTask* task = ZEVAgentTasks::create(taskKind, port);
    if (!task) {
        ZEV_TRACE_ERROR("The %s could not be made", ZEVAgentTasks::kindName(taskKind));
        ZEV_RETURN(task);
    }
    // A loop that started and reported trouble has told it itself (a PMI data collector without
    // its JVM serves on without PMI data); one that got no thread would be missing unnoticed.
    task->startBackgroundThread();
    if (const int error = task->threadStartError()) {
        ++missing;
        getLog()->LogError(__FILE__, "ZEVAgent::startTask", __LINE__, 3, 1,
                           ZEVThread::refusedThreadName(ZEVAgentTasks::kindName(taskKind)).c_str(), error);
        // The message gives the number alone.
        ZEV_TRACE_ERROR("The %s got no thread: %s; the agent does not start", ZEVAgentTasks::kindName(taskKind),
                        ZEVThread::refusalCause(error).c_str());
        // The PMI data collectors' kinds come first.
        if (kind < ZEVAgentTasks::LogFileCollector)
            getLog()->LogError(__FILE__, "ZEVAgent::startTask", __LINE__, 26);
    }
    ZEV_RETURN(task);
}

int ZEVAgent::startTasks() {
    ZEV_ENTRY("ZEVAgent::startTasks", ZEV_PUBLIC);
    RWCString version = ZEVAgentTasks::readWASVersion();
    ZEVSample::initKeyTable(version.data());
    ZEVAgentConfigParms* agentParms = configParms->getAgentConfigParms();
    if (version.data()[0] == '6' && agentParms->getWASInstanceRoot()[0] == '\0') {
        getLog()->LogError(__FILE__, "ZEVAgent::ZEVAgent", __LINE__, 141, "WASInstanceRoot",
                           parmFilePath.data());
        ZEV_RETURN(0);
    }
    int missing = 0;
    epmDataCollector = startTask(collectorKindForVersion(version.data()), 0, missing);
    if (!epmDataCollector) {
        ZEV_TRACE_ERROR("No PMI data collector for WebSphere version [%s]; the agent cannot start",
                        version.data());
        ZEV_RETURN(0);
    }
    // Without it no server is ever found: nothing else is started either.
    if (missing != 0) ZEV_RETURN(0);
    logFileCollector = startTask(ZEVAgentTasks::LogFileCollector, 0, missing);
    collectorPort = agentParms->getCollectorSessionPort();
    if (collectorPort == 0) collectorPort = 65535;
    // The listener admits collectors through this agent's servers and PMI data collector.
    ZEVProtocol::setAgentAdmission(&collectorAdmission);
    profilerSocketMonitor = startTask(ZEVAgentTasks::ProfilerSocketMonitor, collectorPort, missing);
    houseKeeper = startTask(ZEVAgentTasks::HouseKeeper, 0, missing);
    // An agent without a task it needs would say it started and serve without it for its life:
    // the start fails, each missing task named, and whoever started it may try again.
    if (missing != 0) ZEV_RETURN(0);
    AXO_RegisterCommandCallback(CommandPrefix, &ZEVAgent::handleVUCommand);
    // The console shows a command's result with its text.
    ConsoleSession::SetResultDescriber(
        [](long rc) { return ZEVReturnCode::getDescription(static_cast<unsigned>(rc)); });
    ConsoleSession::SetActionHelp(commandHelp());
    // A large answer that TMPDIR cannot take is written beside the logs, not kept in memory.
    ConsoleSession::SetAnswerFallback(logFolder(), &reportAnswerFileTrouble);
    AXO_SetCurrency(2, 10);
    ZEV_RETURN(1);
}

int ZEVAgent::exceptionWorkloadHistoricalMax() {
    ZEVAgent* agent = getAgent();
    ZEVAgentConfigParms* parms = agent ? agent->getConfigParms() : nullptr;
    return parms ? parms->getExceptionWorkloadHistoricalMax() : 10;
}

ZEVAgent::~ZEVAgent() {
    ZEV_ENTRY("ZEVAgent::~ZEVAgent", ZEV_PUBLIC);
    ZEVShutdownWatchdog watchdog;
    // A script's watcher tells the agent's parts of its end: none is told once they begin to go.
    // The scripts themselves run on, as the servers they start outlive the agent.
    ZEVSystemCommand::endWatching();
    ConsoleSession::SetAnswerFallback(std::string(), nullptr);
    // The collectors work on the servers' behalf: they stop before the servers go.
    watchdog.step("stopping the PMI data collector");
    if (epmDataCollector) epmDataCollector->shutdown();
    watchdog.step("stopping the log-file collector");
    if (logFileCollector) logFileCollector->shutdown();
    // Its sweeps walk a copy of the server list without the agent lock: it ends first.
    watchdog.step("stopping the housekeeper");
    if (houseKeeper) houseKeeper->shutdown();
    watchdog.step("destroying the application servers");
    destroyAppServers();
    // The listener runs until it is deleted: a collector's PING it takes now finds the registry
    // empty, and no server claims it. The housekeeper has ended already.
    watchdog.step("deleting the collector listener");
    delete profilerSocketMonitor;
    profilerSocketMonitor = nullptr;
    ZEVProtocol::setAgentAdmission(nullptr);
    watchdog.step("deleting the housekeeper");
    delete houseKeeper;
    houseKeeper = nullptr;
    watchdog.step("deleting the PMI data collector");
    delete epmDataCollector;
    epmDataCollector = nullptr;
    watchdog.step("deleting the log-file collector");
    delete logFileCollector;
    logFileCollector = nullptr;
    watchdog.step("deleting the configuration");
    ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(nullptr);
    delete configParms;
    configParms = nullptr;
    profilerRestrictionTable.clearAndDestroy();
    delete componentTrace;
    componentTrace = nullptr;
    // Every agent thread deregisters as it ends, and the thread table goes with the agent: say
    // whether any of them outlived the shut-down (this thread may be registered itself).
    int left = getThreadTable().numThreads() - (findThread() ? 1 : 0);
    if (left == 0)
        ZEV_TRACE_ALWAYS("Every agent thread has ended");
    else
        ZEV_TRACE_ALWAYS("%d agent threads are still registered at the end of the shut-down", left);
}

int ZEVAgent::Process(int argc, char** argv) {
    ZEV_ENTRY("ZEVAgent::Process", ZEV_PUBLIC);
    getLog()->LogMessage(__FILE__, "ZEVAgent::Process", __LINE__, 1);
    int result = 0;
    // A loop that an exception ended was not stopped: whoever started the agent is told.
    if (!ZEV_PROTECT([&] { result = dovmain(argc, argv); })) result = 1;
    ZEV_RETURN(result);
}

const char* ZEVAgent::getBinPath() { return MOK6_GetEnv("BinPath", ""); }

int ZEVAgent::saveComponentTraceEntry(ZEVAgentFrameworkComponentTraceEntry* entry) {
    if (!componentTrace) return 0;
    componentTrace->insert(entry);
    return 1;
}

ZEVAgentConfigParms* ZEVAgent::getConfigParms() const {
    return configParms ? configParms->getAgentConfigParms() : nullptr;
}

ZEVAppServerConfigParms* ZEVAgent::getConfigParms(const char* serverName) const {
    return configParms ? configParms->getAppServerConfigParms(serverName) : nullptr;
}

int ZEVAgent::isExcludedFromMonitoring(const char* serverName) const {
    return configParms ? configParms->isExcluded(serverName) : 0;
}

