/*
 * Implements the result queue: every read or write of the list, the code and the complete flag
 * happens under the request lock, and the event wakes the one consumer blocked in get.
 */
#include "agent/pmi/EPMAsynchronousCollectionRequest.h"

#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectables.h"

ZEV_TRACE_UNIT("ZEVEPMRQ");

EPMAsynchronousCollectionRequest::EPMAsynchronousCollectionRequest()
    : returnCode(0), requestLock("EPMAsynchronousCollectionRequest"), complete(0) {}

EPMAsynchronousCollectionRequest::~EPMAsynchronousCollectionRequest() { clearAndDestroy(); }

RWCollectable* EPMAsynchronousCollectionRequest::insert(RWCollectable* item) {
    ZEV_ENTRY("EPMAsynchronousCollectionRequest::insert", ZEV_MINOR);
    requestLock.get(ZEVExclusive, ZEVWait);
    RWDlistCollectables::insert(item);
    event.post();
    requestLock.release(ZEVExclusive);
    ZEV_RETURN(item);
}

RWCollectable* EPMAsynchronousCollectionRequest::get() {
    ZEV_ENTRY("EPMAsynchronousCollectionRequest::get", ZEV_MINOR);
    requestLock.get(ZEVExclusive, ZEVWait);
    // The lock is released before waiting so that insert and setComplete can take it, and the
    // state is checked again after each wake, since a wake only says that something changed.
    while (isEmpty() && !complete) {
        requestLock.release(ZEVExclusive);
        event.wait();
        requestLock.get(ZEVExclusive, ZEVWait);
    }
    // The loop also ends on completion, so items still queued are handed out first; null comes
    // only when the request is complete and the list is empty.
    RWCollectable* item = isEmpty() ? nullptr : RWDlistCollectables::get();
    requestLock.release(ZEVExclusive);
    ZEV_RETURN(item);
}

void EPMAsynchronousCollectionRequest::setComplete(const ZEVReturnCode& code) {
    ZEV_ENTRY("EPMAsynchronousCollectionRequest::setComplete", ZEV_MINOR);
    requestLock.get(ZEVExclusive, ZEVWait);
    // The code is stored before the flag is set, so a consumer that gets null afterwards reads the
    // final code.
    returnCode.store(static_cast<unsigned>(code), std::memory_order_release);
    complete = 1;
    event.post();
    requestLock.release(ZEVExclusive);
}

void EPMAsynchronousCollectionRequest::completeQueued(RWSlistCollectables& queue, ZEVAsynchronousTask& worker,
                                                      unsigned code) {
    while (!queue.isEmpty()) {
        auto* request = static_cast<EPMAsynchronousCollectionRequest*>(queue.get());
        // The request is already off the queue before the lock is dropped, so nothing else on the
        // worker can reach it while it completes; the lock is taken back before the queue is
        // checked again.
        worker.release(ZEVExclusive);
        request->setComplete(code);
        worker.lock(ZEVExclusive, ZEVWait);
    }
}
