#include "agent/runtime/ZEVLock.h"

#include "agent/runtime/LockHolder.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <mutex>
#include <sched.h>
#include <vector>

ZEV_TRACE_UNIT("ZEVCLOCK");

std::atomic<ZEVMutex*> ZEVLock::pLockMutex{nullptr};

namespace {

const pthread_t NullThreadId = pthread_t();

// Holds the thread table's mutex for a scope: no thread object leaves the table, and so none
// is deleted, while it is held.
class ThreadTableHold {
public:
    explicit ThreadTableHold(ZEVAgentEnvironment* environment)
        : table(environment ? &environment->getThreadTable() : nullptr) {
        if (table) table->lock();
    }
    ~ThreadTableHold() {
        if (table) table->release();
    }
    ThreadTableHold(const ThreadTableHold&) = delete;
    ThreadTableHold& operator=(const ThreadTableHold&) = delete;

private:
    ZEVThreadTable* table;
};

unsigned long systemId() { return static_cast<unsigned long>(pthread_self()); }

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Shared-hold records of the calling thread that no hold uses any more, kept for its next
// shared grant so that a grant allocates nothing. A record names its thread, so each thread
// keeps its own; the few left at the thread's end are freed then.
class SpareHolders {
public:
    SpareHolders() = default;
    SpareHolders(const SpareHolders&) = delete;
    SpareHolders& operator=(const SpareHolders&) = delete;
    ~SpareHolders() {
        while (count > 0) delete spare[--count];
    }
    // A record of one hold for the calling thread; null when none can be allocated.
    LockHolder* take(const pthread_t& self) {
        if (count > 0) {
            LockHolder* holder = spare[--count];
            holder->restartReqCount();
            return holder;
        }
        return new LockHolder(self, 1, ZEVThread::callerPrintableId());
    }
    void give(LockHolder* holder) {
        if (count < Capacity && pthread_equal(holder->getThreadId(), pthread_self()))
            spare[count++] = holder;
        else
            delete holder;
    }

private:
    static constexpr int Capacity = 8;
    LockHolder* spare[Capacity] = {};
    int count = 0;
};

thread_local SpareHolders spareHolders;

}  // namespace

// Withdraws a request whose wait unwinds (its thread was cancelled): its event lives on the
// unwinding stack, so it must leave the waiter list before anyone can post it.
class ZEVLock::WaitWithdrawal {
public:
    WaitWithdrawal(ZEVLock& l, RWSlistCollectables& list, ZEVEvent& e, ZEVThread* t,
                   LockHolder* converting)
        : lock(l), waiterList(list), event(e), thread(t), holder(converting) {}
    ~WaitWithdrawal() {
        if (armed) lock.withdrawWait(waiterList, event, thread, holder);
    }
    void disarm() { armed = false; }
    WaitWithdrawal(const WaitWithdrawal&) = delete;
    WaitWithdrawal& operator=(const WaitWithdrawal&) = delete;

private:
    ZEVLock& lock;
    RWSlistCollectables& waiterList;
    ZEVEvent& event;
    ZEVThread* thread;
    LockHolder* holder;
    bool armed = true;
};

void ZEVLock::withdrawWait(RWSlistCollectables& list, ZEVEvent& event, ZEVThread* thread,
                           LockHolder* converting) {
    lockState();
    const bool wasListed = list.removeReference(&event) != nullptr;
    // A converting holder left the holder list for its wait; it goes back, so that the hold
    // the thread still records is released like any other when the thread ends.
    if (converting) sharedHolders.append(converting);
    // A post already taken out for this request would be lost with it: pass it on.
    if (!wasListed && exclusiveCount.load(std::memory_order_relaxed) == 0) wakeWaiters(false);
    unlockState();
    if (thread) thread->lockWaitAbandoned(*this);
}

