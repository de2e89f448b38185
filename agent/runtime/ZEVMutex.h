// A recursive mutex: a thread that holds it may take it again without blocking; it is
// free again after as many releases as gets. Writes no trace.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"

#include <atomic>
#include <pthread.h>

class ZEVMutex : public ZEVMemoryManager {
public:
    ZEVMutex();
    ~ZEVMutex() override;
    ZEVMutex(const ZEVMutex&) = delete;
    ZEVMutex& operator=(const ZEVMutex&) = delete;

    void get();
    void release();
    int OK() const { return usable; }
    int getErrorCode() const { return errorCode; }

private:
    pthread_mutex_t mutex;
    // Read by other threads without the mutex: only the owner can find its own id here.
    std::atomic<pthread_t> owner;
    int count;
    int usable;
    int errorCode;
};

// Holds a mutex for a scope, so that a raise passing through releases it. A null mutex
// holds nothing.
class ZEVMutexHold {
public:
    explicit ZEVMutexHold(ZEVMutex* m) : held(m) {
        if (held)
            held->get();
    }
    ~ZEVMutexHold() {
        if (held)
            held->release();
    }
    ZEVMutexHold(const ZEVMutexHold&) = delete;
    ZEVMutexHold& operator=(const ZEVMutexHold&) = delete;

private:
    ZEVMutex* held;
};
