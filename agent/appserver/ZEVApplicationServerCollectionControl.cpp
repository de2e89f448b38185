// Profiler collection control of a server: the JVMSTAT start or change of a collection,
// the initiate request a new collector connection replays, the operator messages of the
// collector's error codes, the replay of the remembered (else configured) collections, and
// the level keywords of a heap analysis.
//
// Lock order: the server lock is taken inside an exchange (which holds the connection's
// lock), never around one. So the JVMSTAT path decides under the server lock, lets it go,
// and only then sends.
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/appserver/ZEVSuccessfulHeapAnalysisCollectionRequest.h"

#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <strings.h>

#include <cstring>
#include <utility>
#include <vector>

// Starts, changes and stops profiler data collection for one server, and replays its remembered or
// configured collections when a collector connects. startProfilerDataCollection stores the request
// under the server lock and then picks a stop, modify or start exchange; startProfilerCollection
// builds its initiate request from those stored fields. The startDefault… methods each copy the
// remembered settings under settingsMutex, then re-issue the matching command and fall back to the
// configuration where nothing was remembered. The workload and lock replays share
// replayedLockLevel/replayedLockMinCost so a lock level already sent is not announced twice.
// handleProfilerError and convertHeapCollectionLevel turn collector codes and level texts into
// messages and levels.
ZEV_TRACE_UNIT("ZEVSACCT");

namespace {

// Returns null when there is no agent environment; every caller then skips its message.
const ZEV_Log* agentLog() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    return environment ? environment->getLog() : nullptr;
}

const unsigned Excluded = ZEVReturnCode::TheApplicationServerExcludedMonitoring;
// The code of a request the collector answered but refused; unlike other failures it does not drop
// the connection.
const unsigned Refused = ZEVReturnCode::AnInvalidResponseReceivedSocketConnection;
// The collector's "Profiler is currently not available": expected while it starts up.
const unsigned ProfilerNotAvailable = ZEVReturnCode::ProfilerNotAvailable;

}  // namespace

// Each row holds a collector code, the message logged for it, and how many of the resource name
// and caller text that message takes (2, 1 or 0).
const ZEVApplicationServerBase::ProfilerErrorRow ZEVApplicationServerBase::ErrTable[] = {
    {65, 40, 2}, {66, 41, 1}, {67, 42, 1}, {68, 43, 1}, {69, 44, 1}, {70, 45, 1},
    {71, 46, 1}, {72, 47, 1}, {73, 48, 1}, {74, 49, 1}, {75, 50, 1}, {82, 59, 0},
};
// Derived from the array's size, so it follows any rows added to the table.
const int ZEVApplicationServerBase::SizeOfProfErrorTable =
    static_cast<int>(sizeof(ErrTable) / sizeof(ErrTable[0]));

// Each keyword also matches any case-insensitive prefix of at least minimumAbbreviation
// characters.
const ZEVApplicationServerBase::HeapLevelKeyword ZEVApplicationServerBase::KeywordTable[] = {
    {"NONE", 1, ZEVHeapCollectionRequest::None},
    {"LOW", 1, ZEVHeapCollectionRequest::Low},
    {"MEDIUM", 1, ZEVHeapCollectionRequest::Medium},
    {"HIGH", 1, ZEVHeapCollectionRequest::High},
};
const int ZEVApplicationServerBase::KeywordTableSize =
    static_cast<int>(sizeof(KeywordTable) / sizeof(KeywordTable[0]));