ZEVLock::ZEVLock(const char* lockName)
    : exclusiveCount(0),
      exclusiveOwner(NullThreadId),
      exclusiveOwnerPrintable(0),
      name(lockName ? lockName : "Unknown"),
      usable(1),
      stateGuard(false) {
    ZEV_ENTRY("ZEVLock::Constructor", ZEV_MINOR);
}

ZEVLock::~ZEVLock() {
    ZEV_ENTRY("ZEVLock::Destructor", ZEV_MINOR);
    sharedHolders.clearAndDestroy();
}

void ZEVLock::init() {
    ZEV_ENTRY("ZEVLock::init", ZEV_PUBLIC);
    // main and the environment both call this; the mutex must survive both calls, since
    // locks built in between already rely on it.
    static std::once_flag once;
    std::call_once(once, [] { pLockMutex.store(new ZEVMutex, std::memory_order_release); });
}

ZEVMutex* ZEVLock::lockMutex() {
    ZEVMutex* m = pLockMutex.load(std::memory_order_acquire);
    if (!m) {
        init();
        m = pLockMutex.load(std::memory_order_acquire);
    }
    return m;
}

void ZEVLock::lockState() const {
    // Held for a few list operations at most: spin, and give the processor up when the
    // holder seems to have lost its own.
    int spins = 0;
    while (stateGuard.exchange(true, std::memory_order_acquire)) {
        while (stateGuard.load(std::memory_order_relaxed)) {
            if (++spins < 100)
                pause();
            else
                sched_yield();
        }
    }
}

void ZEVLock::unlockState() const { stateGuard.store(false, std::memory_order_release); }

int ZEVLock::getErrorCode() const {
    ZEV_ENTRY("ZEVLock::getErrorCode", ZEV_MINOR);
    ZEVMutex* m = pLockMutex.load(std::memory_order_acquire);
    ZEV_RETURN(m ? m->getErrorCode() : 0);
}

ZEVThread* ZEVLock::getCurrentThread() const { return ZEVAgentEnvironment::getActiveThread(); }

LockHolder* ZEVLock::findHolder(const pthread_t& self) const {
    for (std::size_t i = 0; i < sharedHolders.entries(); ++i) {
        LockHolder* holder = static_cast<LockHolder*>(sharedHolders[i]);
        if (pthread_equal(holder->getThreadId(), self)) return holder;
    }
    return nullptr;
}

ZEVLock::_Grant ZEVLock::grantOrQueue(ZEVThread* thread, int mode, LockHolder*& token,
                                      ZEVEvent* event) {
    const pthread_t self = pthread_self();
    lockState();
    // A thread without a thread object keeps no token; its shared hold is found in the
    // holder list, so that it can be nested and released like any other.
    if (!thread) token = findHolder(self);
    _Grant outcome = MustWait;
    if (!thread && token && mode == ZEVShared) {
        token->incrReqCount();
        outcome = NestedShared;
    } else if (mode == ZEVExclusive && !sharedHolders.isEmpty() && token) {
        if (sharedHolders.entries() == 1 && sharedHolders.first() == token) {
            // The caller's record stays in the holder list: it now holds the lock both ways.
            setOwner(self);
            outcome = Converted;
        } else if (event) {
            sharedHolders.removeReference(token);
            convertWaiters.append(event);
            outcome = QueuedToConvert;
        }
    } else if (exclusiveCount.load(std::memory_order_relaxed) == 0 &&
               (sharedHolders.isEmpty() || mode == ZEVShared)) {
        if (mode == ZEVExclusive) {
            setOwner(self);
            outcome = GrantedExclusive;
        } else {
            LockHolder* holder = spareHolders.take(self);
            if (holder) {
                sharedHolders.append(holder);
                token = holder;
                outcome = GrantedShared;
            } else {
                outcome = NotRecorded;
            }
        }
    } else if (event) {
        waiters.append(event);
        outcome = Queued;
    }
    unlockState();
    return outcome;
}

