// The server-side collection commands: one request to the data collector each (detailed
// workload trace, GC data, lock analysis, heap analysis, in-flight threshold, capture
// percents, instrumentation refresh), its operator message, and the setting remembered so
// that a new collector connection is given it again.
//
// Remembered settings are written under settingsMutex, after the exchange: the replay of a
// new connection reads them under it on the listener's thread (and calls these operations
// itself, while it holds profilerLock, which sendProfilerCollectionRequest takes again).
#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVSuccessfulHeapAnalysisCollectionRequest.h"

#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/protocol/ZEVCollectGCData.h"
#include "agent/protocol/ZEVMonitorCollectionRequest.h"
#include "agent/protocol/ZEVRefreshInstrumentationRequest.h"
#include "agent/protocol/ZEVSetCapturePercentRequest.h"
#include "agent/protocol/ZEVSetInflightThreshold.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVTrace.h"

#include <cstdio>

// Sends single collection commands to the server's data collector and reports each outcome to the
// operator. Each handler builds one protocol request, sends it through sendCommandRequest, and on
// failure logs or traces the outcome's code, cause and text. On success it updates the matching
// collection flag and, where the command is replayed on a new connection, records the setting
// under settingsMutex after the exchange. The heap and lock handlers remember only when asked to,
// which lets replays re-send without recording twice.
ZEV_TRACE_UNIT("ZEVSASCM");

// Passes the caller's file and line along with the message number and its arguments.
#define ZEV_SERVER_MESSAGE(error, function, ...) ZEVLogNumberedMessage(error, __FILE__, function, __LINE__, __VA_ARGS__)

namespace {

const unsigned NotConnected = ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr;

// The level texts of message 92.
const char* lockLevelText(int level) {
    static const char* const Texts[] = {"Disabled", "Enabled", "High"};
    // Only levels 0 to 2 have a text; any other level is shown as "Unknown".
    return level >= 0 && level < 3 ? Texts[level] : "Unknown";
}

}  // namespace

// Sends a start or stop of the detailed workload trace, adding the detail text only when it is
// non-empty. A failure is traced, not logged, and nothing is remembered.
unsigned ZEVApplicationServer::handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType type,
                                                            const char* text) {
    ZEV_ENTRY("ZEVApplicationServer::handleWADetailedTraceCommand", ZEV_PUBLIC);
    ZEVWADetailedTrace request(type);
    if (text && *text) request.saveStringData(ZEVWADetailedTrace::DetailKey, text);
    CommandOutcome outcome = sendCommandRequest(request, false);
    if (outcome.rc != 0)
        ZEV_TRACE_ERROR("Start or stop WA Trace failed.  RC = %i  Response = %i", static_cast<int>(outcome.rc),
                        static_cast<int>(outcome.data));
    ZEV_RETURN(outcome.rc);
}

// Refuses an excluded or unconnected server before sending. Without a verbose GC log file it logs
// message 120 and returns that code. On success the setting is remembered whatever the caller, the
// GC flag follows the action, and the monitor is woken to re-read what it polls.
unsigned ZEVApplicationServer::processGCCollectData(int action, unsigned frequency, int discard, unsigned maxRecords) {
    ZEV_ENTRY("ZEVApplicationServer::processGCCollectData", ZEV_PUBLIC);
    const char* function = "ZEVApplicationServer::processGCCollectData";
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    if (!isConnectedWithProfiler()) ZEV_RETURN(NotConnected);
    const char* logFile = getVerboseGCLogFile();
    if (!logFile) {
        const unsigned rc = ZEVReturnCode::VerboseGcOutputLogFileNotSpecified;
        ZEV_SERVER_MESSAGE(1, function, 120, getResourceName(), ZEVReturnCode::getDescription(rc));
        ZEV_RETURN(rc);
    }
    ZEVCollectGCData request(action ? ZEVCollectGCData::StartCollect : ZEVCollectGCData::StopCollect, logFile,
                             frequency, static_cast<ZEVCollectGCData::_DiscardAction>(discard), maxRecords);
    CommandOutcome outcome = sendCommandRequest(request, true);
    if (outcome.rc != 0) {
        ZEV_REQUEST_FAILURE(function, 123, getResourceName(), outcome.cause.data(), outcome.text.data());
        ZEV_RETURN(outcome.rc);
    }
    {
        ZEVMutexHold hold(&settingsMutex);
        gcCollectRequested = 1;
        gcCollectAction = action;
        // A stop stores a fixed frequency rather than the one it was given.
        gcPollFrequency = action ? static_cast<int>(frequency) : 60;
    }
    if (action) {
        startedCollectingGCData(1);
        ZEV_SERVER_MESSAGE(0, function, 122, getResourceName());
    } else {
        startedCollectingGCData(0);
        // A stop also retires the server's GC anchors.
        markResourceAnchorsLogicallyDeleted(ZEVSample::GarbageCollectionDataSource);
    }
    wakeupBackgroundProfilerMonitor();
    ZEV_RETURN(0u);
}

