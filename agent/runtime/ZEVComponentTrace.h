// A bounded first-in first-out trace of recent calls: inserting beyond the maximum drops
// (and deletes) the oldest entry. The trace owns its entries. print and printForThread
// write the queue, or one thread's entries, into the trace for diagnosis.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVMutex.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectablesQueue.h"

#include <pthread.h>

class ZEVComponentTrace : public RWSlistCollectablesQueue, public ZEVMemoryManager {
public:
    explicit ZEVComponentTrace(int maximum);
    ~ZEVComponentTrace() override;
    ZEVComponentTrace(const ZEVComponentTrace&) = delete;
    ZEVComponentTrace& operator=(const ZEVComponentTrace&) = delete;

    using ZEVMemoryManager::operator new;
    using ZEVMemoryManager::operator delete;

    // Appends the entry (the trace takes ownership) and drops the oldest beyond the
    // maximum. Returns the entry, or null when it was itself dropped (maximum 0).
    RWCollectable* insert(RWCollectable* entry) override;
    virtual RWCString getTraceTitle() const;
    virtual void print() const;
    virtual void printForThread(const pthread_t* threadId) const;

    int getMaxEntries() const { return maxEntries; }

private:
    mutable ZEVMutex mutex;
    int maxEntries;
};