void ZEVLock::setOwner(const pthread_t& self) {
    exclusiveOwner.store(self, std::memory_order_relaxed);
    exclusiveOwnerPrintable.store(ZEVThread::callerPrintableId(), std::memory_order_relaxed);
    exclusiveCount.store(1, std::memory_order_relaxed);
}

void ZEVLock::undoGrant(int type, LockHolder* holder) {
    lockState();
    if (type == ZEVShared) {
        sharedHolders.removeReference(holder);
    } else {
        exclusiveCount.store(0, std::memory_order_relaxed);
        exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
        exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
    }
    // Requests that queued while the hold stood would otherwise wait for a release that
    // never comes.
    if (exclusiveCount.load(std::memory_order_relaxed) == 0) wakeWaiters(type != ZEVShared);
    unlockState();
    if (type == ZEVShared) spareHolders.give(holder);
}

int ZEVLock::recordGrant(ZEVThread* thread, int type, LockHolder* holder, ZEVMutex* held) {
    if (!thread) return 1;
    int recorded = 0;
    try {
        recorded = thread->lockAcquired(*this, type, holder);
    } catch (...) {
        // The held-lock table is full and raised: a hold the thread cannot record could
        // never be released, so it is taken back before the raise goes on.
        undoGrant(type, holder);
        if (held) held->release();
        throw;
    }
    if (!recorded) undoGrant(type, holder);
    return recorded;
}

int ZEVLock::refuseDeadlockedWait(ZEVThread* thread) {
    // The requester is not going to wait: clear its waiting mark, or other threads' tests
    // would walk a wait that is not happening and report deadlocks that are not there.
    if (thread) thread->lockWaitAbandoned(*this);
    lockMutex()->release();
    ZEVException deadlock(ZEVReturnCode::DeadlockAverted, 1, 0, ZEVException::MessageOnly,
                          ZEVException::Error, ZEVException::Display);
    ZEVAgentEnvironment::raiseException(deadlock);
    // Nothing to raise it through: the request is refused all the same, never left to
    // wait inside the cycle.
    return 6;
}