// Returns 0, a letter-parsing error, Excluded, or the code of the stop, modify or start it carries
// out. A stopAfter of 0 or less clears the stop time, negative intervals keep the current ones,
// and null texts keep the current class and ignored-method lists.
unsigned ZEVApplicationServerBase::startProfilerDataCollection(RWCString& letters, int stopAfter, int sampleInterval,
                                                               int cpuSampleInterval, const char* classes,
                                                               const char* ignoredMethods) {
    ZEV_ENTRY("ZEVApplicationServerBase::startProfilerDataCollection", ZEV_PUBLIC);
    // An excluded server records nothing, not even the intervals.
    if (excluded) ZEV_RETURN(Excluded);
    ZEVReturnCode letterRc;
    // A bad letter set returns before any field is touched.
    long long mask = determineProfilerCollectionType(letters, &letterRc);
    if (letterRc.bad()) ZEV_RETURN(static_cast<unsigned>(letterRc));

    lock(ZEVExclusive);
    profilerCollectionTypes = getProfilerCollectionType(mask);
    if (stopAfter > 0) {
        profilerStopAfter = stopAfter;
        // Example: stopAfter 300 at clock second 1000 gives a stop time of 1300.
        profilerStopTime = ZEVSteadyClock::seconds() + static_cast<unsigned long>(stopAfter);
    } else {
        profilerStopTime = 0;
    }
    if (sampleInterval >= 0) profilerSampleInterval = sampleInterval;
    if (cpuSampleInterval >= 0) profilerCpuSampleInterval = cpuSampleInterval;
    if (classes) profilerClasses = classes;
    if (ignoredMethods) profilerIgnoreMethods = ignoredMethods;
    bool modify = false, start = false;
    RWCString classMasks, ignored;
    // An empty mask means stop; the stored mask is left alone on that path.
    if (mask != 0) {
        // A running collection is modified in place rather than started again.
        modify = collectingProfilerData() != 0;
        if (!modify) {
            // The mask is stored even without a connection, so the next connection's replay starts
            // it.
            profilerCollectionMask = mask;
            start = isConnectedWithProfiler() != 0;
            // The start sets the stop time once the collector has taken it. One that came due
            // while the start is under way would find nothing on to stop and take away the mask
            // of the collection that then runs.
            if (start) profilerStopTime = 0;
        }
        // Copied under the lock, because the modify request is sent after the lock is released.
        classMasks = profilerClasses;
        ignored = profilerIgnoreMethods;
    }
    release(ZEVExclusive);
    // The monitor re-reads its interval and stop time.
    wakeupBackgroundProfilerMonitor();

    // A stop the collector refuses answers with its code, as every refused request does.
    if (mask == 0) ZEV_RETURN(stopProfilerCollection());
    // Sends the mask itself, not the stored one, which modifyProfilerCollection stores again.
    if (modify) ZEV_RETURN(modifyProfilerCollection(mask, classMasks.data(), ignored.data()));
    // Without a collector the mask waits for the next connection.
    if (!start) ZEV_RETURN(0u);
    // Reached only when connected and not already collecting.
    unsigned rc = startProfilerCollection();
    // A failed start clears the mask, so a later connection does not replay a start the collector
    // refused.
    if (rc != 0) {
        lock(ZEVExclusive);
        profilerCollectionMask = 0;
        release(ZEVExclusive);
        startedCollectingProfilerData(0);
    } else {
        startedCollectingProfilerData(1);
    }
    ZEV_RETURN(rc);
}

