#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/appserver/ZEVAppServerHost.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/runtime/ZEV_Agent_Log.h"
#include "agent/runtime/ZEV_Log.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/runtime/ZEVTrace.h"

#include <cstring>
#include <string>

ZEV_TRACE_UNIT("ZEVSASBS");

namespace {
// Numbered messages of the server go to the agent's log; without an agent they are dropped.
const ZEV_Log* agentLog() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    return environment ? environment->getLog() : nullptr;
}

// The data sources whose anchors a server marks when it stops running or its process is
// replaced, in this order; its log-file anchors stay live.
const ZEVSample::_DataSource StoppedDataSources[] = {
    ZEVSample::PMIDataSource,          ZEVSample::ProfilerDataSource,
    ZEVSample::WorkloadAnalysisDataSource, ZEVSample::LockAnalysisDataSource,
    ZEVSample::GarbageCollectionDataSource, ZEVSample::HeapAnalysisDataSource};
}  // namespace

const char* const ZEVApplicationServerBase::StatusValues[] = {
    "Unknown", "Uninitialized", "Initializing", "InitializationFailed", "Running",
    "Terminating", "Stopped", "LostContact", "StopRequested"};
const int ZEVApplicationServerBase::NumStatusValues =
    static_cast<int>(sizeof(StatusValues) / sizeof(StatusValues[0]));

const ZEVApplicationServerBase::ProfilerLetter ZEVApplicationServerBase::ProfilerLetters[7] = {
    {'C', CollectContention}, {'H', CollectHeap}, {'T', CollectThreads}, {'M', CollectMethods},
    {'G', CollectGC},         {'A', CollectAllocations}, {'W', CollectWorkload}};

ZEVApplicationServerBase::ZEVApplicationServerBase(const char* name) : ZEVAppServerAnchor(name) {
    std::memset(subnodeAffinity, ' ', 43);
    subnodeAffinity[43] = '\0';
    for (std::atomic<long long>& level : moduleInstrumentationLevels) level.store(-1, std::memory_order_relaxed);
}

ZEVApplicationServerBase::ZEVApplicationServerBase(const char* name, _AppServerStatus initialStatus,
                                                   _AppServerType type, int startMonitorOnRunning)
    : ZEVApplicationServerBase(name) {
    ZEV_ENTRY("ZEVApplicationServerBase::ZEVApplicationServerBase", ZEV_PUBLIC);
    status = initialStatus;
    serverType = type;
    ZEVConfigSource* source = ZEVConfigSource::current();
    excluded = (source && source->isExcludedFromMonitoring(getResourceName())) || type != MonitoredServerType;
    if (!excluded) readConfiguration();
    startProfilerMonitorOnRunning = startMonitorOnRunning;
    // The profiler monitor starts in init(), once the whole object exists.
}

void ZEVApplicationServerBase::readConfiguration() {
    ZEVConfigSource* source = ZEVConfigSource::current();
    ZEVAgentConfigParms* agentParms = source ? source->getConfigParms() : nullptr;
    socketReceiveTimeout = agentParms ? agentParms->getSocketReceiveTimeout() : 300;
    configParms = source ? source->getConfigParms(getResourceName()) : nullptr;
    if (!configParms) return;
    profilerStopAfter = configParms->getJVMProfilerCollectStopAfter();
    profilerSampleInterval = configParms->getJVMProfilerSampleInterval();
    profilerCpuSampleInterval = configParms->getJVMProfilerCPUSampleInterval();
    RWCString letters(configParms->getJVMProfilerCollect());
    profilerCollectionMask = determineProfilerCollectionType(letters, nullptr);
    profilerCollectionTypes = getProfilerCollectionType(profilerCollectionMask);
    minimumSamplingInterval = configParms->getMinimumSamplingInterval();
    profilerClasses = configParms->getJVMProfilerCollectClasses();
    profilerIgnoreMethods = configParms->getJVMProfilerIgnoreMethods();
    statisticInterval = configParms->getStatisticInterval();
    historicalCollection = configParms->getHistoricalCollection();
    setCollectHistorical(collectingHistoricalDataForSampleType(ZEVSample::AppServerSampleType));
    profilerStopAfter = validateConfigValue(profilerStopAfter, 0, 999999, 35, 0);
    profilerSampleInterval = validateConfigValue(profilerSampleInterval, 0, 999999, 36, 0);
    profilerCpuSampleInterval = validateConfigValue(profilerCpuSampleInterval, 1, 1000, 37, 5);
    minimumSamplingInterval = validateConfigValue(minimumSamplingInterval, 0, 600, 39, 0);
    statisticInterval = validateConfigValue(statisticInterval, 0, 999999, 34, 0);
}

