/*
 * Implements filing and replay of pushed events. Under the samples lock, insertSample first moves
 * parked events, those filed while the lock was refused, behind the pending queue. It then pushes
 * pending events oldest first, deleting each one that goes out and stopping at the first failure.
 * The new event is pushed only when all older ones went out. A failed push queues a copy as
 * pending, while the original, held by a unique_ptr, goes into the history or is deleted. The
 * parked list has its own mutex because it fills exactly when the samples lock cannot be had.
 */
#include "agent/runtime/ZEVEventQueue.h"

#include "agent/runtime/ZEVTrace.h"

#include <memory>

ZEV_TRACE_UNIT("ZEVCEVQU");

namespace {
// The code of a refused samples lock: too many locks held, a deadlock averted, or the
// event simply not delivered.
ZEVReturnCode refusal(int lockResult) {
    // Lock results 4 and 6 pass through as return codes; any other refusal becomes
    // DOVFrameworkErrorHandlingEvent.
    if (lockResult == 4 || lockResult == 6)
        return ZEVReturnCode(static_cast<unsigned>(lockResult));
    return ZEVReturnCode(ZEVReturnCode::DOVFrameworkErrorHandlingEvent);
}
}  // namespace

// Releases the samples lock at the end of a scope, also when a push raises.
class ZEVEventQueue::SamplesHold {
public:
    explicit SamplesHold(ZEVEventQueue* q) : queue(q) {}
    ~SamplesHold() { queue->releaseSamplesLock(); }
    SamplesHold(const SamplesHold&) = delete;
    SamplesHold& operator=(const SamplesHold&) = delete;

private:
    ZEVEventQueue* queue;
};

ZEVEventQueue::ZEVEventQueue(int bound, Push pushFunction, void* pushOwner)
    : samplesLock(nullptr), historyBound(bound), push(pushFunction), owner(pushOwner) {}

ZEVEventQueue::~ZEVEventQueue() {
    history.clearAndDestroy();
    pending.clearAndDestroy();
    refused.clearAndDestroy();
}

int ZEVEventQueue::getSamplesLock() {
    ZEV_ENTRY("ZEVEventQueue::getSamplesLock", ZEV_MINOR);
    int rc = samplesLock.get(ZEVExclusive, ZEVWait);
    if (rc != 0)
        ZEV_TRACE_ERROR("Samples lock refused, rc=%i", rc);
    ZEV_RETURN(rc);
}

void ZEVEventQueue::releaseSamplesLock() { samplesLock.release(ZEVExclusive); }

RWSlistCollectablesIterator* ZEVEventQueue::getSampleIterator() {
    return new RWSlistCollectablesIterator(history);
}

void ZEVEventQueue::trimPending(std::size_t room) {
    // Drops from the front until fewer than room remain, so the insert that follows keeps the
    // count at most room. For example, 100 pending with room 100 deletes one.
    while (!pending.isEmpty() && pending.entries() >= room)
        delete pending.get();
}

void ZEVEventQueue::adoptRefused() {
    ZEVMutexHold hold(&refusedMutex);
    while (!refused.isEmpty()) {
        // A parked event is older than anything filed from now on but newer than what is pending,
        // so it joins the back. The queue is trimmed first to stay within MaxPending.
        trimPending(MaxPending);
        pending.insert(refused.get());
    }
}

ZEVReturnCode ZEVEventQueue::releaseLocked() {
    ZEVReturnCode rc;
    while (!pending.isEmpty() && rc.OK()) {
        // An event stays at the front until its push succeeds, so a failed one is retried first
        // next time. Stopping at the first failure keeps the order.
        rc = push(pending.first(), owner);
        if (rc.OK())
            delete pending.get();
    }
    return rc;
}

ZEVReturnCode ZEVEventQueue::releasePendingSamples() {
    ZEV_ENTRY("ZEVEventQueue::releasePendingSamples", ZEV_PRIVATE);
    int locked = getSamplesLock();
    if (locked != 0)
        ZEV_RETURN(refusal(locked));
    SamplesHold hold(this);
    adoptRefused();
    ZEV_RETURN(releaseLocked());
}

void ZEVEventQueue::park(RWCollectable* event) {
    ZEVMutexHold hold(&refusedMutex);
    // Once the parked list reaches MaxPending, the oldest parked event is deleted to make room.
    while (refused.entries() >= static_cast<std::size_t>(MaxPending))
        delete refused.get();
    refused.insert(event);
}

ZEVReturnCode ZEVEventQueue::insertSample(RWCollectable* event) {
    ZEV_ENTRY("ZEVEventQueue::insertSample", ZEV_PRIVATE);
    if (!event)
        ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::OutOfStorage));
    int locked = 0;
    try {
        locked = getSamplesLock();
    } catch (...) {
        // A refusal raised through the thread's recovery element: the event still waits.
        park(event);
        throw;
    }
    if (locked != 0) {
        // Nothing guarded may be touched: the event waits on its own list, unpushed.
        park(event);
        ZEV_RETURN(refusal(locked));
    }
    SamplesHold hold(this);
    // Owned here until a queue takes it, so a push that raises loses it without a leak.
    std::unique_ptr<RWCollectable> owned(event);
    // Parked events join before the replay, so they go out ahead of this event.
    adoptRefused();
    ZEVReturnCode rc = releaseLocked();
    // This event is pushed only when every older one went out. Otherwise rc holds the older
    // failure and this event waits behind them.
    if (rc.OK())
        rc = push(event, owner);
    if (rc.bad()) {
        // The copy waits in pending while the original goes to the history, since each queue owns
        // and deletes its own events. If copy returns null, this event is never retried.
        RWCollectable* waiting = event->copy();
        if (waiting) {
            trimPending(MaxPending);
            pending.insert(waiting);
        } else {
            ZEV_TRACE_ERROR("No storage for a waiting copy: event not pushed again");
        }
    }
    // With a bound of 0 or less the history keeps nothing, and owned deletes the event when the
    // scope ends. Otherwise the oldest events are dropped until fewer than the bound remain, and
    // then this one is added.
    if (historyBound > 0) {
        while (!history.isEmpty() && history.entries() >= static_cast<std::size_t>(historyBound))
            delete history.get();
        history.insert(owned.release());
    }
    ZEV_RETURN(rc);
}

void ZEVEventQueue::setBound(int bound) {
    ZEV_ENTRY("ZEVEventQueue::setBound", ZEV_PRIVATE);
    // If the lock is refused, the bound stays unchanged.
    if (getSamplesLock() != 0)
        return;
    SamplesHold hold(this);
    historyBound = bound;
    std::size_t keep = bound > 0 ? static_cast<std::size_t>(bound) : 0;
    while (history.entries() > keep)
        delete history.get();
}

int ZEVEventQueue::historyEntries() {
    if (getSamplesLock() != 0)
        return 0;
    // The count is read under the lock; a refused lock reads as 0.
    int n = static_cast<int>(history.entries());
    releaseSamplesLock();
    return n;
}

int ZEVEventQueue::pendingEntries() {
    if (getSamplesLock() != 0)
        return 0;
    int n = static_cast<int>(pending.entries());
    releaseSamplesLock();
    // The parked count is read under its own mutex after the samples lock is released, so the two
    // locks are never held together here.
    ZEVMutexHold hold(&refusedMutex);
    return n + static_cast<int>(refused.entries());
}