// Sends an initiate request built from the stored mask, intervals and lists. On success it logs,
// arms the stop time from profilerStopAfter and marks the server as collecting. A refusal returns
// the collector's own code when it sent one; any other failure is returned unchanged.
unsigned ZEVApplicationServerBase::startProfilerCollection() {
    ZEV_ENTRY("ZEVApplicationServerBase::startProfilerCollection", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(Excluded);
    // Interval 0 retires every profiler anchor, whatever poll made it, so the new collection
    // starts from none.
    removeObsoleteResourceAnchors(ZEVSample::ProfilerDataSource, 0);
    lock(ZEVShared);
    // Built under the shared lock, so a concurrent start or modify cannot change fields halfway
    // through.
    ZEVInitiateCollectionRequest request(profilerCollectionMask, static_cast<unsigned>(profilerCpuSampleInterval),
                                         profilerClasses.data(), profilerIgnoreMethods.data(),
                                         static_cast<unsigned>(profilerSampleInterval));
    release(ZEVShared);
    long long data = 0;
    // The refusal's code, if any, arrives in data.
    unsigned rc = sendInitProfilerCollectionRequest(request, &data);
    if (rc == 0) {
        if (const ZEV_Log* log = agentLog())
            log->LogError(__FILE__, "ZEVApplicationServerBase::startProfilerCollection", __LINE__, 13,
                          getResourceName());
        // The stop time is in place before the monitor is woken to honour it.
        lock(ZEVExclusive);
        // A profilerStopAfter of 0 means no stop time at all.
        profilerStopTime = profilerStopAfter != 0
                               ? ZEVSteadyClock::seconds() + static_cast<unsigned long>(profilerStopAfter)
                               : 0;
        release(ZEVExclusive);
        startedCollectingProfilerData(1);
    } else if (rc == Refused) {
        // A refusal that names no code of its own stays a refusal: it must never read as 0.
        if (data != 0) rc = static_cast<unsigned>(data);
        // ProfilerNotAvailable is still returned, but no operator message is logged for it.
        if (rc != ProfilerNotAvailable) handleProfilerError(ZEVReturnCode(rc), "");
    }
    ZEV_RETURN(rc);
}

// Returns the not-active code unless a collection is running. Null texts keep the stored lists.
// Because no data pointer is passed, a refusal comes back as Refused and not as the collector's
// own code.
unsigned ZEVApplicationServerBase::modifyProfilerCollection(long long mask, const char* classes,
                                                            const char* ignoredMethods) {
    ZEV_ENTRY("ZEVApplicationServerBase::modifyProfilerCollection", ZEV_PUBLIC);
    if (!collectingProfilerData()) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr));
    lock(ZEVExclusive);
    profilerCollectionMask = mask;
    if (classes) profilerClasses = classes;
    if (ignoredMethods) profilerIgnoreMethods = ignoredMethods;
    ZEVInitiateCollectionRequest request(mask, static_cast<unsigned>(profilerCpuSampleInterval), profilerClasses.data(),
                                         profilerIgnoreMethods.data(), static_cast<unsigned>(profilerSampleInterval));
    release(ZEVExclusive);
    // The server lock is released before sending, as the lock order requires.
    unsigned rc = sendInitProfilerCollectionRequest(request, nullptr);
    if (rc == 0)
        if (const ZEV_Log* log = agentLog())
            log->LogError(__FILE__, "ZEVApplicationServerBase::modifyProfilerCollection", __LINE__, 29,
                          getResourceName());
    ZEV_RETURN(rc);
}

// Looks up the code in ErrTable. The first matching row decides which message is logged and with
// how many arguments; a null text is logged as empty. An unmatched code is only traced, and
// without a log nothing is written.
void ZEVApplicationServerBase::handleProfilerError(const ZEVReturnCode& rc, const char* text) {
    ZEV_ENTRY("ZEVApplicationServerBase::handleProfilerError", ZEV_PUBLIC);
    for (const ProfilerErrorRow& row : ErrTable) {
        if (row.rc != static_cast<unsigned>(rc)) continue;
        const ZEV_Log* log = agentLog();
        if (!log) return;
        const char* function = "ZEVApplicationServerBase::handleProfilerError";
        if (row.shownParameters == 2)
            log->LogError(__FILE__, function, __LINE__, row.message, getResourceName(), text ? text : "");
        else if (row.shownParameters == 1)
            log->LogError(__FILE__, function, __LINE__, row.message, getResourceName());
        else
            log->LogError(__FILE__, function, __LINE__, row.message);
        return;
    }
    ZEV_TRACE_ERROR("Unable to interpret profiler error %i", static_cast<int>(static_cast<unsigned>(rc)));
}

// ---- replays of a new connection ----------------------------------------------------