ZEVApplicationServerBase::~ZEVApplicationServerBase() {
    // Normally done already by the agent; a server deleted otherwise still stops its
    // threads before its members go.
    endStatusChangeSettler();
    stopProfilerMonitorThread(1);
    stopEPMMonitorThread();
    cachedSampleRequests.clearAndDestroy();
    heapAnalysisRequests.clearAndDestroy();
}

void ZEVApplicationServerBase::shutdown() {
    ZEV_ENTRY("ZEVApplicationServerBase::shutdown", ZEV_PUBLIC);
    {
        // Under the lock the monitors are made under: none is made after this, so the stops
        // below stop every monitor there will be.
        ZEVLockHold hold(serverLock, ZEVExclusive);
        if (shutDown) return;
        shutDown = 1;
    }
    cutBlockedExchange();
    endStatusChangeSettler();
    stopProfilerMonitorThread(1);
    stopEPMMonitorThread();
    if (collectingProfilerData()) stopProfilerCollection();
    shutdownSocket();
}

void ZEVApplicationServerBase::endCollectorSession() {
    ZEV_ENTRY("ZEVApplicationServerBase::endCollectorSession", ZEV_PUBLIC);
    collectorSessionEnded = 1;
    cutBlockedExchange();
}

const char* ZEVApplicationServerBase::getStatusText(_AppServerStatus value) {
    int index = static_cast<int>(value) + 1;
    return index >= 0 && index < NumStatusValues ? StatusValues[index] : "";
}

void ZEVApplicationServerBase::init() {
    ZEV_ENTRY("ZEVApplicationServerBase::init", ZEV_PUBLIC);
    if (!excluded) {
        buildSubnodeName();
        registerSubNode();
        // Moved here from the constructor: the monitor calls virtuals of the whole object.
        if (status == Running && startProfilerMonitorOnRunning) startProfilerMonitorThread();
    }
    if (isPMISupported() && statisticInterval != 0) startEPMMonitorThread();
}

int ZEVApplicationServerBase::setStatus(_AppServerStatus newStatus) {
    ZEV_ENTRY("ZEVApplicationServerBase::setStatus", ZEV_PUBLIC);
    const int result = noteStatus(newStatus);
    settleStatusChange();
    ZEV_RETURN(result);
}