int ZEVLock::get(_LockRequestType type, _WaitRequestType waitType) {
    ZEV_ENTRY("ZEVLock::get", ZEV_MINOR);
    if (!usable) ZEV_RETURN(1);
    const int mode = type == ZEVShared ? ZEVShared : ZEVExclusive;
    const pthread_t self = pthread_self();

    // Nested hold of the exclusive owner, whatever mode it asks for.
    if (exclusiveCount.load(std::memory_order_relaxed) != 0 &&
        pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), self)) {
        exclusiveCount.fetch_add(1, std::memory_order_relaxed);
        ZEV_RETURN(0);
    }

    ZEVThread* thread = getCurrentThread();
    LockHolder* token = thread ? static_cast<LockHolder*>(thread->getLockToken(*this)) : nullptr;
    if (mode == ZEVShared && token) {
        token->incrReqCount();
        ZEV_RETURN(0);
    }

    ZEVMutex* held = nullptr;
    // The result of a request that was granted or refused without waiting; -1 when it must
    // wait. Records the grant with the thread; a raise of the record releases `held`.
    auto settle = [&](_Grant outcome) -> int {
        switch (outcome) {
        case NestedShared:
            return 0;
        case NotRecorded:
            return 4;
        case GrantedExclusive:
            ZEV_TRACE_DETAIL("Thread %lX acquiring exclusive lock %s at %p", systemId(), name,
                             static_cast<const void*>(this));
            return recordGrant(thread, ZEVExclusive, nullptr, held) ? 0 : 4;
        case GrantedShared:
            if (!recordGrant(thread, ZEVShared, token, held)) return 4;
            ZEV_TRACE_DETAIL("Thread %lX acquiring shared lock %s at %p", systemId(), name,
                             static_cast<const void*>(this));
            return 0;
        case Converted:
            if (!recordGrant(thread, ZEVExclusive, nullptr, held)) return 4;
            ZEV_TRACE_DETAIL("Thread %lX convert shared to exclusive access for lock %s at %p",
                             systemId(), name, static_cast<const void*>(this));
            return 0;
        default:
            return -1;
        }
    };

    // A request that needs no wait takes this lock's state guard alone.
    int result = settle(grantOrQueue(thread, mode, token, nullptr));
    if (result >= 0) ZEV_RETURN(result);
    if (waitType == ZEVNoWait) ZEV_RETURN(4);

    // A request that must wait takes the lock mutex, which orders every wait and every
    // deadlock test: a test sees every wait that began before it.
    ZEVEvent event;
    ZEVMutex* m = lockMutex();
    for (;;) {
        if (!held) {
            held = m;
            held->get();
        }
        result = settle(grantOrQueue(thread, mode, token, nullptr));
        if (result < 0 && thread && !thread->waitForUnavailableLock(*this, mode)) result = 4;
        if (result < 0) {
            if (testDeadlockCondition()) ZEV_RETURN(refuseDeadlockedWait(thread));
            _Grant outcome = grantOrQueue(thread, mode, token, &event);
            if (outcome == Queued) {
                ZEV_TRACE_DETAIL("Thread %lX waiting for lock %s at %p", systemId(), name,
                                 static_cast<const void*>(this));
                held->release();
                held = nullptr;
                WaitWithdrawal withdrawal(*this, waiters, event, thread, nullptr);
                wait(event);
                withdrawal.disarm();
                ZEV_TRACE_DETAIL("Thread %lX posted for lock %s at %p", systemId(), name,
                                 static_cast<const void*>(this));
                continue;
            }
            if (outcome == QueuedToConvert) {
                ZEV_TRACE_DETAIL(
                    "Thread %lX must wait to convert shared to exclusive access for lock %s at %p",
                    systemId(), name, static_cast<const void*>(this));
                held->release();
                WaitWithdrawal withdrawal(*this, convertWaiters, event, thread, token);
                wait(event);
                // Back among the holders only under the lock mutex, as the deadlock tests
                // expect of a thread still marked waiting. Woken while another thread holds
                // the lock exclusively: wait again.
                held->get();
                lockState();
                while (exclusiveCount.load(std::memory_order_relaxed) >= 1) {
                    convertWaiters.append(&event);
                    unlockState();
                    held->release();
                    wait(event);
                    held->get();
                    lockState();
                }
                sharedHolders.append(token);
                unlockState();
                withdrawal.disarm();
                continue;
            }
            // Granted (or refused) between the deadlock test and the queueing.
            result = settle(outcome);
        }
        // A request that ends without a grant no longer waits.
        if (result != 0 && thread) thread->lockWaitAbandoned(*this);
        held->release();
        ZEV_RETURN(result);
    }
}

void ZEVLock::wakeWaiters(bool exclusiveReleased) {
    if (!convertWaiters.isEmpty()) {
        static_cast<ZEVEvent*>(convertWaiters.get())->post();
        return;
    }
    std::size_t count = waiters.entries();
    for (std::size_t i = 0; i < count; ++i) {
        static_cast<ZEVEvent*>(waiters.get())->post();
        if (!exclusiveReleased) break;
    }
}

