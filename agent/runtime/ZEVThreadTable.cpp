#include "agent/runtime/ZEVThreadTable.h"

#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/MOK6.h"

#include <mutex>
#include <vector>

ZEV_TRACE_UNIT("ZEVCTHTB");

namespace {
// Slot arrays that a table could not free because threads were still registered at its
// end. They stay reachable here: threads still running may go on reading them.
std::mutex keptSlotsMutex;
std::vector<ZEVThreadTable::_ThreadTableEntry*>* keptSlots = nullptr;

void keepSlots(ZEVThreadTable::_ThreadTableEntry* table) {
    std::lock_guard<std::mutex> hold(keptSlotsMutex);
    if (!keptSlots)
        keptSlots = new std::vector<ZEVThreadTable::_ThreadTableEntry*>;
    keptSlots->push_back(table);
}
}  // namespace

ZEVThreadTable::ZEVThreadTable(int)
    : slots(nullptr), capacity(MaxThreads), lastIndex(-1), used(0), count(0), nullId() {
    ZEV_ENTRY_TRACE_ONLY("ZEVThreadTable::ZEVThreadTable", ZEV_PRIVATE);
    slots = new _ThreadTableEntry[MaxThreads];
    for (int i = 0; i < MaxThreads; ++i) {
        slots[i].threadId.store(nullId, std::memory_order_relaxed);
        slots[i].thread.store(nullptr, std::memory_order_relaxed);
    }
}

ZEVThreadTable::~ZEVThreadTable() {
    ZEV_ENTRY_TRACE_ONLY("ZEVThreadTable::~ZEVThreadTable", ZEV_PRIVATE);
    // The count is read under the mutex, so the removes it reflects are complete.
    auto threadsLeft = [this] {
        mutex.get();
        int n = numThreads();
        mutex.release();
        return n;
    };
    if (threadsLeft() < 2) {
        delete[] slots;
    } else {
        diagDump();
        ZEV_TRACE_ALWAYS("numThreads=%i,  waiting for 3 seconds.", threadsLeft());
        MOK6_Sleep(3);
        if (threadsLeft() < 2) {
            delete[] slots;
        } else {
            diagDump();
            ZEV_TRACE_ALWAYS("numThreads=%i,  cannot delete pTable.", numThreads());
            keepSlots(slots);
        }
    }
    slots = nullptr;
    // Inserters still waiting own their events; nothing to destroy but the list itself.
    waiters.clear();
}

int ZEVThreadTable::find(const pthread_t* threadId) const {
    int hint = lastIndex.load(std::memory_order_relaxed);
    if (hint != -1 && pthread_equal(slots[hint].threadId.load(std::memory_order_acquire), *threadId))
        return hint;
    int limit = used.load(std::memory_order_acquire);
    for (int i = 0; i < limit; ++i) {
        if (pthread_equal(slots[i].threadId.load(std::memory_order_acquire), *threadId)) {
            lastIndex.store(i, std::memory_order_relaxed);
            return i;
        }
    }
    return -1;
}

void ZEVThreadTable::nullify(int index) {
    slots[index].thread.store(nullptr, std::memory_order_relaxed);
    slots[index].threadId.store(nullId, std::memory_order_release);
}

ZEVRecoverableThread* ZEVThreadTable::insert(ZEVRecoverableThread* thread) {
    ZEV_ENTRY_TRACE_ONLY("ZEVThreadTable::insert", ZEV_PRIVATE);
    for (;;) {
        mutex.get();
        int slot = -1;
        int limit = used.load(std::memory_order_relaxed);
        for (int i = 0; i < limit; ++i) {
            if (pthread_equal(slots[i].threadId.load(std::memory_order_relaxed), nullId)) {
                slot = i;
                break;
            }
        }
        if (slot == -1 && limit < capacity) {
            slot = limit;
            used.store(limit + 1, std::memory_order_release);
        }
        if (slot != -1) {
            slots[slot].thread.store(thread, std::memory_order_relaxed);
            slots[slot].threadId.store(*thread->getThreadId(), std::memory_order_release);
            count.fetch_add(1, std::memory_order_relaxed);
            lastIndex.store(slot, std::memory_order_relaxed);
            mutex.release();
            return thread;
        }
        // Full: wait for a remove to hand over a slot, then compete for it again.
        ZEVEvent freed;
        waiters.insert(&freed);
        mutex.release();
        // A waiter that unwinds (a cancelled thread) must not stay listed: a later remove
        // would post an event that no longer exists.
        struct Unlist {
            ZEVThreadTable* table;
            ZEVEvent* event;
            bool active;
            ~Unlist() {
                if (!active)
                    return;
                table->mutex.get();
                table->waiters.removeReference(event);
                table->mutex.release();
            }
        } unlist{this, &freed, true};
        freed.wait();
        unlist.active = false;
    }
}

int ZEVThreadTable::remove(ZEVRecoverableThread* thread) {
    ZEV_ENTRY_TRACE_ONLY("ZEVThreadTable::remove", ZEV_PRIVATE);
    mutex.get();
    int result = 0;
    int index = find(thread->getThreadId());
    if (index != -1) {
        nullify(index);
        result = count.fetch_sub(1, std::memory_order_relaxed) - 1;
        if (!waiters.isEmpty()) {
            ZEVEvent* waiter = static_cast<ZEVEvent*>(waiters.removeFirst());
            waiter->post();
        }
    }
    mutex.release();
    ZEV_RETURN(result);
}

ZEVRecoverableThread* ZEVThreadTable::searchCurrentThread(int limit) const {
    const pthread_t self = pthread_self();
    for (int i = 0; i < limit; ++i) {
        if (pthread_equal(slots[i].threadId.load(std::memory_order_acquire), self)) {
            own = {self, i};
            return slots[i].thread.load(std::memory_order_relaxed);
        }
    }
    return nullptr;
}

const ZEVRecoverableThread* ZEVThreadTable::findThread(const pthread_t* threadId) const {
    int index = find(threadId);
    if (index == -1)
        return nullptr;
    return slots[index].thread.load(std::memory_order_relaxed);
}

void ZEVThreadTable::diagDump() const {
    ZEV_ENTRY_TRACE_ONLY("ZEVThreadTable::diagDump", ZEV_PRIVATE);
    // A framework thread's object is deleted as soon as it leaves the table: no thread
    // leaves while its object is being dumped.
    ZEVMutexHold hold(&mutex);
    int limit = used.load(std::memory_order_acquire);
    for (int i = 0; i < limit; ++i) {
        ZEVRecoverableThread* thread = slots[i].thread.load(std::memory_order_relaxed);
        if (thread && !pthread_equal(slots[i].threadId.load(std::memory_order_acquire), nullId))
            thread->diagDump();
    }
}

int ZEVThreadTable::numWaiters() {
    mutex.get();
    int result = static_cast<int>(waiters.entries());
    mutex.release();
    return result;
}