int ZEVApplicationServerBase::noteStatus(_AppServerStatus newStatus) {
    ZEV_ENTRY("ZEVApplicationServerBase::noteStatus", ZEV_PUBLIC);
    _AppServerStatus previous;
    {
        std::lock_guard<std::mutex> hold(operatorStop->mutex);
        if (withheldForOperatorStop(newStatus)) {
            ZEV_TRACE_FLOW("Status %s of application server %s not filed: the stop asked for is under way",
                           getStatusText(newStatus), getResourceName());
            ZEV_RETURN(0);
        }
        // The stop has completed, another process runs, or the process outlived the stop's patience.
        endOperatorStop();
        // Published first: a hand-over that asks the status after this never takes a connection
        // for a server that has stopped, and one that took it before is dropped with the change.
        previous = status.exchange(newStatus);
    }
    if (newStatus == previous) {
        // Each round that files the server running makes again a monitor thread the system refused.
        if (newStatus == Running) makeRefusedMonitorsAgain();
        ZEV_RETURN(0);
    }
    int result = 0;
    const ZEV_Log* log = agentLog();
    if (newStatus == Running) {
        // A stop that comes again is news, also when no request saw the server running.
        dataUnavailableNotices.serverRunning();
        if (!excluded) {
            if (log) log->LogError(__FILE__, "ZEVApplicationServerBase::setStatus", __LINE__, 17, getResourceName());
            if (startProfilerMonitorOnRunning) startProfilerMonitorThread();
            result = 1;
        }
        makeRefusedMonitorsAgain();
    } else {
        if (previous == Running && log)
            log->LogError(__FILE__, "ZEVApplicationServerBase::setStatus", __LINE__, 18, getResourceName());
        statusChangeNoted.fetch_or(NoLongerRunning);
    }
    ZEV_RETURN(result);
}

// ---- the operator's stop -----------------------------------------------------------------

bool ZEVApplicationServerBase::withheldForOperatorStop(_AppServerStatus reported) const {
    const OperatorStopRecord& record = *operatorStop;
    // While the command works (its cut of the connection among its steps) the server is being
    // stopped, whatever a round saw of it: the cut is the agent's own doing, not a failure.
    if (record.phase == NoOperatorStop) return false;
    if (record.phase == StopCommandUnderWay) return true;
    // The process lives on a while after the command has answered: it is not running again, also
    // when a start was asked for meanwhile (its process comes with a process id of its own).
    return reported == Running && processId.load() == record.process &&
           ZEVSteadyClock::seconds() < record.patienceEnds;
}

ZEVApplicationServerBase::OperatorStop::OperatorStop(ZEVApplicationServerBase& stopped) : server(stopped) {}

void ZEVApplicationServerBase::OperatorStop::begin() {
    OperatorStopRecord& record = *server.operatorStop;
    std::lock_guard<std::mutex> hold(record.mutex);
    number->store(++record.number);
    record.phase = StopCommandUnderWay;
    record.process = server.processId.load();
    server.status = StopRequested;
}

ZEVApplicationServerBase::OperatorStop::~OperatorStop() {
    if (!ended) done(ZEVReturnCode::ExceptionCaught);
}

unsigned ZEVApplicationServerBase::OperatorStop::done(unsigned rc) {
    OperatorStopRecord& record = *server.operatorStop;
    std::lock_guard<std::mutex> hold(record.mutex);
    ended = true;
    if (record.phase != StopCommandUnderWay || record.number != number->load()) return rc;
    // A command that failed says nothing of the process: what the rounds report stands.
    if (rc == 0) {
        record.phase = StopCommandAnswered;
        record.patienceEnds = ZEVSteadyClock::seconds() + static_cast<unsigned long>(StopPatienceSeconds);
    } else {
        record.phase = NoOperatorStop;
    }
    return rc;
}

void ZEVApplicationServerBase::OperatorStop::endRecord() const {
    if (const unsigned stop = number->load()) server.operatorStop->endFailedStop(stop);
}

std::function<void()> ZEVApplicationServerBase::OperatorStop::endRecordLater() const {
    std::shared_ptr<OperatorStopRecord> record = server.operatorStop;
    std::shared_ptr<std::atomic<unsigned>> stop = number;
    return [record, stop] {
        if (const unsigned begun = stop->load()) record->endFailedStop(begun);
    };
}

