/*
 * Keeps a bounded trace queue. insert appends under the trace's mutex, then deletes from the front
 * until the count is within maxEntries. print and printForThread walk the queue under the same
 * mutex and cast every item to ZEVComponentTraceEntry, so only such entries may be inserted. Every
 * guarded step runs inside ZEV_PROTECT_OR_RAISE.
 */
#include "agent/runtime/ZEVComponentTrace.h"

#include "agent/runtime/ZEVComponentTraceEntry.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <cstdio>
#include <cstdlib>

ZEV_TRACE_UNIT("QOBCCMCT");

ZEVComponentTrace::ZEVComponentTrace(int maximum) : maxEntries(maximum) {
    ZEV_ENTRY("ZEVComponentTrace::Constructor", ZEV_MINOR);
}

ZEVComponentTrace::~ZEVComponentTrace() {
    ZEV_ENTRY("ZEVComponentTrace::Destructor", ZEV_MINOR);
    // Deletes every entry still queued, since the queue holds the only pointers to them.
    clearAndDestroy();
}

RWCollectable* ZEVComponentTrace::insert(RWCollectable* entry) {
    ZEV_ENTRY("ZEVComponentTrace::insert", ZEV_MINOR);
    bool dropped = false;
    ZEVMutexHold hold(&mutex);
    ZEV_PROTECT_OR_RAISE([&] {
        RWSlistCollectablesQueue::insert(entry);
        // The count is unsigned, so the maximum is cast. With maximum 0 the entry just inserted is
        // itself taken from the front and deleted. A negative maximum casts to a huge value, so
        // nothing is dropped.
        while (entries() > static_cast<unsigned>(maxEntries)) {
            RWCollectable* oldest = get();
            // The pointer is compared before the delete. The null return then tells the caller the
            // entry no longer exists.
            if (oldest == entry) dropped = true;
            delete oldest;
        }
    });
    return dropped ? nullptr : entry;
}

RWCString ZEVComponentTrace::getTraceTitle() const {
    ZEV_ENTRY("ZEVComponentTrace::getTraceTitle", ZEV_MINOR);
    return RWCString();
}

void ZEVComponentTrace::print() const {
    ZEV_ENTRY("ZEVComponentTrace::print", ZEV_MINOR);
    ZEVMutexHold hold(&mutex);
    ZEV_PROTECT_OR_RAISE([&] {
        ZEV_TRACE_ALWAYS("%s", getTraceTitle().data());
        RWSlistCollectablesIterator it(const_cast<ZEVComponentTrace&>(*this));
        while (RWCollectable* item = it()) static_cast<const ZEVComponentTraceEntry*>(item)->print();
    });
}

void ZEVComponentTrace::printForThread(const pthread_t* threadId) const {
    ZEV_ENTRY("ZEVComponentTrace::printForThread", ZEV_MINOR);
    ZEVMutexHold hold(&mutex);
    ZEV_PROTECT_OR_RAISE([&] {
        // The title names the thread by the number its entries show; a thread without an
        // entry is named by its raw id.
        unsigned long shown = threadId ? static_cast<unsigned long>(*threadId) : 0ul;
        RWSlistCollectablesIterator find(const_cast<ZEVComponentTrace&>(*this));
        while (RWCollectable* item = find()) {
            const auto* entry = static_cast<const ZEVComponentTraceEntry*>(item);
            // A null threadId matches no entry, so the title shows 0 and no entries are printed.
            if (threadId && pthread_equal(*entry->getThreadId(), *threadId)) {
                // Uses the printable number stored by the first matching entry, so the title
                // matches that thread's own lines. For example, a printableId of 4711 gives "...
                // for thread id 4711 ".
                shown = std::strtoul(entry->getThreadIdString().data(), nullptr, 10);
                break;
            }
        }
        char suffix[64];
        // 64 bytes hold the fixed text plus any unsigned long in decimal, which is at most 20
        // digits.
        std::snprintf(suffix, sizeof suffix, " for thread id %lu ", shown);
        RWCString title = getTraceTitle();
        title += suffix;
        ZEV_TRACE_ALWAYS("%s", title.data());
        // A second pass prints only the matching entries, oldest first.
        RWSlistCollectablesIterator it(const_cast<ZEVComponentTrace&>(*this));
        while (RWCollectable* item = it()) {
            const auto* entry = static_cast<const ZEVComponentTraceEntry*>(item);
            if (threadId && pthread_equal(*entry->getThreadId(), *threadId)) entry->print();
        }
    });
}
