// A named lock for the agent's shared data: shared and exclusive holds, waiting and no-wait
// requests, nested holds by the same thread, conversion of a shared hold into an exclusive
// one, and a deadlock test before every wait.
//
// Every grant and every end of a hold, of every lock in the process, is decided under one
// process-wide mutex, pLockMutex; only the counts of nested holds change without it. Each
// thread's ZEVThread object records which locks it holds and which one it waits for; the
// deadlock test walks those records across threads. A wait that would close a cycle is
// refused: the requester gets exception 6 through its recovery element (or the result 6
// when it has none) and keeps the holds it had.
//
// Results of get: 0 granted, 1 lock not usable, 4 not granted (no-wait request that would
// have to wait, or the hold could not be recorded for the thread), 6 deadlock refused on a
// thread that has no recovery element to raise it through.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWOrdered.h"
#include "platform/rw/RWSlistCollectables.h"

#include <atomic>
#include <pthread.h>

class LockHolder;
class ZEVEvent;
class ZEVMutex;
class ZEVThread;
class RWCollection;

enum _LockRequestType { ZEVShared = 0, ZEVExclusive = 1, ZEVAllHolds = 2 };
enum _WaitRequestType { ZEVWait = 0, ZEVNoWait = 1 };

class ZEVLock : public ZEVCollectable {
public:
    // The name is kept by pointer, not copied; null shows as "Unknown".
    explicit ZEVLock(const char* name = nullptr);
    // Checks nothing: the owner makes sure nobody holds or waits for the lock any more.
    ~ZEVLock() override;
    ZEVLock(const ZEVLock&) = delete;
    ZEVLock& operator=(const ZEVLock&) = delete;

    RWClassID isA() const override { return 0x7FFC; }
    // A lock is equal only to itself.
    bool isEqual(const RWCollectable* other) const override { return other == this; }

    // Creates the lock mutex; later calls keep the one already made.
    static void init();

    int get(_LockRequestType type, _WaitRequestType wait);
    // Ends one hold (shared or exclusive), or with ZEVAllHolds every nested hold of the
    // current mode at once.
    void release(_LockRequestType type);
    int getErrorCode() const;
    int OK() const { return usable; }
    const char* getName() const { return name; }

    void wait(ZEVEvent& event) const;
    void getThreadsHoldingLocks(const RWSlistCollectables& locks, RWCollection& threads);

    virtual ZEVThread* getCurrentThread() const;
    virtual int testDeadlockCondition();
    virtual void deadlockFound(const ZEVThread* current, const ZEVThread* other,
                               const ZEVLock* lock);
    virtual void diagDump() const;
    virtual int getLockLevel() const { return 0; }

    static std::atomic<ZEVMutex*> pLockMutex;

private:
    static ZEVMutex* lockMutex();
    // Under pLockMutex: the shared-hold record of the calling thread, found in the list.
    LockHolder* findHolder(const pthread_t& self) const;
    // Under pLockMutex: tells the thread object about a grant; undoes the grant when the
    // hold cannot be recorded (answers 0) or the recording raised (passes the raise on).
    int recordGrant(ZEVThread* thread, int type, LockHolder* holder);
    void undoGrant(int type, LockHolder* holder);
    // Under pLockMutex: refuses a wait that would deadlock; answers 6 when nothing could be
    // raised. The mutex is released.
    int refuseDeadlockedWait(ZEVThread* thread);
    void wakeWaiters(bool exclusiveReleased);
    class WaitWithdrawal;
    // Takes the event of a request whose wait unwinds out of `list` under pLockMutex.
    void withdrawWait(RWSlistCollectables& list, ZEVEvent& event, ZEVThread* thread,
                      LockHolder* converting);
    int convert(ZEVThread* thread, LockHolder* token, _WaitRequestType waitType);

    // Written under pLockMutex; the owner alone changes a nonzero count without it.
    std::atomic<int> exclusiveCount;
    std::atomic<pthread_t> exclusiveOwner;
    std::atomic<unsigned long> exclusiveOwnerPrintable;
    RWSlistCollectables waiters;
    RWOrdered sharedHolders;
    RWSlistCollectables convertWaiters;
    const char* name;
    int usable;
};

// Callback of ZEVThread::callForEachLockHeld: inserts the lock into the RWCollection that
// `collection` points to.
void BuildContainerOfLocksHeld(const ZEVLock* lock, const ZEVThread* thread, void* collection);