void ZEVApplicationServerBase::tellFailedScript(const char* command, const char* server, const char* script,
                                                const ZEVSystemCommand::End& end, const char* then) {
    const RWCString ended = ZEVSystemCommand::describeEnd(script, end.waitStatus);
    std::string before(ended.data(), ended.length());
    std::string words(end.lastWords.data(), end.lastWords.length());
    std::string after;
    if (!words.empty()) {
        before += " and said \"";
        after = "\"";
        // The message ends its own sentence: a line's closing full stop (not an ellipsis) goes.
        if (words.size() > 1 && words.back() == '.' && words[words.size() - 2] != '.')
            words.pop_back();
    }
    if (then && *then)
        after += std::string("; ") + then;
    // Only the script's words are cut where the message has no room for all of them: its
    // quote and its last clause stay.
    const std::string parms[] = {command, before + words + after, server};
    const std::string cause =
        ZEV_Agent_Log::fitted(72, parms, 1, before.size(), before.size() + words.size());
    ZEVLogNumberedMessage(1, __FILE__, "ZEVApplicationServerBase::tellFailedScript", __LINE__, 72, command,
                          cause.c_str(), server);
}

ZEVSystemCommand::Watcher ZEVApplicationServerBase::scriptWatcher(const char* command, const char* script,
                                                                  std::function<void()> failed) const {
    const std::string name(getResourceName());
    const std::string what(command);
    const std::string which(script);
    return [name, what, which, failed](const ZEVSystemCommand::End& end) {
        if (end.waitStatus == 0) return;
        if (failed) failed();
        tellFailedScript(what.c_str(), name.c_str(), which.c_str(), end);
    };
}

void ZEVApplicationServerBase::settleStatusChange() {
    ZEV_ENTRY("ZEVApplicationServerBase::settleStatusChange", ZEV_PUBLIC);
    if (statusChangeNoted.load() == 0) return;
    // The change is asked for again under the mutex: a hand-over may have carried it out
    // meanwhile, and the connection it then took is not the one the change voids.
    std::lock_guard<std::recursive_mutex> hold(statusChangeMutex);
    carryOutHoldingFreeConnection(LetItFinish);
}

void ZEVApplicationServerBase::startSettlingStatusChange() {
    ZEV_ENTRY("ZEVApplicationServerBase::startSettlingStatusChange", ZEV_PUBLIC);
    if (statusChangeNoted.load() == 0) return;
    ZEVRecoverableThread* finished = nullptr;
    bool onThisThread = false;
    {
        std::lock_guard<std::mutex> hold(settlerMutex);
        // A thread at work takes this change too: it ends only once nothing is noted.
        if (settlerBusy || settlerEnding.load()) return;
        finished = statusChangeSettler;
        statusChangeSettler = new ZEVRecoverableThread(launchStatusChangeSettler, this, 0, 0);
        settlerBusy = statusChangeSettler != nullptr;
        if (statusChangeSettler && !statusChangeSettler->start(nullptr)) {
            delete statusChangeSettler;
            statusChangeSettler = nullptr;
            settlerBusy = false;
        }
        onThisThread = !settlerBusy;
    }
    reapEndedThread(finished);
    if (onThisThread) {
        // No thread could be had: carried out here, where every wait is bounded too.
        ZEV_TRACE_ERROR("No thread for the status change of application server %s: carried out by the caller",
                        getResourceName());
        settleStatusChange();
    }
}

int ZEVApplicationServerBase::launchStatusChangeSettler(void* server, ZEVThread*) {
    static_cast<ZEVApplicationServerBase*>(server)->runStatusChangeSettler();
    return 0;
}

void ZEVApplicationServerBase::runStatusChangeSettler() {
    ZEV_ENTRY("ZEVApplicationServerBase::runStatusChangeSettler", ZEV_PRIVATE);
    for (;;) {
        ZEV_PROTECT([&] { settleStatusChange(); });
        // A change noted while this one was carried out finds this thread busy: it is taken
        // here, and the thread ends only when nothing is left, under the flag's mutex.
        std::lock_guard<std::mutex> hold(settlerMutex);
        if (statusChangeNoted.load() == 0 || settlerEnding.load()) {
            settlerBusy = false;
            return;
        }
    }
}

void ZEVApplicationServerBase::endStatusChangeSettler() {
    ZEVRecoverableThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(settlerMutex);
        settlerEnding = true;
        thread = statusChangeSettler;
        statusChangeSettler = nullptr;
    }
    reapEndedThread(thread);
}