void ZEVLock::release(_LockRequestType type) {
    ZEV_ENTRY("ZEVLock::release", ZEV_MINOR);
    const pthread_t self = pthread_self();
    const int count = exclusiveCount.load(std::memory_order_relaxed);
    if (count >= 2 && type != ZEVAllHolds &&
        pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), self)) {
        exclusiveCount.store(count - 1, std::memory_order_relaxed);
        return;
    }

    ZEVThread* thread = getCurrentThread();
    LockHolder* token = thread ? static_cast<LockHolder*>(thread->getLockToken(*this)) : nullptr;
    if (token && token->getReqCount() > 1 && type == ZEVShared &&
        exclusiveCount.load(std::memory_order_relaxed) == 0) {
        token->decrReqCount();
        return;
    }

    lockState();
    if (!thread) token = findHolder(self);
    bool exclusiveReleased = false;
    LockHolder* freedShared = nullptr;
    bool freedExclusive = false;
    if (exclusiveCount.load(std::memory_order_relaxed) == 0) {
        if (token) {
            int left = type == ZEVAllHolds ? 0 : token->decrReqCount();
            if (left <= 0) {
                sharedHolders.removeReference(token);
                freedShared = token;
            }
        }
    } else if (pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), self)) {
        exclusiveReleased = true;
        int left = type == ZEVAllHolds ? 0 : exclusiveCount.load(std::memory_order_relaxed) - 1;
        exclusiveCount.store(left, std::memory_order_relaxed);
        if (left == 0) {
            exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
            exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
            freedExclusive = true;
        }
    }
    if (exclusiveCount.load(std::memory_order_relaxed) == 0) wakeWaiters(exclusiveReleased);
    unlockState();

    if (freedShared) {
        if (thread) thread->lockFreed(*this, ZEVShared);
        spareHolders.give(freedShared);
        ZEV_TRACE_DETAIL("Thread %lX releasing shared lock %s at %p", systemId(), name,
                         static_cast<const void*>(this));
    }
    if (freedExclusive) {
        if (thread) thread->lockFreed(*this, ZEVExclusive);
        ZEV_TRACE_DETAIL("Thread %lX releasing exclusive lock %s at %p", systemId(), name,
                         static_cast<const void*>(this));
    }
}

void ZEVLock::wait(ZEVEvent& event) const {
    ZEV_ENTRY("ZEVLock::wait", ZEV_MINOR);
    if (ZEV_TRACE_ON(TAV6_DETAIL) || ZEV_TRACE_ON(TAV6_FLOW)) {
        if (!event.waitWithTimeout(30)) {
            ZEV_TRACE_ALWAYS("Thread %lX has been waiting for lock %s at %p for 30 seconds",
                             systemId(), name, static_cast<const void*>(this));
            if (ZEV_TRACE_ON(TAV6_FLOW)) diagDump();
            event.wait();
        }
    } else {
        event.wait();
    }
}

void BuildContainerOfLocksHeld(const ZEVLock* lock, const ZEVThread*, void* collection) {
    ZEV_ENTRY("BuildContainerOfLocksHeld", ZEV_MINOR);
    static_cast<RWCollection*>(collection)->insert(const_cast<ZEVLock*>(lock));
}

void ZEVLock::holderIds(std::vector<pthread_t>& ids) const {
    lockState();
    if (exclusiveCount.load(std::memory_order_relaxed) != 0) {
        ids.push_back(exclusiveOwner.load(std::memory_order_relaxed));
    } else {
        for (std::size_t i = 0; i < sharedHolders.entries(); ++i)
            ids.push_back(static_cast<const LockHolder*>(sharedHolders[i])->getThreadId());
    }
    unlockState();
}

void ZEVLock::getThreadsHoldingLocks(const RWSlistCollectables& locks, RWCollection& threads) {
    ZEV_ENTRY("ZEVLock::getThreadsHoldingLocks", ZEV_MINOR);
    ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment();
    if (!env) return;
    const ZEVThread* self = getCurrentThread();
    std::vector<pthread_t> ids;
    RWSlistCollectablesIterator it(const_cast<RWSlistCollectables&>(locks));
    while (RWCollectable* item = it()) {
        ids.clear();
        static_cast<const ZEVLock*>(item)->holderIds(ids);
        for (const pthread_t& id : ids) {
            const ZEVRecoverableThread* found = env->findThread(&id);
            if (!found || found == self) continue;
            if (found->getState() != ZEVThread::WaitingForLock) continue;
            if (threads.find(found)) continue;
            threads.insert(const_cast<ZEVRecoverableThread*>(found));
        }
    }
}

