// How one thread holds a ZEVLock shared: how many nested shared holds it has, and the number
// of the grant that put it among the lock's holders, so holders are shown in the order they
// came. A thread with a thread object keeps this in its held-lock table's entry for the lock
// (so a shared hold allocates nothing); a thread without one keeps it in a LockHolder, which
// the lock lists. Either record is the hold's token: how a thread finds its own hold again
// without the lock's guard.
#pragma once

#include "agent/runtime/ZEVCollectable.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

class SharedHold {
public:
    explicit SharedHold(int count = 1) : requestCount(count) {}
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

    void incrReqCount() { ++requestCount; }
    int decrReqCount() { return --requestCount; }
    int getReqCount() const { return requestCount; }
    std::uint32_t getGrantNumber() const { return grantNumber.load(std::memory_order_relaxed); }
    void setGrantNumber(std::uint32_t number) { grantNumber.store(number, std::memory_order_relaxed); }

protected:
    // Changed and read only by the holding thread.
    int requestCount;
    // Written by the holding thread, or under the lock's state guard for a listed holder;
    // other threads' deadlock tests and dumps read it.
    std::atomic<std::uint32_t> grantNumber{0};
};

// The listed record of a thread without a thread object.
class LockHolder : public ZEVCollectable, public SharedHold {
public:
    // `printableId` is the number trace lines show for the thread.
    LockHolder(const pthread_t& threadId, int requestCount, unsigned long printableId = 0);
    ~LockHolder() override;
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    RWClassID isA() const override { return 0x7FFB; }
    // Two records are equal when they name the same thread.
    bool isEqual(const RWCollectable* other) const override;

    const pthread_t& getThreadId() const { return threadId; }
    unsigned long getPrintableId() const { return printableId; }

private:
    const pthread_t threadId;
    const unsigned long printableId;
};