void ZEVApplicationServerBase::reapEndedThread(ZEVRecoverableThread* thread) {
    if (!thread) return;
    // The thread still leaves its frames after its end steps; its object must outlive them.
    thread->waitForThreadToFinish();
    delete thread;
}

int ZEVApplicationServerBase::takeCollectorConnection(ZEVSocketConnection* connection, const ZEVPingRequest* ping) {
    // A change noted before this hand-over, or being carried out, is done with before the new
    // connection is taken, never on it. A change noted later voids the connection being taken
    // (its PING was claimed before), and cutting it then is right. foundProfiler runs without
    // the mutex: a hand-over that waits on its collector holds up no other hand-over.
    {
        std::lock_guard<std::recursive_mutex> hold(statusChangeMutex);
        carryOutHoldingFreeConnection(CutIt);
    }
    return foundProfiler(connection, ping);
}

void ZEVApplicationServerBase::carryOutHoldingFreeConnection(ExchangeUnderWay) { carryOutNotedChange(); }

void ZEVApplicationServerBase::carryOutNotedChange() {
    const unsigned noted = statusChangeNoted.exchange(0);
    if (noted == 0) return;
    bool refused = false;
    if (noted & ProcessReplaced) {
        // A new process: its collector connection and every sample of the old one are void.
        lock(ZEVShared);
        const bool collectionWanted = profilerCollectionMask != 0;
        release(ZEVShared);
        if (collectionWanted) refused = stopProfilerCollection() != 0;
        startedCollectingWorkloadData(0);
        startedCollectingGCData(0);
        startedCollectingHeapData(0);
        startedCollectingLockAnalysisData(0);
    }
    if ((noted & NoLongerRunning) && collectingProfilerData()) refused = stopProfilerCollection() != 0;
    shutdownSocket();
    // A collection whose stop the collector refused ends with its connection all the same.
    if (refused) stopProfilerCollection();
    for (ZEVSample::_DataSource source : StoppedDataSources) markResourceAnchorsLogicallyDeleted(source);
}

void ZEVApplicationServerBase::markResourceAnchorsLogicallyDeleted(ZEVSample::_DataSource source) {
    ZEV_ENTRY("ZEVApplicationServerBase::markResourceAnchorsLogicallyDeleted", ZEV_PUBLIC);
    lock(ZEVExclusive);
    if (ZEVSample::getDataSource(ZEVSample::AppServerSampleType) == source) setLogicallyDeleted();
    ResourceAnchorTableIterator next(resourceAnchorTable);
    while (RWCollectable* item = next()) {
        ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(item);
        if (ZEVSample::getDataSource(anchor->getSampleType()) == source) anchor->setLogicallyDeleted();
    }
    release(ZEVExclusive);
}

// ---- profiler collection letters ----------------------------------------------------

RWCString ZEVApplicationServerBase::getProfilerCollectionType(long long mask) {
    RWCString letters;
    for (const ProfilerLetter& row : ProfilerLetters)
        if (mask & row.bit) letters.append(row.letter);
    return letters;
}

