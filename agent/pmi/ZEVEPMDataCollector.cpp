#include "agent/pmi/ZEVEPMDataCollector.h"

#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/runtime/ZEVTrace.h"

#include <algorithm>

ZEV_TRACE_UNIT("ZEVEPMDC");

namespace {
// Status values of the administrative server that the loop sets or tests.
constexpr int StatusRunning = 3;
constexpr int StatusStopped = 5;
constexpr long ClientRetrySeconds = 60;
}  // namespace

const ZEVEPMMethodName ZEVEPMDataCollector::StatSampleMethod = {
    "takeSamples", "(Ljava/lang/String;)Ljava/util/ArrayList;", 1};
const ZEVEPMMethodName ZEVEPMDataCollector::RemoteReferencesMethod = {"getRemoteReferences", "()V", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::SetDelimeterMethod = {"setDelimiter", "(C)V", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::GetLocalHostMethod = {
    "getLocalHostName", "()Ljava/lang/String;", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::CleanupMethod = {"cleanup", "()V", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::SetInstruLevelMethod = {
    "setInstruLevel", "(Ljava/lang/String;[Ljava/lang/String;I)V", 1};
const ZEVEPMMethodName ZEVEPMDataCollector::GetInstruLevelMethod = {
    "getInstrumentationLevels", "(Ljava/lang/String;)Ljava/lang/String;", 1};
const ZEVEPMMethodName ZEVEPMDataCollector::GetErrMessageIdMethod = {"getErrMessageId", "()I", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::GetErrVarsMethod = {"getErrVars", "()[Ljava/lang/String;", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::GetSamplesNumMethod = {"getSampleSize", "()I", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::GetASampleMethod = {"getARow", "(I)Ljava/lang/String;", 0};
const ZEVEPMMethodName ZEVEPMDataCollector::GetTypeMethod = {"getSampleType", "()I", 0};

ZEVEPMDataCollector::ZEVEPMDataCollector()
    : env(nullptr),
      jvm(nullptr),
      jvmCreationResult(0),
      clientClass(nullptr),
      exceptionClass(nullptr),
      clientObject(nullptr),
      getErrMessageIdMethodId(nullptr),
      getErrVarsMethodId(nullptr),
      epmClientMethodId(nullptr),
      getWASInstancesMethodId(nullptr),
      statSampleMethodId(nullptr),
      remoteReferencesMethodId(nullptr),
      dataCollectionMethodIds(),
      setDelimeterMethodId(nullptr),
      getLocalHostMethodId(nullptr),
      cleanupMethodId(nullptr),
      pingWASInstancesMethodId(nullptr),
      getEpmNameSpacesMethodId(nullptr),
      setInstruLevelMethodId(nullptr),
      getAdminServerMethodId(nullptr),
      getInstruLevelMethodId(nullptr),
      sampleClass(nullptr),
      sampleSizeMethodId(nullptr),
      sampleRowMethodId(nullptr),
      sampleTypeMethodId(nullptr),
      undefinedServersReported(0),
      adminServerStatus(-1),
      adminServerProcessId(0),
      adminServerStartTime(-1),
      adminServerOffline(0),
      debugJavaException(1),
      acceptingRequests(0),
      configServices(nullptr) {
    ZEV_ENTRY("ZEVEPMDataCollector::Constructor", ZEV_PUBLIC);
}

ZEVEPMDataCollector::~ZEVEPMDataCollector() {
    ZEV_ENTRY("ZEVEPMDataCollector::Destructor", ZEV_PUBLIC);
    // The thread runs this class's loop: it must end before any part of the object goes.
    shutdown();
    lock(ZEVExclusive, ZEVWait);
    acceptingRequests = 0;
    drainQueueWithNotActive();
    release(ZEVExclusive);
    removeSecurityPropertiesFile();
    delete configServices.load(std::memory_order_acquire);
}

unsigned ZEVEPMDataCollector::startProcessing(EPMCollectionRequest& request) {
    ZEV_ENTRY("ZEVEPMDataCollector::startProcessing", ZEV_PUBLIC);
    unsigned result = 0;
    lock(ZEVExclusive, ZEVWait);
    if (takingRequests()) {
        requestQueue.append(&request);
        wakeupEvent.post();
    } else {
        request.setComplete(ZEVReturnCode::ThePMICollectorNotActive);
        result = ZEVReturnCode::ThePMICollectorNotActive;
    }
    release(ZEVExclusive);
    ZEV_RETURN(result);
}

bool ZEVEPMDataCollector::takesRequests() {
    lock(ZEVExclusive, ZEVWait);
    const bool taking = takingRequests();
    release(ZEVExclusive);
    return taking;
}

void ZEVEPMDataCollector::drainQueueWithNotActive() {
    EPMAsynchronousCollectionRequest::completeQueued(requestQueue, *this, ZEVReturnCode::ThePMICollectorNotActive);
}

void ZEVEPMDataCollector::waitServingNone(long seconds) {
    waitForWork(seconds);
    if (shutdownFlag.load(std::memory_order_acquire)) return;
    lock(ZEVExclusive, ZEVWait);
    wakeupEvent.reset();
    drainQueueWithNotActive();
    release(ZEVExclusive);
}

void ZEVEPMDataCollector::pauseServingNone(long seconds) {
    const unsigned long until = currentSeconds() + static_cast<unsigned long>(seconds);
    for (unsigned long now = currentSeconds(); now < until && !shutdownFlag.load(std::memory_order_acquire);
         now = currentSeconds())
        waitServingNone(static_cast<long>(until - now));
}

long ZEVEPMDataCollector::nextFailureBackoff(long backoff, long longest) {
    return std::min({backoff == 0 ? 1L : 2 * backoff, MaxFailureBackoff, std::max(longest, 1L)});
}

unsigned long ZEVEPMDataCollector::currentSeconds() {
    return ZEVSteadyClock::seconds();
}

int ZEVEPMDataCollector::waitForWork(long seconds) { return wakeupEvent.waitWithTimeout(seconds); }

ZEVEPMDataCollector::LoopIntervals ZEVEPMDataCollector::readIntervals() {
    const ZEVAgentConfigParms* parms = ZEVEPMAgentLink::getConfigParms();
    LoopIntervals intervals;
    // A discovery interval of 0 would rediscover on every pass and never sleep.
    int discover = parms->getDiscoverInterval();
    intervals.discover = (discover > 0 ? discover : 15) * 60L;
    int ping = parms->getTimeBetweenPings();
    intervals.ping = ping > 0 ? ping : 60;
    int refresh = parms->getTimeRefreshNameCache();
    intervals.refresh = refresh > 0 ? refresh : 300;
    return intervals;
}

void ZEVEPMDataCollector::backgroundProcessing() {
    ZEV_ENTRY("ZEVEPMDataCollector::backgroundProcessing", ZEV_PUBLIC);
    if (createJavaVM() != 0) {
        startupCompleted(0);
        return;
    }
    // The starter holds the task lock until it has read the start-up report, so no
    // submission can see this before the report.
    acceptingRequests = 1;
    startupCompleted(1);
    startAsyncProcessHandler();

    int attempts = 0;
    while (!shutdownFlag.load(std::memory_order_acquire)) {
        unsigned rc;
        if (attempts == 0) {
            rc = createCollectorObject();
        } else {
            // Failures of the retries were reported with the first one.
            int saved = debugJavaException;
            debugJavaException = 0;
            rc = createCollectorObject();
            debugJavaException = saved;
        }
        if (rc == 0) break;
        if (attempts++ == 0)
            ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::backgroundProcessing", __LINE__, 101,
                                  getJavaErrorMessage());
        setAdminServerStatus(StatusStopped, false);
        waitServingNone(ClientRetrySeconds);
    }

    while (!shutdownFlag.load(std::memory_order_acquire)) {
        bool ended = false;
        ZEV_PROTECT([&] { ended = mainLoop(); });
        if (ended) break;
        // Something left the main loop: renew the client's references, then start over
        // with fresh timers.
        handleFatalEPMException();
        setAdminServerStatus(StatusStopped, false);
    }

    lock(ZEVExclusive, ZEVWait);
    acceptingRequests = 0;
    drainQueueWithNotActive();
    release(ZEVExclusive);
    destroyJavaVM();
    deleteAsyncProcessHandler();
    removeSecurityPropertiesFile();
}

bool ZEVEPMDataCollector::mainLoop() {
    ZEV_ENTRY("ZEVEPMDataCollector::mainLoop", ZEV_PRIVATE);
    // A frame whose start failed (the client refused the row delimiter) ended before any job
    // could wait its pause, and the recovery after it does not stop the next start failing
    // too: the start waits a pause of its own, or the two would take turns without rest.
    long& startBackoff = failureBackoff[FrameStartJob];
    if (startBackoff != 0) {
        pauseServingNone(startBackoff);
        if (shutdownFlag.load(std::memory_order_acquire)) ZEV_RETURN(true);
    }
    // Counted as failed until it has worked: its failure raises out of this frame.
    startBackoff = nextFailureBackoff(startBackoff, MaxFailureBackoff);
    setDelimiter('\n');
    startBackoff = 0;
    const LoopIntervals intervals = readIntervals();
    // When each job is next due: discovery and the name refresh at once, the first ping one
    // interval on; a job whose call ended an earlier frame not before its backoff, so that a
    // call that fails every time is not made again at once, frame after frame.
    unsigned long now = currentSeconds();
    auto dueAfter = [&](PeriodicJob job, long normal) {
        return now + static_cast<unsigned long>(std::max(normal, failureBackoff[job]));
    };
    unsigned long discoveryDue = dueAfter(DiscoveryJob, 0);
    unsigned long pingDue = dueAfter(PingJob, intervals.ping);
    unsigned long refreshDue = dueAfter(RefreshJob, 0);
    // The longest pause of each job: a ping already comes once an interval, so its pause never
    // outlasts that (a failing ping would otherwise hold back the news of the servers' statuses
    // after the failure has passed); the rest back off up to a minute.
    const long longestPause[] = {MaxFailureBackoff, intervals.ping, MaxFailureBackoff};
    auto failed = [&](PeriodicJob job, unsigned rc) {
        long& backoff = failureBackoff[job];
        if (rc == 0) {
            // The call works again: its rounds are back.
            backoff = 0;
            return false;
        }
        backoff = nextFailureBackoff(backoff, longestPause[job]);
        ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode(rc)));
        // Nothing to raise through: leave the loop all the same.
        return true;
    };
    while (!shutdownFlag.load(std::memory_order_acquire)) {
        now = currentSeconds();
        if (now >= discoveryDue) {
            if (failed(DiscoveryJob, enumerateApplicationServers())) ZEV_RETURN(false);
            now = currentSeconds();
            discoveryDue = now + static_cast<unsigned long>(intervals.discover);
            // A discovery postpones the next ping by a whole interval; a failing ping's pause
            // stands, when it ends later.
            pingDue = std::max(pingDue, now + static_cast<unsigned long>(intervals.ping));
        }
        if (now >= pingDue) {
            if (failed(PingJob, pingApplicationServers(nullptr))) ZEV_RETURN(false);
            if (adminServerStatus.load(std::memory_order_acquire) != StatusRunning)
                determineAdminServerStatus();
            now = currentSeconds();
            pingDue = now + static_cast<unsigned long>(intervals.ping);
        }
        if (now >= refreshDue) {
            if (failed(RefreshJob, refreshNameCache(nullptr))) ZEV_RETURN(false);
            now = currentSeconds();
            refreshDue = now + static_cast<unsigned long>(intervals.refresh);
            getPMIInstrumentationLevels(nullptr);
        }
        // Signed: a job may have come due while a later one ran.
        long wait = std::min({static_cast<long>(discoveryDue - now), static_cast<long>(pingDue - now),
                              static_cast<long>(refreshDue - now)});
        if (wait > 0) waitForWork(wait);

        lock(ZEVExclusive, ZEVWait);
        wakeupEvent.reset();
        // Once shut-down is asked no new Java call starts: what is left gets 34 below.
        while (!requestQueue.isEmpty() && !shutdownFlag.load(std::memory_order_acquire)) {
            auto* request = static_cast<EPMCollectionRequest*>(requestQueue.get());
            release(ZEVExclusive);
            process(request, MarkRequestComplete);
            lock(ZEVExclusive, ZEVWait);
        }
        release(ZEVExclusive);
    }
    ZEV_RETURN(true);
}
