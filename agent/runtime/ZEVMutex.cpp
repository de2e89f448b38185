/*
 * Makes a plain pthread mutex recursive by keeping its owner and a nesting count beside it; only
 * the outermost get locks, and the matching last release unlocks.
 */
#include "agent/runtime/ZEVMutex.h"

ZEVMutex::ZEVMutex() : owner(pthread_t()), count(0), usable(1), errorCode(0) {
    pthread_mutex_init(&mutex, nullptr);
}

ZEVMutex::~ZEVMutex() {
    if (usable)
        pthread_mutex_destroy(&mutex);
}

void ZEVMutex::get() {
    if (!usable)
        return;
    pthread_t self = pthread_self();
    if (!pthread_equal(owner.load(std::memory_order_relaxed), self)) {
        pthread_mutex_lock(&mutex);
        owner.store(self, std::memory_order_relaxed);
    }
    ++count;
}

void ZEVMutex::release() {
    if (!usable)
        return;
    if (--count == 0) {
        // Cleared before the unlock, so that a thread taking the mutex next never has its own id
        // overwritten.
        owner.store(pthread_t(), std::memory_order_relaxed);
        pthread_mutex_unlock(&mutex);
    }
}