// A failure clears the lock-analysis flag, and a not-connected answer is not traced. On success,
// level 0 clears the flag and any other level sets it. The level is remembered only when remember
// is set, and message 92 is skipped when the lock replay marked this level as already sent.
unsigned ZEVApplicationServer::handleCollectMonitorAccessCommand(int level, int minimumCost, int remember) {
    ZEV_ENTRY("ZEVApplicationServer::handleCollectMonitorAccessCommand", ZEV_PUBLIC);
    const char* function = "ZEVApplicationServer::handleCollectMonitorAccessCommand";
    ZEVMonitorCollectionRequest request(level, minimumCost);
    CommandOutcome outcome = sendCommandRequest(request, false);
    if (outcome.rc != 0) {
        startedCollectingLockAnalysisData(0);
        if (outcome.rc != NotConnected)
            ZEV_TRACE_ERROR("Set Monitor Access Collection Level request failed.  RC = %i  Response = %i",
                            static_cast<int>(outcome.rc), static_cast<int>(outcome.data));
        ZEV_REQUEST_FAILURE(function, 129, getResourceName(), outcome.cause.data());
        ZEV_RETURN(outcome.rc);
    }
    // Level 0 switches lock analysis off: the server no longer shows it collected.
    startedCollectingLockAnalysisData(level != 0 ? 1 : 0);
    bool repeated = false;
    {
        ZEVMutexHold hold(&settingsMutex);
        if (remember) {
            // A remembered level 0 makes both replays skip lock analysis on later connections.
            lockAnalysisLevel = level;
            lockAnalysisMinCost = minimumCost;
        }
        repeated = lockLevelRepeated;
    }
    if (!repeated) ZEV_SERVER_MESSAGE(0, function, 92, getResourceName(), lockLevelText(level), minimumCost);
    ZEV_RETURN(0u);
}

// Converts the level text first, so an invalid level returns without sending. Non-empty classes
// start heap collection and, if remember is set, append a request to the list, which takes
// ownership of it. Null or empty classes stop collection and, if remember is set, delete every
// remembered request.
unsigned ZEVApplicationServer::handleCollectHeapDataCommand(const char* classes, const char* level, int remember) {
    ZEV_ENTRY("ZEVApplicationServer::handleCollectHeapDataCommand", ZEV_PUBLIC);
    ZEVReturnCode levelRc;
    ZEVHeapCollectionRequest::_HeapCollectionLevel heapLevel = convertHeapCollectionLevel(level, levelRc);
    if (levelRc.bad()) ZEV_RETURN(static_cast<unsigned>(levelRc));
    ZEVHeapCollectionRequest request(classes, heapLevel);
    CommandOutcome outcome = sendCommandRequest(request, false);
    if (outcome.rc != 0) {
        ZEV_TRACE_ERROR("Collect Heap Data Collection request failed.  RC = %i  Response = %i",
                        static_cast<int>(outcome.rc), static_cast<int>(outcome.data));
        ZEV_RETURN(outcome.rc);
    }
    if (classes && *classes) {
        startedCollectingHeapData(1);
        if (remember) {
            ZEVMutexHold hold(&settingsMutex);
            // Each remembered call appends its own entry and keeps the level text as given, so
            // replay converts it again.
            heapAnalysisRequests.append(new SuccessfulHeapAnalysisCollectionRequest(classes, level));
        }
        ZEV_SERVER_MESSAGE(0, "ZEVApplicationServer::handleCollectHeapDataCommand", 87, getResourceName(), classes,
                           level);
    } else {
        startedCollectingHeapData(0);
        if (remember) {
            ZEVMutexHold hold(&settingsMutex);
            heapAnalysisRequests.clearAndDestroy();
        }
    }
    ZEV_RETURN(0u);
}

