// The queues behind every source of pushed events (each log file, the product-event
// collector): a bounded history, from which the event tables answer their requests, and a
// pending queue of copies of events whose push failed.
//
// Filing an event (insertSample) first pushes what is pending, oldest first; while older
// events still wait a new one is queued behind them, not pushed, so the table receives the
// events in the order they happened. The pending queue keeps at most MaxPending events,
// dropping the oldest. Every event is also appended to the history, which keeps at most
// `bound` events (none when the bound is 0 or less), dropping the oldest.
//
// Ownership: both queues own their events; the destructor deletes them without locking
// (nobody may use the queue any more). insertSample takes ownership of its argument.
//
// Locking: the samples lock, a ZEVLock (exclusive, re-entrant for its holder), guards both
// queues and is held across every push. Readers of the history take it with
// getSamplesLock, which answers 0 when it is held; on any other answer the reader must
// neither iterate nor release. When filing cannot get the lock the event waits, unpushed
// and not retained, and is pushed before anything newer once the lock is had again.
//
// Return codes: insertSample and releasePendingSamples answer the last push's code (0 =
// every event went out); the push answers 0 when it offered the row to every open request.
#pragma once

#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/rw/RWSlistCollectablesQueue.h"

class ZEVEventQueue : public ZEVMemoryManager {
public:
    // Offers one event as a row of its event table; `owner` is the queue's owner.
    typedef ZEVReturnCode (*Push)(const RWCollectable* event, void* owner);

    static constexpr int MaxPending = 100;

    ZEVEventQueue(int bound, Push push, void* owner);
    ~ZEVEventQueue() override;
    ZEVEventQueue(const ZEVEventQueue&) = delete;
    ZEVEventQueue& operator=(const ZEVEventQueue&) = delete;

    ZEVReturnCode insertSample(RWCollectable* event);
    ZEVReturnCode releasePendingSamples();

    // Sets the bound and trims the history to it (emptied by 0 or less).
    void setBound(int bound);
    int getBound() const { return historyBound; }

    // 0 when the samples lock is held; see the header's contract.
    int getSamplesLock();
    void releaseSamplesLock();
    // A new iterator over the history, oldest first; the caller holds the samples lock
    // while it uses it, then deletes it.
    RWSlistCollectablesIterator* getSampleIterator();

    int historyEntries();
    int pendingEntries();

private:
    class SamplesHold;
    // Keeps an event that could not be filed for lack of the samples lock.
    void park(RWCollectable* event);
    // Under the samples lock: moves the events that could not be filed behind the pending
    // ones; they are older than anything filed from now on.
    void adoptRefused();
    void trimPending(std::size_t room);
    ZEVReturnCode releaseLocked();

    RWSlistCollectablesQueue history;
    RWSlistCollectablesQueue pending;
    ZEVLock samplesLock;
    // Events filed while the samples lock was refused, oldest first; guarded by refusedMutex.
    RWSlistCollectablesQueue refused;
    ZEVMutex refusedMutex;
    int historyBound;
    Push push;
    void* owner;
};
