// The blocking result queue of one request to a thread of the PMI data collector: the
// worker appends items and completes the request once with a return code; one requesting
// thread takes the items out in arrival order until get() answers null.
//
// Ownership: the request belongs to the thread that built it (as a rule on its stack); a
// worker only borrows it between submission and completion and never touches it after
// setComplete. Each queued item belongs to the request until get() hands it out, then to
// the caller. Destroying the request deletes the items still queued.
//
// Locking: the request's lock guards the list, the code and the complete flag. insert and
// setComplete post the event while holding it; get waits on the event after releasing it,
// and the event keeps a post until a wait consumes it, so no post is lost. A request's lock
// is always taken after the collector's task lock, never before it.
#pragma once

#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWDlistCollectables.h"

#include <atomic>

class RWSlistCollectables;
class ZEVAsynchronousTask;

class EPMAsynchronousCollectionRequest : public RWDlistCollectables, public ZEVMemoryManager {
public:
    using ZEVMemoryManager::operator new;
    using ZEVMemoryManager::operator delete;

    // Code 0, not complete, no items.
    EPMAsynchronousCollectionRequest();
    ~EPMAsynchronousCollectionRequest() override;
    EPMAsynchronousCollectionRequest(const EPMAsynchronousCollectionRequest&) = delete;
    EPMAsynchronousCollectionRequest& operator=(const EPMAsynchronousCollectionRequest&) = delete;

    // Appends the item and wakes the consumer; answers the item.
    RWCollectable* insert(RWCollectable* item) override;
    // Blocks until an item is queued or the request is complete; answers the first item, or
    // null once the request is complete and empty (then at once, every time).
    virtual RWCollectable* get();
    // Stores the code and marks the request complete; the worker's last touch.
    virtual void setComplete(const ZEVReturnCode& code);

    // Takes every request out of a worker's queue and completes it with the code, releasing
    // the worker's task lock around each completion (the waiter may delete it at once). The
    // caller holds that lock and keeps it.
    static void completeQueued(RWSlistCollectables& queue, ZEVAsynchronousTask& worker, unsigned code);

    // The completion code; meaningful once get() has answered null.
    unsigned getReturnCode() const { return returnCode.load(std::memory_order_acquire); }

private:
    std::atomic<unsigned> returnCode;
    ZEVEvent event;
    ZEVLock requestLock;
    int complete;
};
