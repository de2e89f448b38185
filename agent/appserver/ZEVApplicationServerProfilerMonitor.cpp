// The profiler monitor thread of a server: the one thread that polls the data collector,
// in the background every profiler sample interval while something is collected and on
// demand for table requests, and that ends a profiler collection when its stop time comes.
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/appserver/ZEVCollectProfilerSampleRequest.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"

#include <algorithm>
#include <cerrno>

ZEV_TRACE_UNIT("ZEVSAPMT");

namespace {

void logServerMessage(const char* function, int line, int message, const char* server) {
    if (ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment())
        environment->getLog()->LogError(__FILE__, function, line, message, server);
}

const unsigned NotActive = ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr;

}  // namespace

unsigned ZEVApplicationServerBase::startProfilerMonitorThread() {
    ZEV_ENTRY("ZEVApplicationServerBase::startProfilerMonitorThread", ZEV_PUBLIC);
    lock(ZEVExclusive);
    ZEVRecoverableThread* ended = endedProfilerMonitorThread;
    endedProfilerMonitorThread = nullptr;
    int refusal = 0;
    bool firstRefusal = false;
    if (shutDown) {
        // Its shut-down has stopped the monitor, or is about to: none is made after it.
    } else if (!profilerMonitorThread) {
        ZEVRecoverableThread* thread = new ZEVRecoverableThread(launchBackgroundProfilerMonitor, this, 0, 0);
        if (thread) {
            profilerMonitorThread = thread;
            profilerMonitorShutdown = 0;
            if (!thread->start(nullptr)) {
                profilerMonitorThread = nullptr;
                refusal = thread->startError();
                delete thread;
            }
        } else {
            refusal = ENOMEM;
        }
        firstRefusal = refusal != 0 && !profilerMonitorRefused;
        profilerMonitorRefused = refusal != 0;
    } else {
        wakeupBackgroundProfilerMonitor();
    }
    release(ZEVExclusive);
    reapEndedThread(ended);
    if (firstRefusal) tellMonitorRefused("profiler monitor", refusal);
    ZEV_RETURN(0u);
}

int ZEVApplicationServerBase::launchBackgroundProfilerMonitor(void* server, ZEVThread*) {
    static_cast<ZEVApplicationServerBase*>(server)->backgroundProfilerMonitor(0);
    return 0;
}

// Posting needs no lock (the event is thread-safe), so any thread may wake the monitor
// whatever locks it holds; a post while no monitor runs is consumed by a harmless extra pass.
void ZEVApplicationServerBase::wakeupBackgroundProfilerMonitor() { profilerMonitorWakeEvent.post(); }

void ZEVApplicationServerBase::stopProfilerMonitorThread(int force) {
    ZEV_ENTRY("ZEVApplicationServerBase::stopProfilerMonitorThread", ZEV_PUBLIC);
    if (!force && collectingAnyProfilerData())
        return;
    lock(ZEVExclusive);
    profilerMonitorShutdown = 1;
    profilerMonitorRefused = false;
    ZEVRecoverableThread* running = profilerMonitorThread;
    if (running) profilerMonitorWakeEvent.post();
    release(ZEVExclusive);
    if (running) {
        // The ended event may carry a post of an earlier thread: what counts is that this
        // thread has run its end steps.
        for (;;) {
            lock(ZEVShared);
            bool ended = profilerMonitorThread != running;
            release(ZEVShared);
            if (ended) break;
            profilerMonitorEndedEvent.wait();
        }
        // Another stopper may wait for the same end.
        profilerMonitorEndedEvent.post();
    }
    lock(ZEVExclusive);
    ZEVRecoverableThread* ended = endedProfilerMonitorThread;
    endedProfilerMonitorThread = nullptr;
    release(ZEVExclusive);
    reapEndedThread(ended);
}

unsigned ZEVApplicationServerBase::getOnDemandProfilerSamples(const ZEVResourceAnchor* query) {
    ZEV_ENTRY("ZEVApplicationServerBase::getOnDemandProfilerSamples", ZEV_PUBLIC);
    CollectProfilerSampleRequest request(query);
    lock(ZEVExclusive);
    if (profilerMonitorShutdown || !profilerMonitorThread) {
        release(ZEVExclusive);
        ZEV_RETURN(NotActive);
    }
    profilerRequestQueue.append(&request);
    wakeupBackgroundProfilerMonitor();
    release(ZEVExclusive);
    ZEV_RETURN(static_cast<unsigned>(request.wait()));
}

void ZEVApplicationServerBase::backgroundProfilerMonitor(int) {
    ZEV_ENTRY("ZEVApplicationServerBase::backgroundProfilerMonitor", ZEV_PUBLIC);
    // A raise ends the passes but never the end steps: waiting requesters and a stopper
    // would otherwise wait for ever.
    ZEV_PROTECT([&] { runProfilerMonitorLoop(); });
    endProfilerMonitor();
}

