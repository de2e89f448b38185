// The registry of live ZEVRecoverableThread objects, keyed by POSIX thread id, with a fixed
// number of slots. An insert into a full table waits until a remove frees a slot; waiters
// are served in arrival order.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVMutex.h"
#include "platform/rw/RWOrdered.h"

#include <atomic>
#include <pthread.h>

class ZEVRecoverableThread;

class ZEVThreadTable : public ZEVMemoryManager {
public:
    struct _ThreadTableEntry {
        // Read without the mutex by the thread looking for its own id.
        std::atomic<pthread_t> threadId;
        std::atomic<ZEVRecoverableThread*> thread;
    };

    static const int MaxThreads = 512;

    explicit ZEVThreadTable(int slots = MaxThreads);
    ~ZEVThreadTable() override;
    ZEVThreadTable(const ZEVThreadTable&) = delete;
    ZEVThreadTable& operator=(const ZEVThreadTable&) = delete;

    ZEVRecoverableThread* insert(ZEVRecoverableThread* thread);
    int remove(ZEVRecoverableThread* thread);
    int find(const pthread_t* threadId) const;
    void nullify(int index);
    // Every lock request looks its caller up: each thread tries the slot it was found in last
    // first (the shared hint of find would be rewritten by every thread in turn).
    ZEVRecoverableThread* findCurrentThread() const {
        const int limit = used.load(std::memory_order_acquire);
        const int index = own.slot;
        if (index >= 0 && index < limit &&
            pthread_equal(slots[index].threadId.load(std::memory_order_acquire), own.self))
            return slots[index].thread.load(std::memory_order_relaxed);
        return searchCurrentThread(limit);
    }
    const ZEVRecoverableThread* findThread(const pthread_t* threadId) const;
    void lock() { mutex.get(); }
    void release() { mutex.release(); }
    // Under the table's mutex: no thread leaves the table while the dump reads it.
    void diagDump() const;
    // Calls fn(thread) for each registered thread. The caller holds the table (lock()), so
    // no thread leaves it, and none is deleted, meanwhile.
    template <class Fn>
    void forEachThread(Fn&& fn) const {
        const int limit = used.load(std::memory_order_acquire);
        for (int i = 0; i < limit; ++i)
            if (ZEVRecoverableThread* thread = slots[i].thread.load(std::memory_order_relaxed))
                fn(thread);
    }
    int numThreads() const { return count.load(std::memory_order_relaxed); }
    // Inserters waiting for a free slot.
    int numWaiters();

private:
    ZEVRecoverableThread* searchCurrentThread(int limit) const;

    // The calling thread's id and the slot it was last found in, both set by the search.
    struct OwnSlot {
        pthread_t self;
        int slot;
    };
    static inline thread_local OwnSlot own = {pthread_t(), -1};
    _ThreadTableEntry* slots;
    // Held by diagDump as well.
    mutable ZEVMutex mutex;
    int capacity;
    mutable std::atomic<int> lastIndex;
    std::atomic<int> used;
    std::atomic<int> count;
    pthread_t nullId;
    RWOrdered waiters;
};
