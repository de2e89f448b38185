// What a server does to its WebSphere process for a Take Action command: start, stop,
// recycle, restart of applications, thread kill and JVM dump, and the collector set-up, for
// both server classes.
//
// No shell runs: WebSphere's tools are reached through the configuration services, the recycle
// of version 5 and later too.
#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerV5.h"

#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/RestartAppsRequest.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/protocol/ZEVDumpJVMRequest.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWOrdered.h"
#include "platform/rw/RWOrderedIterator.h"
#include "platform/services/MOK6.h"

#include <atomic>
#include <cstring>
#include <memory>

ZEV_TRACE_UNIT("ZEVSASOP");

namespace {

const unsigned NotActive = ZEVReturnCode::ThePMICollectorNotActive;
const unsigned Refused = ZEVReturnCode::AnInvalidResponseReceivedSocketConnection;
// The commands a failed script is told of, as the operator gives them, and the scripts.
const char* const StartCommandText = "StartAppSvr";
const char* const StopCommandText = "StopAppSvr";
const char* const RecycleCommandText = "RecycleAppSvr";
const char* const StartScriptText = "the start script";
const char* const StopScriptText = "the stop script";

std::atomic<ZEVApplicationServer::Sleeper> recycleSleeper{nullptr};

// Hands the request to the collector's thread and waits for it: its completion code (34 when
// the collector does not serve). It yields no items.
unsigned completionOf(ZEVEPMDataCollector& collector, ZEVEPMDataCollector::EPMCollectionRequest& request) {
    collector.startProcessing(request);
    while (RWCollectable* item = request.get()) delete item;
    return request.getReturnCode();
}

// The configuration services of the installed WebSphere, with the PMI client's host name.
ZEVEPMConfigServices* configServices(const char*& hostName) {
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    hostName = collector ? collector->getEPMHostName() : "";
    return collector ? collector->getConfigServices() : nullptr;
}

// A server name that may be one argument of WebSphere's scripts: not empty, no leading "-",
// no "/", no control character and nothing a shell would read as syntax, since the scripts
// are shell scripts that pass it on.
bool isScriptArgument(const char* name) {
    if (!name || !*name || *name == '-') return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || std::strchr("/;&|$`<>()\\\"'*?[]{}~!#", c)) return false;
    }
    return true;
}

}  // namespace

ZEVApplicationServer::Sleeper ZEVApplicationServer::setRecycleSleeper(Sleeper sleeper) {
    return recycleSleeper.exchange(sleeper);
}

unsigned ZEVApplicationServer::startAppServer() {
    ZEV_ENTRY("ZEVApplicationServer::startAppServer", ZEV_PUBLIC);
    // A stop asked for before stays as it is: the process it stops may still be ending, and the
    // one started comes with a process id of its own, which the status rounds file at once.
    // The server's data collection stays as it is too: a start that starts nothing (the server
    // runs already, its script cannot be run) leaves the running process collecting, and a new
    // process voids the old one's collection once its id is filed, its collector switching it on
    // again at its admission.
    const char* hostName = "";
    ZEVEPMConfigServices* services = configServices(hostName);
    // A start script that goes on after the answer may still fail (the server runs already):
    // the operator is told.
    ZEV_RETURN(services ? static_cast<unsigned>(services->startAppServerWatchingScript(
                              getResourceName(), hostName, scriptWatcher(StartCommandText, StartScriptText)))
                        : NotActive);
}

unsigned ZEVApplicationServer::stopAppServer() {
    ZEV_ENTRY("ZEVApplicationServer::stopAppServer", ZEV_PUBLIC);
    OperatorStop stop(*this);
    const char* hostName = "";
    ZEVEPMConfigServices* services = configServices(hostName);
    if (!services) ZEV_RETURN(stop.done(NotActive));
    // Only a stop that runs holds the server and cuts its collector; a stop script that goes on
    // after the answer may still fail, and the stop is then over.
    ZEV_RETURN(stop.done(static_cast<unsigned>(services->stopAppServerWatchingScript(
        getResourceName(), hostName, scriptWatcher(StopCommandText, StopScriptText, stop.endRecordLater()), [&] {
            stop.begin();
            dropConnectionForStop();
        }))));
}

unsigned ZEVApplicationServer::recycleAppServer() {
    ZEV_ENTRY("ZEVApplicationServer::recycleAppServer", ZEV_PUBLIC);
    unsigned rc = stopAppServer();
    if (rc != 0) ZEV_RETURN(rc);
    Sleeper sleeper = recycleSleeper.load();
    for (int wait = 0; wait < RecycleWaits && status != Stopped; ++wait) {
        (sleeper ? sleeper : &MOK6_Sleep)(RecycleWaitSeconds);
        ping();
    }
    if (status != Stopped) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ApplicationServerNotStopped));
    ZEV_RETURN(startAppServer());
}