void ZEVApplicationServerBase::runProfilerMonitorLoop() {
    ZEV_ENTRY("ZEVApplicationServerBase::runProfilerMonitorLoop", ZEV_PRIVATE);
    if (ZEV_TRACE_ON(TAV6_FLOW))
        logServerMessage("ZEVApplicationServerBase::backgroundProfilerMonitor", __LINE__, 10, getResourceName());
    lock(ZEVShared);
    int interval = profilerSampleInterval;
    release(ZEVShared);
    // On the steady clock: a step of the time of day neither holds the polls back nor makes
    // one due at once.
    unsigned long nextPoll =
        interval != 0 ? ZEVSteadyClock::seconds() + static_cast<unsigned long>(interval) : 0;
    unsigned rc = 0;
    for (;;) {
        lock(ZEVShared);
        interval = profilerSampleInterval;
        unsigned long stopTime = profilerStopTime;
        release(ZEVShared);
        int collecting = collectingAnyProfilerData();
        unsigned long current = ZEVSteadyClock::seconds();
        // -1 waits until woken. A set stop time bounds every wait, so a collection ends on
        // time also while nothing is polled in the background.
        long wait = -1;
        if (interval != 0 && collecting)
            wait = nextPoll == 0 ? 2147483647L : (nextPoll > current ? static_cast<long>(nextPoll - current) : 0);
        if (stopTime != 0) {
            long untilStop = stopTime > current ? static_cast<long>(stopTime - current) : 0;
            wait = wait < 0 ? untilStop : std::min(wait, untilStop);
        }
        if (wait < 0)
            profilerMonitorWakeEvent.wait();
        else if (wait > 0)
            profilerMonitorWakeEvent.waitWithTimeout(wait);
        profilerMonitorWakeEvent.reset();

        lock(ZEVExclusive);
        int shutdownRequested = profilerMonitorShutdown;
        // The stop time is taken and cleared in one hold, so a JVMSTAT setting a new one in
        // the meantime keeps it.
        int stopDue =
            !shutdownRequested && profilerStopTime != 0 && ZEVSteadyClock::seconds() >= profilerStopTime;
        const long long endingMask = profilerCollectionMask;
        if (stopDue) {
            profilerStopTime = 0;
            profilerCollectionMask = 0;
        }
        release(ZEVExclusive);
        if (shutdownRequested) break;
        // A stop the collector refused (message 94) leaves the collection on: its mask stays
        // what a new connection restarts, unless a JVMSTAT has set another meanwhile.
        if (stopDue && stopProfilerCollection() != 0) {
            lock(ZEVExclusive);
            if (profilerCollectionMask == 0) profilerCollectionMask = endingMask;
            release(ZEVExclusive);
        }

        lock(ZEVExclusive);
        // Once a stop is asked for, what is still queued is answered by the end steps.
        while (RWCollectable* item = profilerMonitorShutdown ? nullptr : profilerRequestQueue.get()) {
            release(ZEVExclusive);
            CollectProfilerSampleRequest* request = static_cast<CollectProfilerSampleRequest*>(item);
            if (!isConnectedWithProfiler()) {
                request->post(NotActive);
            } else if (!ZEVProtect("ZEVSAPMT", "ZEVApplicationServerBase::CollectProfilerSampleRequest::process",
                                   [&] { request->process(this); })) {
                // The requester is answered even when the poll raised.
                request->post(ZEVReturnCode::ExceptionCaught);
            }
            lock(ZEVExclusive);
        }
        interval = profilerSampleInterval;
        release(ZEVExclusive);

        if (interval == 0) {
            // No background poll will come: what a request finds is all there is.
            setAwaitingFirstPoll(false);
            nextPoll = 0;
            continue;
        }
        current = ZEVSteadyClock::seconds();
        if (nextPoll > current) continue;
        nextPoll = current + static_cast<unsigned long>(interval);
        if (collectingAnyProfilerData() && isConnectedWithProfiler()) {
            ZEVResourceAnchor everything(ZEVSample::FullPollQuerySampleType, "");
            rc = takeSampleFromProfiler(&everything);
            // Only a poll made on the connection tells: a pass that found none may have looked
            // just before a collector was admitted.
            setAwaitingFirstPoll(false);
        }
    }
    ZEV_TRACE_DETAIL("Profiler monitor of server %s ends; last poll result %u", getResourceName(), rc);
}

void ZEVApplicationServerBase::endProfilerMonitor() {
    ZEV_ENTRY("ZEVApplicationServerBase::endProfilerMonitor", ZEV_PRIVATE);
    logServerMessage("ZEVApplicationServerBase::backgroundProfilerMonitor", __LINE__, 11, getResourceName());
    lock(ZEVExclusive);
    // Cleared pointer and answered queue in one hold: no request can be queued after this.
    while (RWCollectable* item = profilerRequestQueue.get())
        static_cast<CollectProfilerSampleRequest*>(item)->post(NotActive);
    endedProfilerMonitorThread = profilerMonitorThread;
    profilerMonitorThread = nullptr;
    release(ZEVExclusive);
    // Outside the server lock: the stop takes the connection's lock, which is never waited
    // for while the server lock is held.
    ZEV_PROTECT([&] { stopProfilerCollection(); });
    profilerMonitorEndedEvent.post();
}
