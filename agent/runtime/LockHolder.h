// The record of one thread's shared hold of a ZEVLock: the thread and how many nested
// shared holds it has. The record doubles as the hold's token in the thread's held-lock
// table, which is how a thread finds its own hold again without the lock mutex. It also
// keeps the number of the grant that put it among the lock's holders, so holders are shown
// in the order they came.
#pragma once

#include "agent/runtime/ZEVCollectable.h"

#include <cstdint>
#include <pthread.h>

class LockHolder : public ZEVCollectable {
public:
    // `printableId` is the number trace lines show for the thread.
    LockHolder(const pthread_t& threadId, int requestCount, unsigned long printableId = 0);
    ~LockHolder() override;
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    RWClassID isA() const override { return 0x7FFB; }
    // Two records are equal when they name the same thread.
    bool isEqual(const RWCollectable* other) const override;

    void incrReqCount() { ++requestCount; }
    // Back to one hold, for a record used again for a new hold of the same thread.
    void restartReqCount() { requestCount = 1; }
    int decrReqCount() { return --requestCount; }
    int getReqCount() const { return requestCount; }
    const pthread_t& getThreadId() const { return threadId; }
    unsigned long getPrintableId() const { return printableId; }
    std::uint32_t getGrantNumber() const { return grantNumber; }
    void setGrantNumber(std::uint32_t number) { grantNumber = number; }

private:
    // Changed only by the holding thread.
    int requestCount;
    const pthread_t threadId;
    const unsigned long printableId;
    // Written by the holding thread, or under the lock's state guard for a holder in its list.
    std::uint32_t grantNumber = 0;
};