unsigned ZEVApplicationServerBase::startDefaultWorkloadCollection() {
    // Replays this connection's workload trace, exception workload, lock analysis, in-flight
    // threshold and capture percents. Remembered settings win over configured ones, and the first
    // failure ends the chain. Without a workload class type nothing is replayed and 0 is returned.
    ZEV_ENTRY("ZEVApplicationServerBase::startDefaultWorkloadCollection", ZEV_PUBLIC);
    {
        ZEVMutexHold hold(&settingsMutex);
        // Cleared before the excluded check, so startDefaultLockCollection never matches a level
        // sent on an earlier connection.
        replayedLockLevel = replayedLockMinCost = -1;
    }
    if (excluded) ZEV_RETURN(Excluded);
    const ZEVAppServerConfigParms* config = configParms;
    RWCString classType, classNames, exceptionName;
    int allCalls = 0, maxDepth = 0, exceptionMax = 0, exceptionMinRespTime = 0;
    int lockLevel = 0, lockMinCost = 0, threshold = -1, workloadPercent = 0, heapPercent = 0;
    {
        ZEVMutexHold hold(&settingsMutex);
        // Example: with nothing remembered and config class type "X", the config's names,
        // all-calls and depth are used.
        if (workloadRequested) {
            classType = workloadClassType;
            classNames = workloadClassNames;
            allCalls = workloadAllCalls;
            maxDepth = workloadMaxDepth;
        } else if (config) {
            classType = config->getCollectWorkloadClassType();
            classNames = config->getCollectWorkloadClassName();
            allCalls = config->getCollectWorkloadAllCalls();
            maxDepth = config->getCollectWorkloadMaxDepth();
        }
        if (exceptionWorkloadRequested) {
            exceptionName = exceptionWorkloadName;
            exceptionMax = exceptionWorkloadMax;
            exceptionMinRespTime = exceptionWorkloadMinRespTime;
        } else if (config) {
            exceptionName = config->getExceptionWorkloadName();
            exceptionMax = config->getExceptionWorkloadMax();
            exceptionMinRespTime = config->getExceptionWorkloadMinRespTime();
        }
        // -1 in a remembered field and 0 in a remembered percent both mean nothing remembered; the
        // configured value is used instead.
        lockLevel = lockAnalysisLevel != -1 ? lockAnalysisLevel : (config ? config->getMonitorAccessCollectionLevel() : 0);
        lockMinCost = lockAnalysisMinCost != -1 ? lockAnalysisMinCost
                                                : (config ? config->getMonitorAccessCollectionMinCost() : 0);
        threshold = inflightThreshold != -1 ? inflightThreshold : (config ? config->getInflightThresholdValue() : -1);
        workloadPercent = workloadCapturePercent != 0 ? workloadCapturePercent
                                                      : (config ? config->getWorkloadCapturePercent() : 0);
        heapPercent = heapCapturePercent != 0 ? heapCapturePercent : (config ? config->getHeapCapturePercent() : 0);
    }
    // The calls below run outside settingsMutex, because the handlers take it themselves to
    // remember.
    if (classType.isNull()) ZEV_RETURN(0u);
    unsigned rc = processCollectWorkload(classType.data(), classNames.data(), allCalls, maxDepth);
    if (rc != 0) ZEV_RETURN(rc);
    // rc is 0 here, so a missing exception name leaves the chain going.
    if (!exceptionName.isNull()) rc = processSetExceptionWorkload(exceptionName.data(), exceptionMax, exceptionMinRespTime);
    // Remember is 1 here, so the replayed level becomes the remembered one.
    if (rc == 0 && lockLevel != 0) {
        rc = handleCollectMonitorAccessCommand(lockLevel, lockMinCost, 1);
        if (rc == 0) {
            ZEVMutexHold hold(&settingsMutex);
            // Records what this replay sent, so the lock replay can tell it was already announced.
            replayedLockLevel = lockLevel;
            replayedLockMinCost = lockMinCost;
        }
    }
    // A negative threshold means none remembered or configured.
    if (rc == 0 && threshold >= 0) rc = handleSetInflightThreshold(static_cast<unsigned>(threshold));
    if (rc == 0 && (workloadPercent != 0 || heapPercent != 0)) rc = handleSetCapturePercent(workloadPercent, heapPercent);
    ZEV_RETURN(rc);
}

