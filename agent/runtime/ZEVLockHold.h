// Holds a ZEVLock for a scope, shared or exclusive, so that a raise passing through
// releases it. A request the lock refuses (not usable, a refused deadlock on a thread
// without a recovery element) holds nothing and releases nothing; held() tells.
#pragma once

#include "agent/runtime/ZEVLock.h"

class ZEVLockHold {
public:
    // With ZEVNoWait nothing is held when the lock cannot be had at once.
    ZEVLockHold(ZEVLock& lock, _LockRequestType type, _WaitRequestType wait = ZEVWait)
        : lock(lock), type(type), granted(lock.get(type, wait) == 0) {}
    ~ZEVLockHold() {
        if (granted) lock.release(type);
    }
    ZEVLockHold(const ZEVLockHold&) = delete;
    ZEVLockHold& operator=(const ZEVLockHold&) = delete;

    bool held() const { return granted; }
    // Ends the hold before the scope does.
    void release() {
        if (granted) lock.release(type);
        granted = false;
    }

private:
    ZEVLock& lock;
    _LockRequestType type;
    bool granted;
};