int ZEVLock::testDeadlockCondition() {
    ZEV_ENTRY("ZEVLock::testDeadlockCondition", ZEV_PUBLIC);
    ZEVThread* current = getCurrentThread();
    if (!current) ZEV_RETURN(0);
    RWSlistCollectables held;
    current->callForEachLockHeld(BuildContainerOfLocksHeld, &held);
    if (held.isEmpty()) ZEV_RETURN(0);

    // The walk reads threads that hold a lock without waiting for one; such a thread may
    // release it, outside the lock mutex, and end meanwhile. Holding the thread table keeps
    // every thread the walk finds alive until the walk is over.
    ThreadTableHold hold(ZEVAgentEnvironment::getEnvironment());
    RWOrdered found;
    RWSlistCollectables frontier;
    frontier.append(this);
    for (;;) {
        std::size_t before = found.entries();
        getThreadsHoldingLocks(frontier, found);
        if (found.entries() == before) ZEV_RETURN(0);
        frontier.clear();
        for (std::size_t i = before; i < found.entries(); ++i) {
            const ZEVThread* other = static_cast<const ZEVThread*>(found[i]);
            const ZEVLock* awaited = other->getAwaitedLock();
            if (!awaited) continue;
            if (held.containsReference(awaited)) {
                deadlockFound(current, other, awaited);
                ZEV_RETURN(1);
            }
            frontier.append(const_cast<ZEVLock*>(awaited));
        }
    }
}

void ZEVLock::deadlockFound(const ZEVThread* current, const ZEVThread* other,
                            const ZEVLock* lock) {
    ZEV_ENTRY("ZEVLock::deadlockFound", ZEV_PUBLIC);
    char currentId[32];
    char otherId[32];
    snprintf(currentId, sizeof currentId, "%lu", current ? current->printableId() : 0ul);
    snprintf(otherId, sizeof otherId, "%lu", other ? other->printableId() : 0ul);
    ZEV_TRACE_ALWAYS("Deadlock condition detected between thread %s and thread %s  Lock 1 = %p  "
                     "Lock 2 = %p",
                     currentId, otherId, static_cast<const void*>(lock),
                     static_cast<const void*>(this));
    if (ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment()) env->diagDump();
}

void ZEVLock::diagDump() const {
    ZEV_ENTRY("ZEVLock::diagDump", ZEV_MINOR);
    // The lists change under the state guard; a dump from another thread (a waiter's
    // 30-second report, a thread dump) copies what it shows under it, then writes.
    lockState();
    const int count = exclusiveCount.load(std::memory_order_relaxed);
    const unsigned long owner = exclusiveOwnerPrintable.load(std::memory_order_relaxed);
    std::vector<unsigned long> holders;
    if (count == 0) {
        holders.reserve(sharedHolders.entries());
        for (std::size_t i = 0; i < sharedHolders.entries(); ++i)
            holders.push_back(static_cast<const LockHolder*>(sharedHolders[i])->getPrintableId());
    }
    const int waiting = static_cast<int>(waiters.entries());
    unlockState();

    ZEV_TRACE_ALWAYS("      ZEVLock at %p  Lock name = %s", static_cast<const void*>(this), name);
    if (count != 0 || !holders.empty()) {
        if (count != 0) {
            ZEV_TRACE_ALWAYS("      Lock is held exclusively by threadid %lu", owner);
        } else {
            for (unsigned long holder : holders)
                ZEV_TRACE_ALWAYS("      Lock is held shared by threadid %lu", holder);
        }
        if (waiting != 0) ZEV_TRACE_ALWAYS("      %i threads are waiting for this lock", waiting);
    } else {
        ZEV_TRACE_ALWAYS("      Lock is available");
    }
}