// On success the threshold is remembered and message 88 is logged; a failure logs message 89 and
// leaves the remembered value unchanged.
unsigned ZEVApplicationServer::handleSetInflightThreshold(unsigned threshold) {
    ZEV_ENTRY("ZEVApplicationServer::handleSetInflightThreshold", ZEV_PUBLIC);
    const char* function = "ZEVApplicationServer::handleSetInflightThreshold";
    ZEVSetInflightThreshold request(threshold);
    CommandOutcome outcome = sendCommandRequest(request, true);
    if (outcome.rc != 0) {
        ZEV_REQUEST_FAILURE(function, 89, getResourceName(), outcome.cause.data(), outcome.text.data());
        ZEV_RETURN(outcome.rc);
    }
    {
        ZEVMutexHold hold(&settingsMutex);
        inflightThreshold = static_cast<int>(threshold);
    }
    ZEV_SERVER_MESSAGE(0, function, 88, getResourceName(), static_cast<int>(threshold));
    ZEV_RETURN(0u);
}

unsigned ZEVApplicationServer::handleSetCapturePercent(int workloadPercent, int heapPercent) {
    ZEV_ENTRY("ZEVApplicationServer::handleSetCapturePercent", ZEV_PUBLIC);
    const char* function = "ZEVApplicationServer::handleSetCapturePercent";
    ZEVSetCapturePercentRequest request(workloadPercent, heapPercent);
    CommandOutcome outcome = sendCommandRequest(request, true);
    if (outcome.rc != 0) {
        ZEV_REQUEST_FAILURE(function, 91, getResourceName(), outcome.cause.data(), outcome.text.data());
        ZEV_RETURN(outcome.rc);
    }
    // A percent of 0 is sent but leaves the remembered one as it was.
    char workloadText[30] = "", heapText[30] = "";
    {
        ZEVMutexHold hold(&settingsMutex);
        if (workloadPercent != 0) workloadCapturePercent = workloadPercent;
        if (heapPercent != 0) heapCapturePercent = heapPercent;
    }
    if (workloadPercent != 0) std::snprintf(workloadText, sizeof workloadText, "Workload Percent: %i", workloadPercent);
    if (heapPercent != 0) std::snprintf(heapText, sizeof heapText, "HeapPercent: %i", heapPercent);
    ZEV_SERVER_MESSAGE(0, function, 90, getResourceName(), workloadText, heapText);
    ZEV_RETURN(0u);
}

// Not remembered. Applications are restarted only when the refresh succeeded and the list is
// non-empty. A failed restart replaces the cause with its description, so message 96 reports
// whichever step failed.
unsigned ZEVApplicationServer::handleRefreshInstrumentationRequest(const char* fileName, const char* applications) {
    ZEV_ENTRY("ZEVApplicationServer::handleRefreshInstrumentationRequest", ZEV_PUBLIC);
    const char* function = "ZEVApplicationServer::handleRefreshInstrumentationRequest";
    ZEVRefreshInstrumentationRequest request(fileName);
    CommandOutcome outcome = sendCommandRequest(request, true);
    unsigned rc = outcome.rc;
    // Copied so that a failed restart can replace the refresh's cause and text.
    RWCString cause = outcome.cause, text = outcome.text;
    if (rc == 0 && applications && *applications) {
        ZEVEPMDataCollector* collector = getEPMDataCollector();
        // An empty host name is passed when the server has no EPM data collector.
        rc = restartApps(applications, getResourceName(), collector ? collector->getEPMHostName() : "");
        if (rc != 0) {
            cause = ZEVReturnCode::getDescription(rc);
            text = "";
        }
    }
    if (rc == 0)
        ZEV_SERVER_MESSAGE(0, function, 95, getResourceName(), fileName ? fileName : "",
                           applications ? applications : "");
    else
        ZEV_SERVER_MESSAGE(1, function, 96, getResourceName(), cause.data(), text.data());
    ZEV_RETURN(rc);
}