unsigned ZEVApplicationServer::restartApps(const char* applications, const char*, const char* hostName) {
    ZEV_ENTRY("ZEVApplicationServer::restartApps", ZEV_PUBLIC);
    const char* ignored = "";
    ZEVEPMConfigServices* services = configServices(ignored);
    if (!services) ZEV_RETURN(NotActive);
    RWOrdered restarted;
    unsigned rc = services->restartApplications(applications, getResourceName(), hostName, &restarted);
    const char* function = "ZEVApplicationServer::restartApps";
    if (rc == 0 && restarted.entries() != 0) {
        RWOrderedIterator next(restarted);
        while (RWCollectable* item = next())
            ZEVLogNumberedMessage(0, __FILE__, function, __LINE__, 97, static_cast<RWCollectableString*>(item)->data());
    } else if (rc == 0) {
        ZEVLogNumberedMessage(1, __FILE__, function, __LINE__, 131, applications ? applications : "");
        rc = ZEVReturnCode::NoApplicationsWereRestarted;
    }
    restarted.clearAndDestroy();
    ZEV_RETURN(rc);
}

unsigned ZEVApplicationServer::sendProcessRequest(const ZEVRequest& request) {
    ZEV_ENTRY("ZEVApplicationServer::sendProcessRequest", ZEV_PRIVATE);
    // No poll of the profiler monitor comes between the request and its response.
    ZEVLockHold hold(profilerLock, ZEVExclusive);
    ZEVSocketConnection* connection = profilerConnection.load();
    if (!connection) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr));
    long long data = 0;
    RWCString text;
    unsigned rc = sendRequestToProfiler(connection, request, socketReceiveTimeout, ResponseExpected, &data, &text);
    if (rc == Refused) {
        // A refusal without a code of its own stays a refusal: it must never read as success.
        if (data != 0) rc = static_cast<unsigned>(data);
        handleProfilerError(ZEVReturnCode(rc), text.data());
    } else if (rc != 0) {
        socketError(ZEVReturnCode(rc));
    }
    ZEV_RETURN(rc);
}

unsigned ZEVApplicationServer::killThread(unsigned threadId) { return sendProcessRequest(ZEVKillThreadRequest(threadId)); }

unsigned ZEVApplicationServer::dumpJVM() { return sendProcessRequest(ZEVDumpJVMRequest()); }

unsigned ZEVApplicationServer::setupProfiler(int wla, int verboseGC, const char* instrFileName) {
    ZEV_ENTRY("ZEVApplicationServer::setupProfiler", ZEV_PUBLIC);
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (!collector) ZEV_RETURN(NotActive);
    ZEV_RETURN(collector->setupProfiler(this, wla, verboseGC, instrFileName));
}

// ---- WebSphere 5 and later ---------------------------------------------------------------

unsigned ZEVApplicationServerV5::setupProfiler(int wla, int verboseGC, const char* instrFileName) {
    ZEV_ENTRY("ZEVApplicationServerV5::setupProfiler", ZEV_PUBLIC);
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (!collector) ZEV_RETURN(NotActive);
    std::unique_ptr<ZEVEPMDataCollector::EPMConfigurationSetupRequest> request(
        collector->makeConfigurationSetupRequest(getServerPMIName(), wla, verboseGC, instrFileName));
    if (!request) ZEV_RETURN(0u);
    ZEV_RETURN(completionOf(*collector, *request));
}

unsigned ZEVApplicationServerV5::recycleAppServer() {
    ZEV_ENTRY("ZEVApplicationServerV5::recycleAppServer", ZEV_PUBLIC);
    OperatorStop stop(*this);
    ZEV_RETURN(stop.done(runRecycleScripts(stop)));
}

unsigned ZEVApplicationServerV5::runRecycleScripts(OperatorStop& operatorStop) {
    ZEV_ENTRY("ZEVApplicationServerV5::runRecycleScripts", ZEV_PRIVATE);
    const char* hostName = "";
    ZEVEPMConfigServices* services = configServices(hostName);
    if (!services) ZEV_RETURN(NotActive);
    const char* name = getResourceName();
    if (!isScriptArgument(name)) {
        ZEV_TRACE_ERROR("Server name refused for the recycle: %s", name);
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidApplicationServerNamePassedStopAppServerCommand));
    }
    // The stop and the start run as StopAppSvr and StartAppSvr run them. Only a stop that runs
    // holds the server and cuts its collector. A stop script that failed may have stopped
    // nothing: the status rounds file what they find again, and the operator is told; the start
    // still follows, as the recycle's two steps always run. A start script that fails once the
    // recycle has answered (the server runs already) is told.
    ZEV_RETURN(static_cast<unsigned>(services->recycleAppServerWatchingScripts(
        name, hostName,
        [&] {
            operatorStop.begin();
            dropConnectionForStop();
        },
        [&](const ZEVSystemCommand::End& end) {
            operatorStop.endRecord();
            tellFailedScript(RecycleCommandText, name, StopScriptText, end, "the start script is run all the same");
        },
        scriptWatcher(RecycleCommandText, StartScriptText))));
}

unsigned ZEVApplicationServerV5::restartApps(const char* applications, const char* serverName,
                                             const char* hostName) {
    ZEV_ENTRY("ZEVApplicationServerV5::restartApps", ZEV_PUBLIC);
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (!collector) ZEV_RETURN(NotActive);
    ZEVEPMDataCollector::RestartAppsRequest request(applications, serverName, hostName);
    ZEV_RETURN(completionOf(*collector, request));
}