// Re-sends every remembered heap request in order and stops at the first failure. Only when none
// are remembered does it use the configured classes and level, and then only if both are
// non-empty.
unsigned ZEVApplicationServerBase::startDefaultHeapCollection() {
    ZEV_ENTRY("ZEVApplicationServerBase::startDefaultHeapCollection", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(Excluded);
    // Copies: the handlers remember again under the same mutex.
    std::vector<std::pair<RWCString, RWCString>> remembered;
    {
        // Snapshot under the mutex; the handlers take settingsMutex again to remember.
        ZEVMutexHold hold(&settingsMutex);
        RWSlistCollectablesIterator next(heapAnalysisRequests);
        while (RWCollectable* item = next()) {
            auto* entry = static_cast<SuccessfulHeapAnalysisCollectionRequest*>(item);
            remembered.emplace_back(entry->getHeapAnalysisClasses(), entry->getHeapAnalysisLevel());
        }
    }
    unsigned rc = 0;
    if (!remembered.empty()) {
        for (const auto& entry : remembered) {
            // Remember 0, so replaying does not append each request to the list a second time.
            rc = handleCollectHeapDataCommand(entry.first.data(), entry.second.data(), 0);
            if (rc != 0) break;
        }
    } else if (configParms && *configParms->getCollectHeapClasses() && *configParms->getCollectHeapLevel()) {
        // Remember 1, so a configured request that succeeds is replayed from the list on later
        // connections.
        rc = handleCollectHeapDataCommand(configParms->getCollectHeapClasses(), configParms->getCollectHeapLevel(), 1);
    }
    ZEV_RETURN(rc);
}

// Replays the remembered GC action and poll frequency, or the configured ones. An action of 0
// sends nothing and returns 0.
unsigned ZEVApplicationServerBase::startDefaultGCCollection() {
    ZEV_ENTRY("ZEVApplicationServerBase::startDefaultGCCollection", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(Excluded);
    int action = 0, frequency = 0;
    {
        ZEVMutexHold hold(&settingsMutex);
        if (gcCollectRequested) {
            action = gcCollectAction;
            frequency = gcPollFrequency;
        } else if (configParms) {
            action = configParms->getGCCollectAction();
            frequency = configParms->getGCCollectPollFrequency();
        }
    }
    if (action == 0) ZEV_RETURN(0u);
    ZEV_RETURN(processGCCollectData(action, static_cast<unsigned>(frequency), 1, 200));
}

// Replays only the remembered lock level; there is no configuration fallback here and no excluded
// check. A level of 0 or -1 sends nothing.
unsigned ZEVApplicationServerBase::startDefaultLockCollection() {
    ZEV_ENTRY("ZEVApplicationServerBase::startDefaultLockCollection", ZEV_PUBLIC);
    int level = 0, minCost = 0;
    {
        ZEVMutexHold hold(&settingsMutex);
        level = lockAnalysisLevel;
        minCost = lockAnalysisMinCost;
        // What the workload replay of this connection announced already is sent, not told again.
        lockLevelRepeated = level > 0 && level == replayedLockLevel && minCost == replayedLockMinCost;
        // Reset so a later call cannot match this connection's replay.
        replayedLockLevel = replayedLockMinCost = -1;
    }
    if (level <= 0) ZEV_RETURN(0u);
    unsigned rc = handleCollectMonitorAccessCommand(level, minCost, 1);
    {
        ZEVMutexHold hold(&settingsMutex);
        // Cleared afterwards so that commands the operator issues later are announced again.
        lockLevelRepeated = false;
    }
    ZEV_RETURN(rc);
}

// Sets rc to Success and returns the first row whose keyword begins with text, ignoring case.
// Examples: "m" and "Med" give Medium, "h" gives High. Null, empty or over-long text such as
// "LOWER" matches no row, leaving rc as the invalid-command code and returning None.
ZEVHeapCollectionRequest::_HeapCollectionLevel ZEVApplicationServerBase::convertHeapCollectionLevel(const char* text,
                                                                                                    ZEVReturnCode& rc) {
    rc = ZEVReturnCode::InvalidCollectHeapDataCommandSpecified;
    std::size_t length = text ? std::strlen(text) : 0;
    for (const HeapLevelKeyword& row : KeywordTable) {
        if (length >= row.minimumAbbreviation && length <= std::strlen(row.keyword) &&
            strncasecmp(text, row.keyword, length) == 0) {
            rc = ZEVReturnCode::Success;
            return row.level;
        }
    }
    return ZEVHeapCollectionRequest::None;
}
