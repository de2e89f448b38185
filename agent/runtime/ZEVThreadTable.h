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
    ZEVRecoverableThread* findCurrentThread() const;
    const ZEVRecoverableThread* findThread(const pthread_t* threadId) const;
    void lock() { mutex.get(); }
    void release() { mutex.release(); }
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
    _ThreadTableEntry* slots;
    ZEVMutex mutex;
    int capacity;
    mutable std::atomic<int> lastIndex;
    std::atomic<int> used;
    std::atomic<int> count;
    pthread_t nullId;
    RWOrdered waiters;
};
