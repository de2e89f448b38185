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

ZEV_TRACE_UNIT("ZEVCLOCK");

std::atomic<ZEVMutex*> ZEVLock::pLockMutex{nullptr};

namespace {

const pthread_t NullThreadId = pthread_t();

unsigned long systemId() { return static_cast<unsigned long>(pthread_self()); }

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
    ZEVMutex* m = lockMutex();
    m->get();
    const bool wasListed = list.removeReference(&event) != nullptr;
    // A converting holder left the holder list for its wait; it goes back, so that the hold
    // the thread still records is released like any other when the thread ends.
    if (converting) sharedHolders.append(converting);
    if (thread) thread->lockWaitAbandoned(*this);
    // A post already taken out for this request would be lost with it: pass it on.
    if (!wasListed && exclusiveCount.load(std::memory_order_relaxed) == 0) wakeWaiters(false);
    m->release();
}

ZEVLock::ZEVLock(const char* lockName)
    : exclusiveCount(0),
      exclusiveOwner(NullThreadId),
      exclusiveOwnerPrintable(0),
      name(lockName ? lockName : "Unknown"),
      usable(1) {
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

void ZEVLock::undoGrant(int type, LockHolder* holder) {
    if (type == ZEVShared) {
        if (holder) {
            sharedHolders.removeReference(holder);
            delete holder;
        }
    } else {
        exclusiveCount.store(0, std::memory_order_relaxed);
        exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
        exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
    }
}

int ZEVLock::recordGrant(ZEVThread* thread, int type, LockHolder* holder) {
    if (!thread) return 1;
    int recorded = 0;
    try {
        recorded = thread->lockAcquired(*this, type, holder);
    } catch (...) {
        // The held-lock table is full and raised: a hold the thread cannot record could
        // never be released, so it is taken back before the raise goes on.
        undoGrant(type, holder);
        lockMutex()->release();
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

    ZEVMutex* m = lockMutex();
    int result = -1;
    while (result < 0) {
        m->get();
        // A thread without a thread object keeps no token; its shared hold is found in the
        // holder list, so that it can be nested and released like any other.
        if (!thread) token = findHolder(self);
        if (!thread && token && mode == ZEVShared) {
            token->incrReqCount();
            m->release();
            result = 0;
        } else if (mode == ZEVExclusive && !sharedHolders.isEmpty() && token) {
            result = convert(thread, token, waitType);
        } else if (exclusiveCount.load(std::memory_order_relaxed) == 0 &&
                   (sharedHolders.isEmpty() || mode == ZEVShared)) {
            if (mode == ZEVExclusive) {
                ZEV_TRACE_DETAIL("Thread %lX acquiring exclusive lock %s at %p", systemId(), name,
                                 static_cast<const void*>(this));
                exclusiveOwner.store(self, std::memory_order_relaxed);
                exclusiveOwnerPrintable.store(ZEVThread::callerPrintableId(), std::memory_order_relaxed);
                exclusiveCount.store(1, std::memory_order_relaxed);
                result = recordGrant(thread, ZEVExclusive, nullptr) ? 0 : 4;
            } else {
                LockHolder* holder = new LockHolder(self, 1, ZEVThread::callerPrintableId());
                if (!holder) {
                    result = 4;
                } else {
                    sharedHolders.append(holder);
                    result = recordGrant(thread, ZEVShared, holder) ? 0 : 4;
                    if (result == 0)
                        ZEV_TRACE_DETAIL("Thread %lX acquiring shared lock %s at %p", systemId(),
                                         name, static_cast<const void*>(this));
                }
            }
            m->release();
        } else if (waitType == ZEVNoWait) {
            m->release();
            result = 4;
        } else if (thread && !thread->waitForUnavailableLock(*this, mode)) {
            m->release();
            result = 4;
        } else {
            if (testDeadlockCondition()) ZEV_RETURN(refuseDeadlockedWait(thread));
            ZEV_TRACE_DETAIL("Thread %lX waiting for lock %s at %p", systemId(), name,
                             static_cast<const void*>(this));
            ZEVEvent event;
            waiters.append(&event);
            m->release();
            WaitWithdrawal withdrawal(*this, waiters, event, thread, nullptr);
            wait(event);
            withdrawal.disarm();
            ZEV_TRACE_DETAIL("Thread %lX posted for lock %s at %p", systemId(), name,
                             static_cast<const void*>(this));
        }
    }
    ZEV_RETURN(result);
}

// Called with pLockMutex held by a shared holder asking for exclusive; releases it.
int ZEVLock::convert(ZEVThread* thread, LockHolder* token, _WaitRequestType waitType) {
    ZEVMutex* m = lockMutex();
    const pthread_t self = pthread_self();
    int result;
    for (;;) {
        if (sharedHolders.entries() == 1 && sharedHolders.first() == token) {
            exclusiveOwner.store(self, std::memory_order_relaxed);
            exclusiveOwnerPrintable.store(ZEVThread::callerPrintableId(), std::memory_order_relaxed);
            exclusiveCount.store(1, std::memory_order_relaxed);
            // The caller's record stays in the holder list: it now holds the lock both ways.
            result = recordGrant(thread, ZEVExclusive, nullptr) ? 0 : 4;
            if (result == 0) {
                TAV6_FUNCTION(tb, "ZEVLock::get", ZEV_MINOR);
                if (TAV6_Flags(&tb) & TAV6_DETAIL)
                    TAV6_Printf(&tb, __LINE__,
                                "Thread %lX convert shared to exclusive access for lock %s at %p",
                                systemId(), name, static_cast<const void*>(this));
            }
            break;
        }
        if (waitType == ZEVNoWait) {
            result = 4;
            break;
        }
        if (thread && !thread->waitForUnavailableLock(*this, ZEVExclusive)) {
            result = 4;
            break;
        }
        if (testDeadlockCondition()) return refuseDeadlockedWait(thread);
        {
            TAV6_FUNCTION(tb, "ZEVLock::get", ZEV_MINOR);
            if (TAV6_Flags(&tb) & TAV6_DETAIL)
                TAV6_Printf(&tb, __LINE__,
                            "Thread %lX must wait to convert shared to exclusive access for lock "
                            "%s at %p",
                            systemId(), name, static_cast<const void*>(this));
        }
        sharedHolders.removeReference(token);
        ZEVEvent event;
        convertWaiters.append(&event);
        m->release();
        WaitWithdrawal withdrawal(*this, convertWaiters, event, thread, token);
        wait(event);
        m->get();
        while (exclusiveCount.load(std::memory_order_relaxed) >= 1) {
            convertWaiters.append(&event);
            m->release();
            wait(event);
            m->get();
        }
        withdrawal.disarm();
        sharedHolders.append(token);
    }
    m->release();
    return result;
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

    ZEVMutex* m = lockMutex();
    m->get();
    if (!thread) token = findHolder(self);
    bool exclusiveReleased = false;
    if (exclusiveCount.load(std::memory_order_relaxed) == 0) {
        if (token) {
            int left = type == ZEVAllHolds ? 0 : token->decrReqCount();
            if (left <= 0) {
                sharedHolders.removeReference(token);
                delete token;
                if (thread) thread->lockFreed(*this, ZEVShared);
                ZEV_TRACE_DETAIL("Thread %lX releasing shared lock %s at %p", systemId(), name,
                                 static_cast<const void*>(this));
            }
        }
    } else if (pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), self)) {
        exclusiveReleased = true;
        int left = type == ZEVAllHolds ? 0 : exclusiveCount.load(std::memory_order_relaxed) - 1;
        exclusiveCount.store(left, std::memory_order_relaxed);
        if (left == 0) {
            exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
            exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
            if (thread) thread->lockFreed(*this, ZEVExclusive);
            ZEV_TRACE_DETAIL("Thread %lX releasing exclusive lock %s at %p", systemId(), name,
                             static_cast<const void*>(this));
        }
    }
    if (exclusiveCount.load(std::memory_order_relaxed) == 0) wakeWaiters(exclusiveReleased);
    m->release();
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

void ZEVLock::getThreadsHoldingLocks(const RWSlistCollectables& locks, RWCollection& threads) {
    ZEV_ENTRY("ZEVLock::getThreadsHoldingLocks", ZEV_MINOR);
    ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment();
    if (!env) return;
    const ZEVThread* self = getCurrentThread();
    auto consider = [&](const pthread_t& id) {
        const ZEVRecoverableThread* found = env->findThread(&id);
        if (!found || found == self) return;
        if (found->getState() != ZEVThread::WaitingForLock) return;
        if (threads.find(found)) return;
        threads.insert(const_cast<ZEVRecoverableThread*>(found));
    };
    RWSlistCollectablesIterator it(const_cast<RWSlistCollectables&>(locks));
    while (RWCollectable* item = it()) {
        const ZEVLock* lock = static_cast<const ZEVLock*>(item);
        if (lock->exclusiveCount.load(std::memory_order_relaxed) != 0) {
            pthread_t owner = lock->exclusiveOwner.load(std::memory_order_relaxed);
            consider(owner);
        } else {
            for (std::size_t i = 0; i < lock->sharedHolders.entries(); ++i)
                consider(static_cast<const LockHolder*>(lock->sharedHolders[i])->getThreadId());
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
    // The holder and waiter lists change under the lock mutex; a dump from another thread
    // (a waiter's 30-second report, a thread dump) reads them under it too.
    ZEVMutexHold hold(lockMutex());
    ZEV_TRACE_ALWAYS("      ZEVLock at %p  Lock name = %s", static_cast<const void*>(this), name);
    const int count = exclusiveCount.load(std::memory_order_relaxed);
    if (count != 0 || !sharedHolders.isEmpty()) {
        if (count != 0) {
            ZEV_TRACE_ALWAYS("      Lock is held exclusively by threadid %lu",
                             exclusiveOwnerPrintable.load(std::memory_order_relaxed));
        } else {
            for (std::size_t i = 0; i < sharedHolders.entries(); ++i)
                ZEV_TRACE_ALWAYS(
                    "      Lock is held shared by threadid %lu",
                    static_cast<const LockHolder*>(sharedHolders[i])->getPrintableId());
        }
        if (!waiters.isEmpty())
            ZEV_TRACE_ALWAYS("      %i threads are waiting for this lock",
                             static_cast<int>(waiters.entries()));
    } else {
        ZEV_TRACE_ALWAYS("      Lock is available");
    }
}