long long ZEVApplicationServerBase::determineProfilerCollectionType(RWCString& letters, ZEVReturnCode* rc) {
    ZEV_ENTRY("ZEVApplicationServerBase::determineProfilerCollectionType", ZEV_PUBLIC);
    long long mask = 0;
    RWCString requested(letters);
    requested.toUpper();
    ZEVAppServerHost* host = ZEVAppServerHost::current();
    RWCString javaVersion = ZEVAgentTasks::readJavaFullVersion();
    RWCString removed;
    RWCString allowed = host ? host->filterProfilerCollectionTypes(javaVersion.data(), requested.data(), &removed)
                              : requested;
    const ZEV_Log* log = agentLog();
    if (!removed.isNull() && log)
        log->LogError(__FILE__, "ZEVApplicationServerBase::determineProfilerCollectionType", __LINE__, 81,
                      removed.data(), javaVersion.data(), getResourceName());
    letters = allowed;
    RWCString work(allowed);
    if (collectingWorkloadData()) mask |= CollectWorkload;
    for (const ProfilerLetter& row : ProfilerLetters) {
        std::size_t at = work.first(row.letter);
        if (at == RW_NPOS) continue;
        if (row.bit != CollectWorkload) mask |= row.bit;
        work.remove(at, 1);
    }
    if (!work.isNull()) {
        if (log)
            log->LogError(__FILE__, "ZEVApplicationServerBase::determineProfilerCollectionType", __LINE__, 31,
                          getResourceName(), letters.data());
        if (rc) *rc = ZEVReturnCode(ZEVReturnCode::InvalidProfilerCollectionTypeSpecified);
        ZEV_RETURN(0LL);
    }
    if (mask & (CollectContention | CollectMethods)) mask |= CollectThreads;
    if (mask & CollectAllocations) mask |= CollectHeap;
    ZEV_RETURN(mask);
}

int ZEVApplicationServerBase::validateConfigValue(int value, int minimum, int maximum, int message,
                                                  int defaultValue) const {
    if (value >= minimum && value <= maximum) return value;
    if (const ZEV_Log* log = agentLog())
        log->LogError(__FILE__, "ZEVApplicationServerBase::validateConfigValue", __LINE__, message, value,
                      getResourceName(), defaultValue);
    return defaultValue;
}

// ---- remembered names and times --------------------------------------------------------

void ZEVApplicationServerBase::setLogFile(const char* name) { logFileName = name ? name : ""; }

void ZEVApplicationServerBase::setErrLogFile(const char* name) {
    if (name && std::strcmp(name, "uninitialized") != 0) errLogFileName = name;
}

void ZEVApplicationServerBase::setVerboseGCLogFile(const char* name) {
    if (name && std::strcmp(name, "uninitialized") != 0) verboseGCLogFileName = name;
}

void ZEVApplicationServerBase::setClusterName(const char* name) {
    std::lock_guard<std::mutex> hold(identityMutex);
    clusterName = name ? name : "";
}

void ZEVApplicationServerBase::setProcessId(unsigned value) {
    noteProcessId(value);
    settleStatusChange();
}

void ZEVApplicationServerBase::noteProcessId(unsigned value) {
    if (value != processId) processId = value;
}

void ZEVApplicationServerBase::setStartupTime(long long value) { startTime = value; }

static_assert(ZEVEPMServer::StatusUnknown == ZEVApplicationServerBase::Unknown &&
                  ZEVEPMServer::StatusStopped == ZEVApplicationServerBase::Stopped &&
                  ZEVEPMServer::MonitoredServerType == ZEVApplicationServerBase::MonitoredServerType,
              "the PMI data collector's status values are the servers' own");

int ZEVApplicationServerBase::fileStatusRow(const StatusRow& row) {
    setLogFile(row.stdoutFile);
    setErrLogFile(row.stderrFile);
    setVerboseGCLogFile(row.verboseFile);
    // Under the agent lock: only noted here, carried out by settleStatusChange once the
    // status pass has let go of the list.
    noteProcessId(row.processId);
    setStartupTime(row.startTime);
    if (row.cluster && row.cluster[0]) setClusterName(row.cluster);
    return noteStatus(static_cast<_AppServerStatus>(row.status));
}

long long ZEVApplicationServerBase::getStartTime() const { return startTime; }

RWCString ZEVApplicationServerBase::getClusterName() const {
    std::lock_guard<std::mutex> hold(identityMutex);
    return clusterName;
}

unsigned ZEVApplicationServerBase::getProcessId() const { return processId; }

const char* ZEVApplicationServerBase::getServerPMIName() const { return getResourceName(); }

int ZEVApplicationServerBase::runningBackgroundEPMCollection() const { return epmMonitorThread ? 1 : 0; }
