// What a server does for a Take Action command: process control (start, stop, recycle,
// restart of applications, thread kill, JVM dump), the collector set-up and the
// server-side collection commands, for both server classes.
#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerV5.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSASOP");

unsigned ZEVApplicationServer::startAppServer() { return 0; }
unsigned ZEVApplicationServer::stopAppServer() { return 0; }
unsigned ZEVApplicationServer::recycleAppServer() { return 0; }
unsigned ZEVApplicationServer::restartApps(const char*, const char*, const char*) { return 0; }
unsigned ZEVApplicationServer::killThread(unsigned) {
    return static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr);
}
unsigned ZEVApplicationServer::dumpJVM() {
    return static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr);
}

unsigned ZEVApplicationServer::setupProfiler(int enable, int port, const char* text) {
    return ZEVApplicationServerBase::setupProfiler(enable, port, text);
}

unsigned ZEVApplicationServer::processGCCollectData(int action, unsigned frequency, int discard,
                                                    unsigned maxRecords) {
    return ZEVApplicationServerBase::processGCCollectData(action, frequency, discard, maxRecords);
}

unsigned ZEVApplicationServer::handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType type,
                                                            const char* text) {
    return ZEVApplicationServerBase::handleWADetailedTraceCommand(type, text);
}

unsigned ZEVApplicationServer::handleCollectHeapDataCommand(const char* classes, const char* level, int remember) {
    return ZEVApplicationServerBase::handleCollectHeapDataCommand(classes, level, remember);
}

unsigned ZEVApplicationServer::handleCollectMonitorAccessCommand(int level, int minimumCost, int remember) {
    return ZEVApplicationServerBase::handleCollectMonitorAccessCommand(level, minimumCost, remember);
}

unsigned ZEVApplicationServer::handleSetInflightThreshold(unsigned threshold) {
    return ZEVApplicationServerBase::handleSetInflightThreshold(threshold);
}

unsigned ZEVApplicationServer::handleSetCapturePercent(int workloadPercent, int heapPercent) {
    return ZEVApplicationServerBase::handleSetCapturePercent(workloadPercent, heapPercent);
}

unsigned ZEVApplicationServer::handleRefreshInstrumentationRequest(const char* fileName, const char* text) {
    return ZEVApplicationServerBase::handleRefreshInstrumentationRequest(fileName, text);
}

// ---- WebSphere 5 and later ---------------------------------------------------------------

unsigned ZEVApplicationServerV5::setupProfiler(int enable, int port, const char* text) {
    return ZEVApplicationServer::setupProfiler(enable, port, text);
}

unsigned ZEVApplicationServerV5::recycleAppServer() { return ZEVApplicationServer::recycleAppServer(); }

unsigned ZEVApplicationServerV5::restartApps(const char* applications, const char* serverName,
                                             const char* hostName) {
    return ZEVApplicationServer::restartApps(applications, serverName, hostName);
}
