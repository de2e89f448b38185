// The server of WebSphere 3 and 4: the factory, construction and destruction, the log-file
// scanner, a new process id and the short questions. Filing and the roll-up are in
// ZEVApplicationServerFiling.cpp, the collector connection in
// ZEVApplicationServerConnection.cpp, process control and the collection commands in
// ZEVApplicationServerOperations.cpp.
#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerV5.h"

#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/events/ZEVLogFile.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/records/ZEVStringAbbreviationTable.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSASRV");

const char ZEVApplicationServer::SubnodeNameSuffix[] = "ZEVB";
const char ZEVApplicationServer::SubnodeAffinity[] = "0000000000000000000000400000000000000000000";
static_assert(sizeof ZEVApplicationServer::SubnodeAffinity == 44, "the affinity has 43 characters");

ZEVApplicationServer* ZEVApplicationServer::buildNew(const char* name, _AppServerStatus status, _AppServerType type,
                                                     unsigned pid, const char* logFile, const char* errLogFile,
                                                     long long start) {
    ZEV_ENTRY("ZEVApplicationServer::buildNew", ZEV_PUBLIC);
    // Without a collector the version is empty and counts as a later one.
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    const char* version = collector ? collector->getWASVersion() : nullptr;
    char family = version ? version[0] : '\0';
    ZEVApplicationServer* server =
        family == '3' || family == '4'
            ? new ZEVApplicationServer(name, status, type, pid, logFile, errLogFile, start)
            : new ZEVApplicationServerV5(name, status, type, pid, logFile, errLogFile, start);
    if (server) server->init();
    ZEV_RETURN(server);
}

ZEVApplicationServer::ZEVApplicationServer(const char* name, _AppServerStatus initialStatus, _AppServerType type,
                                           unsigned pid, const char* logFile, const char* errLogFile,
                                           long long start)
    : ZEVApplicationServerBase(name, initialStatus, type, 1) {
    ZEV_ENTRY("ZEVApplicationServer::ZEVApplicationServer", ZEV_PUBLIC);
    processId = pid;
    startTime = start;
    if (configParms && !excluded) {
        logScanInterval = validateConfigValue(configParms->getLogScanInterval(), MinLogScanInterval,
                                              MaxLogScanInterval, 38, DefaultLogScanInterval);
        retainLogFileEvents = validateConfigValue(configParms->getRetainLogFileEvents(), MinRetainLogFileEvents,
                                                  MaxRetainLogFileEvents, 39, DefaultRetainLogFileEvents);
    }
    logFileName = logFile ? logFile : "";
    abbreviationTable = new ZEVStringAbbreviationTable(AbbreviationTableBuckets);
    errLogFileName = errLogFile ? errLogFile : "";
}

ZEVApplicationServer::ZEVApplicationServer(const char* name) : ZEVApplicationServerBase(name) { processId = 0; }

ZEVApplicationServer::~ZEVApplicationServer() {
    ZEV_ENTRY("ZEVApplicationServer::~ZEVApplicationServer", ZEV_PUBLIC);
    stopMonitors();
    workloadDataFlag = 0;
    gcDataFlag = 0;
    heapDataFlag = 0;
    lockAnalysisDataFlag = 0;
    stopProfilerCollection();
    shutdownSocket();
    {
        ZEVLockHold hold(logFileLock, ZEVExclusive);
        delete logFile;
        logFile = nullptr;
    }
    if (abbreviationTable) {
        abbreviationTable->clearAndDestroy();
        delete abbreviationTable;
        abbreviationTable = nullptr;
    }
}

void ZEVApplicationServer::stopMonitors() {
    // The monitors file samples, poll the collector and look up abbreviations through the
    // object's virtual operations: they end before anything goes. A monitor may sit in an
    // exchange with a collector that does not answer, so that exchange is cut first. A status
    // change carried out on its own thread ends with them.
    cutBlockedExchange();
    endStatusChangeSettler();
    stopEPMMonitorThread();
    stopProfilerMonitorThread(1);
}

void ZEVApplicationServer::init() {
    ZEV_ENTRY("ZEVApplicationServer::init", ZEV_PUBLIC);
    ZEVApplicationServerBase::init();
    // setLogFile stores the name it is given: hand it a copy.
    RWCString name(logFileName);
    setLogFile(name.data());
}

// ---- log file ----------------------------------------------------------------------------

void ZEVApplicationServer::setLogFile(const char* name) {
    ZEV_ENTRY("ZEVApplicationServer::setLogFile", ZEV_PUBLIC);
    if (!name) return;
    ZEVLockHold hold(logFileLock, ZEVExclusive);
    if (logFile && logFile->isNamed(name)) return;
    // The old scanner leaves the log-file collector before the new one joins it.
    delete logFile;
    logFile = nullptr;
    logFile = new ZEVLogFile(name, logScanInterval, retainLogFileEvents, this);
    logFileName = name;
}

int ZEVApplicationServer::collectingLogData() const {
    ZEVLockHold hold(logFileLock, ZEVShared);
    return logFile && logFile->successful() ? 1 : 0;
}

int ZEVApplicationServer::awaitingFirstLogScan() const {
    ZEVLockHold hold(logFileLock, ZEVShared);
    return !logFile || !logFile->openTried() ? 1 : 0;
}

// ---- process id --------------------------------------------------------------------------

void ZEVApplicationServer::noteProcessId(unsigned pid) {
    ZEV_ENTRY("ZEVApplicationServer::noteProcessId", ZEV_PUBLIC);
    if (pid == processId) return;
    // A new process: its collector connection and every sample of the old one are void.
    processId = pid;
    statusChangeNoted.fetch_or(ProcessReplaced);
}

// ---- short questions -----------------------------------------------------------------------

const char* ZEVApplicationServer::getSubnodeNameSuffix() const { return SubnodeNameSuffix; }
const char* ZEVApplicationServer::getSubnodeAffinity() const { return SubnodeAffinity; }
int ZEVApplicationServer::isPMISupported() { return 1; }
int ZEVApplicationServer::collectingPMIData() const { return isPmiEnabled(); }
int ZEVApplicationServer::collectingProfilerData() const { return profilerDataFlag; }
int ZEVApplicationServer::collectingWorkloadData() const { return workloadDataFlag; }
int ZEVApplicationServer::collectingGCData() const { return gcDataFlag; }
int ZEVApplicationServer::collectingHeapData() const { return heapDataFlag; }
int ZEVApplicationServer::collectingLockAnalysisData() const { return lockAnalysisDataFlag; }
int ZEVApplicationServer::isConnectedWithProfiler() const { return profilerConnection.load() ? 1 : 0; }

const char* ZEVApplicationServer::getVerboseGCLogFile() const {
    return verboseGCLogFileName.isNull() ? nullptr : verboseGCLogFileName.data();
}
