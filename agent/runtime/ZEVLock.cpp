#include "agent/runtime/ZEVLock.h"

#include "agent/runtime/LockHolder.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVThreadTable.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <algorithm>
#include <mutex>
#include <sched.h>
#include <vector>

ZEV_TRACE_UNIT("ZEVCLOCK");

std::atomic<ZEVMutex*> ZEVLock::pLockMutex{nullptr};

namespace {

// The trace blocks of get and release, shared by their quick roads, which trace their lines
// without a trace object.
TAV6_FUNCTION(getTrace, "ZEVLock::get", ZEV_MINOR);
TAV6_FUNCTION(releaseTrace, "ZEVLock::release", ZEV_MINOR);

inline bool detailTraced(TAV6_Block& block) { return (TAV6_Flags(&block) & TAV6_DETAIL) != 0; }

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

// The calling thread's id, asked of the system once per thread: every request and release
// needs it, some several times.
thread_local pthread_t cachedSelf{};

// What getActiveThread answers, without its calls in between: every request and release
// asks. No class overrides getCurrentThread, which answers this: get and release take it
// inline, without the virtual call.
inline ZEVThread* currentThread() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    return environment ? environment->getThreadTable().findCurrentThread() : nullptr;
}

inline pthread_t selfId() {
    if (!pthread_equal(cachedSelf, NullThreadId))
        return cachedSelf;
    cachedSelf = pthread_self();
    return cachedSelf;
}

// The number trace lines and dumps show for the calling thread, kept as selfId keeps the id:
// every new exclusive owner is shown by it.
thread_local unsigned long cachedPrintableId = 0;

inline unsigned long selfPrintableId() {
    if (cachedPrintableId == 0) cachedPrintableId = ZEVThread::callerPrintableId();
    return cachedPrintableId;
}

}  // namespace

// Withdraws a request whose wait unwinds (its thread was cancelled): its event lives on the
// unwinding stack, so it must leave the waiter list before anyone can post it.
class ZEVLock::WaitWithdrawal {
public:
    WaitWithdrawal(ZEVLock& l, RWSlistCollectables& list, ZEVEvent& e, ZEVThread* t,
                   SharedHold* converting)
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
    SharedHold* holder;
    bool armed = true;
};

void ZEVLock::withdrawWait(RWSlistCollectables& list, ZEVEvent& event, ZEVThread* thread,
                           SharedHold* converting) {
    lockState();
    const bool wasListed = list.removeReference(&event) != nullptr;
    noteWaiterLists();
    // A converting holder left the holders for its wait; it goes back, so that the hold the
    // thread still records is released like any other when the thread ends.
    if (converting) rejoinHolders(thread, converting, false);
    // A post already taken out for this request would be lost with it: pass it on.
    if (!wasListed && !(state.load(std::memory_order_acquire) & HeldExclusive)) wakeWaiters(false);
    unlockState();
    if (thread) thread->lockWaitAbandoned(*this);
}

ZEVLock::ZEVLock(const char* lockName)
    : state(0),
      exclusiveCount(0),
      exclusiveOwner(NullThreadId),
      exclusiveOwnerPrintable(0),
      name(lockName ? lockName : "Unknown"),
      usable(1),
      stateGuard(false) {
    ZEV_ENTRY("ZEVLock::Constructor", ZEV_MINOR);
}

ZEVLock::~ZEVLock() {
    ZEV_ENTRY("ZEVLock::Destructor", ZEV_MINOR);
    // A releaser on the guarded road wakes the next holder, and may let a new one in, before
    // it lets go of the state guard. That holder (often the owner of a request kept on its
    // stack) can be the one that destroys the lock, while the releaser has still to store
    // into the guard: wait for that store before the memory goes. A releaser touches nothing
    // of the lock after it has let go of the guard.
    lockState();
    unlockState();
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

ZEVThread* ZEVLock::getCurrentThread() const {
    return currentThread();
}

LockHolder* ZEVLock::findHolder(const pthread_t& self) const {
    for (std::size_t i = 0; i < sharedHolders.entries(); ++i) {
        LockHolder* holder = static_cast<LockHolder*>(sharedHolders[i]);
        if (pthread_equal(holder->getThreadId(), self)) return holder;
    }
    return nullptr;
}

__attribute__((always_inline)) inline ZEVLock::_Grant ZEVLock::grantNew(int mode, std::uint64_t& seen) {
    std::uint64_t word = state.load(std::memory_order_relaxed);
    if (mode == ZEVExclusive) {
        while (!(word & (HeldExclusive | SharedCountMask | HoldersListed))) {
            if (state.compare_exchange_weak(word, word | HeldExclusive, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
                setOwner();
                return GrantedExclusive;
            }
        }
        seen = word;
        return MustWait;
    }
    while (!(word & HeldExclusive)) {
        const std::uint64_t next = word + 1 + GrantNumberOne;
        if (state.compare_exchange_weak(word, next, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
            // The hold is recorded in the thread's table, with this number, once granted.
            seen = next;
            return GrantedShared;
        }
    }
    seen = word;
    return MustWait;
}

ZEVLock::_Grant ZEVLock::grantOrQueue(ZEVThread* thread, int mode, SharedHold*& token,
                                      ZEVEvent* event, std::uint32_t& granted) {
    std::uint64_t seen = 0;
    // A thread with a thread object asking anew needs the guard only to queue.
    if (thread && !token) {
        _Grant outcome = grantNew(mode, seen);
        if (outcome == GrantedShared) granted = grantNumberOf(seen);
        if (outcome != MustWait || !event) return outcome;
    }
    // A listed holder's record, made under the guard and kept across the looks below.
    LockHolder* fresh = nullptr;
    lockState();
    // A thread without a thread object keeps no token; its shared hold is found in the
    // holder list, so that it can be nested and released like any other.
    if (!thread) token = findHolder(selfId());
    _Grant outcome = MustWait;
    // Every decision below is taken on one value of the word; a change of the word by a
    // grant or release outside the guard meanwhile makes it look again.
    for (;;) {
        std::uint64_t word = state.load(std::memory_order_acquire);
        if (!thread && token && mode == ZEVShared) {
            token->incrReqCount();
            outcome = NestedShared;
            break;
        }
        if (mode == ZEVExclusive && token) {
            // The caller holds the lock shared and asks to convert.
            const bool alone = thread ? (word & SharedCountMask) == 1 && !(word & HoldersListed)
                                      : (word & SharedCountMask) == 0 && sharedHolders.entries() == 1;
            if (alone && !(word & HeldExclusive)) {
                // The caller's hold stays among the holders: it now holds the lock both ways.
                if (!state.compare_exchange_strong(word, word | HeldExclusive,
                                                   std::memory_order_acquire))
                    continue;
                setOwner();
                outcome = Converted;
                break;
            }
            if (!event) break;
            std::uint64_t next = word | RequestsWait;
            if (thread)
                next -= 1;
            else if (sharedHolders.entries() == 1)
                next &= ~HoldersListed;
            if (!state.compare_exchange_strong(word, next, std::memory_order_acq_rel)) continue;
            if (!thread) sharedHolders.removeReference(static_cast<LockHolder*>(token));
            convertWaiters.append(event);
            outcome = QueuedToConvert;
            break;
        }
        if (thread) {
            outcome = grantNew(mode, seen);
            if (outcome == GrantedShared) granted = grantNumberOf(seen);
            if (outcome != MustWait) break;
            word = seen;
        } else if (!(word & HeldExclusive) && mode == ZEVShared) {
            if (!fresh) fresh = new LockHolder(selfId(), 1, selfPrintableId());
            if (!fresh) {
                outcome = NotRecorded;
                break;
            }
            const std::uint64_t next = (word | HoldersListed) + GrantNumberOne;
            if (!state.compare_exchange_strong(word, next, std::memory_order_acquire)) continue;
            fresh->setGrantNumber(grantNumberOf(next));
            sharedHolders.append(fresh);
            token = fresh;
            fresh = nullptr;
            outcome = GrantedShared;
            break;
        } else if (!(word & (HeldExclusive | SharedCountMask | HoldersListed))) {
            if (!state.compare_exchange_strong(word, word | HeldExclusive,
                                               std::memory_order_acquire))
                continue;
            setOwner();
            outcome = GrantedExclusive;
            break;
        }
        if (!event) break;
        if (!state.compare_exchange_strong(word, word | RequestsWait, std::memory_order_acq_rel))
            continue;
        waiters.append(event);
        outcome = Queued;
        break;
    }
    unlockState();
    delete fresh;
    return outcome;
}

inline void ZEVLock::setOwner() {
    exclusiveOwner.store(selfId(), std::memory_order_relaxed);
    exclusiveOwnerPrintable.store(selfPrintableId(), std::memory_order_relaxed);
    exclusiveCount.store(1, std::memory_order_relaxed);
}

bool ZEVLock::rejoinHolders(ZEVThread* thread, SharedHold* token, bool unlessExclusive) {
    // A new exclusive hold is granted on the word alone, without the state guard: the look at
    // the exclusive flag and the join are one swap, or the hold could join beside it.
    std::uint64_t word = state.load(std::memory_order_relaxed);
    std::uint64_t next;
    do {
        if (unlessExclusive && (word & HeldExclusive)) return false;
        next = (thread ? word + 1 : word | HoldersListed) + GrantNumberOne;
    } while (!state.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (!thread) sharedHolders.append(static_cast<LockHolder*>(token));
    // A thread with a thread object renumbers its table's entry, which other threads read.
    token->setGrantNumber(grantNumberOf(next));
    return true;
}

void ZEVLock::noteWaiterLists() {
    if (waiters.isEmpty() && convertWaiters.isEmpty())
        state.fetch_and(~RequestsWait, std::memory_order_acq_rel);
}

void ZEVLock::undoGrant(int type) {
    lockState();
    if (type == ZEVShared) {
        state.fetch_sub(1, std::memory_order_acq_rel);
    } else {
        exclusiveCount.store(0, std::memory_order_relaxed);
        exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
        exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
        state.fetch_and(~HeldExclusive, std::memory_order_acq_rel);
    }
    // Requests that queued while the hold stood would otherwise wait for a release that
    // never comes.
    if (!(state.load(std::memory_order_acquire) & HeldExclusive)) wakeWaiters(type != ZEVShared);
    unlockState();
}

__attribute__((always_inline)) inline int ZEVLock::recordGrant(ZEVThread* thread, int type, std::uint32_t grantNumber,
                                                               ZEVMutex* held) {
    if (!thread) return 1;
    int recorded = 0;
    try {
        recorded = thread->recordHold(*this, type, grantNumber);
    } catch (...) {
        // The held-lock table is full and raised: a hold the thread cannot record could
        // never be released, so it is taken back before the raise goes on.
        undoGrant(type);
        if (held) held->release();
        throw;
    }
    if (!recorded) undoGrant(type);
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
    // Nearly every request is settled at its first look, with no entry to record: that road
    // takes no trace object and none of the frame of the waiting road.
    if (ZEVEntryTraceQuiet()) {
        ZEVThread* thread = nullptr;
        const int quick = getQuick(type, thread);
        if (quick >= 0) return quick;
        return getTraced(type, waitType, thread, true);
    }
    return getTraced(type, waitType, nullptr, false);
}

__attribute__((always_inline)) inline int ZEVLock::getQuick(_LockRequestType type, ZEVThread*& thread) {
    if (!usable) return -1;
    // Nested hold of the exclusive owner, whatever mode it asks for.
    if (exclusiveCount.load(std::memory_order_relaxed) != 0 &&
        pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), selfId())) {
        exclusiveCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    thread = currentThread();
    if (!thread) return -1;
    ZEVThread::HeldLockPlaceholderTable* const holds = thread->sharedHolds();
    if (SharedHold* token = holds ? holds->getTokenFor(this) : nullptr) {
        if (type != ZEVShared) return -1;
        token->incrReqCount();
        return 0;
    }
    // Where a shared grant will be recorded is found before the grant, which then has only
    // stores after it.
    const int placeholder = type == ZEVShared && holds ? thread->placeholderForSharedHold(*holds) : -1;
    std::uint64_t seen = 0;
    const _Grant grant = grantNew(type == ZEVShared ? ZEVShared : ZEVExclusive, seen);
    if (grant == GrantedShared) {
        if (placeholder >= 0)
            thread->recordSharedHold(*holds, placeholder, *this, grantNumberOf(seen));
        else if (!recordGrant(thread, ZEVShared, grantNumberOf(seen), nullptr))
            return 4;
        if (detailTraced(getTrace))
            TAV6_Printf(&getTrace, __LINE__, "Thread %lX acquiring shared lock %s at %p", systemId(), name,
                        static_cast<const void*>(this));
        return 0;
    }
    if (grant == GrantedExclusive) {
        if (detailTraced(getTrace))
            TAV6_Printf(&getTrace, __LINE__, "Thread %lX acquiring exclusive lock %s at %p", systemId(), name,
                        static_cast<const void*>(this));
        return recordGrant(thread, ZEVExclusive, 0, nullptr) ? 0 : 4;
    }
    return -1;
}

int ZEVLock::getTraced(_LockRequestType type, _WaitRequestType waitType, ZEVThread* thread, bool quickTried) {
    ZEV_ENTRY_BLOCK(getTrace);
    if (!quickTried) {
        const int quick = getQuick(type, thread);
        if (quick >= 0) ZEV_RETURN(quick);
    }
    // The quick road has settled nested holds and first-look grants of threads with a thread
    // object, and has looked the caller's thread object up unless the lock is not usable.
    if (!usable) ZEV_RETURN(1);
    const int mode = type == ZEVShared ? ZEVShared : ZEVExclusive;
    SharedHold* token = thread ? thread->heldToken(*this) : nullptr;
    std::uint32_t granted = 0;
    const _Grant first = grantOrQueue(thread, mode, token, nullptr, granted);
    ZEV_RETURN(settleOrWait(first, mode, waitType, thread, token, granted, zevTrace_));
}

int ZEVLock::settleOrWait(_Grant first, int mode, _WaitRequestType waitType, ZEVThread* thread,
                          SharedHold* token, std::uint32_t granted, ZEVFunctionTrace& zevTrace_) {
    // Traces as part of get.
    TAV6_Block& zevTraceBlock_ = *zevTrace_.block();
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
            return recordGrant(thread, ZEVExclusive, 0, held) ? 0 : 4;
        case GrantedShared:
            if (!recordGrant(thread, ZEVShared, granted, held)) return 4;
            ZEV_TRACE_DETAIL("Thread %lX acquiring shared lock %s at %p", systemId(), name,
                             static_cast<const void*>(this));
            return 0;
        case Converted:
            if (!recordGrant(thread, ZEVExclusive, 0, held)) return 4;
            ZEV_TRACE_DETAIL("Thread %lX convert shared to exclusive access for lock %s at %p",
                             systemId(), name, static_cast<const void*>(this));
            return 0;
        default:
            return -1;
        }
    };

    int result = settle(first);
    if (result >= 0) ZEV_RETURN(result);
    if (waitType == ZEVNoWait) ZEV_RETURN(4);
    // A hold is mostly short: a while of spinning often finds the lock free, without the lock
    // mutex, the deadlock test and a sleep.
    result = settle(spinForGrant(thread, mode, token, granted));
    if (result >= 0) ZEV_RETURN(result);

    // A request that must wait takes the lock mutex, which orders every wait and every
    // deadlock test: a test sees every wait that began before it.
    ZEVEvent event;
    ZEVMutex* m = lockMutex();
    for (;;) {
        if (!held) {
            held = m;
            held->get();
        }
        result = settle(grantOrQueue(thread, mode, token, nullptr, granted));
        if (result < 0 && thread && !thread->waitForUnavailableLock(*this, mode)) result = 4;
        if (result < 0) {
            if (testDeadlockCondition()) ZEV_RETURN(refuseDeadlockedWait(thread));
            _Grant outcome = grantOrQueue(thread, mode, token, &event, granted);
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
                // The poster posted under the state guard: once the guard is passed here, it
                // is done with `event`, which may then go out of scope whenever get returns.
                lockState();
                unlockState();
                // A grant now needs no deadlock test and so no lock mutex; the thread stays
                // marked waiting until the grant is recorded, as it did while it waited for
                // the mutex. Only a request that must wait again takes the mutex and tests.
                result = settle(spinForGrant(thread, mode, token, granted));
                if (result >= 0) ZEV_RETURN(result);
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
                while (!rejoinHolders(thread, token, true)) {
                    std::uint64_t word = state.load(std::memory_order_acquire);
                    if (!(word & HeldExclusive)) continue;
                    if (!state.compare_exchange_strong(word, word | RequestsWait,
                                                       std::memory_order_acq_rel))
                        continue;
                    convertWaiters.append(&event);
                    unlockState();
                    held->release();
                    wait(event);
                    held->get();
                    lockState();
                }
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

ZEVLock::_Grant ZEVLock::spinForGrant(ZEVThread* thread, int mode, SharedHold*& token, std::uint32_t& granted) {
    // Looks again whenever the word seems to allow the request; a holder that does not
    // release within the rounds of pauses is given the processor once (it may be waiting
    // for it on this very core), and then the request goes to sleep.
    const std::uint64_t blocking =
        mode == ZEVShared ? HeldExclusive : HeldExclusive | SharedCountMask | HoldersListed;
    for (int round = 0;; ++round) {
        const _Grant outcome = grantOrQueue(thread, mode, token, nullptr, granted);
        if (outcome != MustWait || round == SpinRounds) return outcome;
        for (int i = 0; i < SpinPauses && (state.load(std::memory_order_relaxed) & blocking); ++i) pause();
        if (round == SpinRounds / 2) sched_yield();
    }
}

void ZEVLock::wakeWaiters(bool exclusiveReleased) {
    if (!convertWaiters.isEmpty()) {
        static_cast<ZEVEvent*>(convertWaiters.get())->post();
    } else {
        std::size_t count = waiters.entries();
        for (std::size_t i = 0; i < count; ++i) {
            static_cast<ZEVEvent*>(waiters.get())->post();
            if (!exclusiveReleased) break;
        }
    }
    noteWaiterLists();
}

bool ZEVLock::endExclusiveUnguarded(const pthread_t& self) {
    std::uint64_t word = state.load(std::memory_order_relaxed);
    if (word & RequestsWait) return false;
    // The owner fields are cleared before the flag, since the next owner writes them as soon
    // as it has the flag; should a request queue meanwhile, they are put back for the
    // guarded road.
    const int count = exclusiveCount.load(std::memory_order_relaxed);
    const unsigned long printable = exclusiveOwnerPrintable.load(std::memory_order_relaxed);
    exclusiveCount.store(0, std::memory_order_relaxed);
    exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
    exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
    while (!(word & RequestsWait)) {
        if (state.compare_exchange_weak(word, word & ~HeldExclusive, std::memory_order_release,
                                        std::memory_order_relaxed))
            return true;
    }
    exclusiveOwner.store(self, std::memory_order_relaxed);
    exclusiveOwnerPrintable.store(printable, std::memory_order_relaxed);
    exclusiveCount.store(count, std::memory_order_relaxed);
    return false;
}

inline bool ZEVLock::endSharedUnguarded() {
    std::uint64_t word = state.load(std::memory_order_relaxed);
    while (!(word & (RequestsWait | HeldExclusive))) {
        if (state.compare_exchange_weak(word, word - 1, std::memory_order_release,
                                        std::memory_order_relaxed))
            return true;
    }
    return false;
}

void ZEVLock::release(_LockRequestType type) {
    // As get: most releases end a hold with nobody to wake and nothing to record.
    if (ZEVEntryTraceQuiet()) {
        ZEVThread* thread = nullptr;
        if (endHoldUnguarded(type, thread)) return;
        endHoldOf(type, thread, true);
        return;
    }
    endHoldOf(type, nullptr, false);
}

void ZEVLock::endHold(_LockRequestType type, ZEVThread* reportTo) {
    endHoldOf(type, reportTo, false);
}

void ZEVLock::endHoldOf(_LockRequestType type, ZEVThread* thread, bool unguardedTried) {
    ZEV_ENTRY_BLOCK(releaseTrace);
    if (!unguardedTried && endHoldUnguarded(type, thread)) return;
    SharedHold* token = thread ? thread->heldToken(*this) : nullptr;
    endHoldGuarded(type, thread, token, selfId(), zevTrace_);
}

__attribute__((always_inline)) inline bool ZEVLock::endHoldUnguarded(_LockRequestType type, ZEVThread*& thread) {
    const int count = exclusiveCount.load(std::memory_order_relaxed);
    const bool owner = count != 0 && pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), selfId());
    if (owner && count >= 2 && type != ZEVAllHolds) {
        exclusiveCount.store(count - 1, std::memory_order_relaxed);
        return true;
    }

    if (!thread) thread = currentThread();
    // Once the swap below ends the hold, the next holder may destroy the lock: the trace
    // reads its name before.
    const char* const lockName = name;
    // The whole hold ends and nobody waits: one swap of the word.
    if (owner) {
        if (!endExclusiveUnguarded(selfId())) return false;
        if (thread) thread->eraseHold(*this, ZEVExclusive);
        if (detailTraced(releaseTrace))
            TAV6_Printf(&releaseTrace, __LINE__, "Thread %lX releasing exclusive lock %s at %p", systemId(),
                        lockName, static_cast<const void*>(this));
        return true;
    }
    ZEVThread::HeldLockPlaceholderTable* const holds = thread ? thread->sharedHolds() : nullptr;
    SharedHold* token = holds ? holds->getTokenFor(this) : nullptr;
    if (!token || count != 0) return false;
    if (token->getReqCount() > 1 && type != ZEVAllHolds) {
        if (type != ZEVShared) return false;
        token->decrReqCount();
        return true;
    }
    if (!endSharedUnguarded()) return false;
    holds->removeToken(token);
    if (detailTraced(releaseTrace))
        TAV6_Printf(&releaseTrace, __LINE__, "Thread %lX releasing shared lock %s at %p", systemId(), lockName,
                    static_cast<const void*>(this));
    return true;
}

void ZEVLock::endHoldGuarded(_LockRequestType type, ZEVThread* thread, SharedHold* token,
                             const pthread_t& self, ZEVFunctionTrace& zevTrace_) {
    // Traces as part of release.
    TAV6_Block& zevTraceBlock_ = *zevTrace_.block();
    // Nothing of the lock is read once the guard is let go (see the destructor).
    const char* const lockName = name;
    lockState();
    if (!thread) token = findHolder(self);
    bool exclusiveReleased = false;
    bool freedShared = false;
    LockHolder* listedFreed = nullptr;
    bool freedExclusive = false;
    if (exclusiveCount.load(std::memory_order_relaxed) == 0) {
        if (token) {
            int left = type == ZEVAllHolds ? 0 : token->decrReqCount();
            if (left <= 0) {
                if (thread) {
                    state.fetch_sub(1, std::memory_order_acq_rel);
                } else {
                    listedFreed = static_cast<LockHolder*>(token);
                    sharedHolders.removeReference(listedFreed);
                    if (sharedHolders.isEmpty())
                        state.fetch_and(~HoldersListed, std::memory_order_acq_rel);
                }
                freedShared = true;
            }
        }
    } else if (pthread_equal(exclusiveOwner.load(std::memory_order_relaxed), self)) {
        exclusiveReleased = true;
        int left = type == ZEVAllHolds ? 0 : exclusiveCount.load(std::memory_order_relaxed) - 1;
        exclusiveCount.store(left, std::memory_order_relaxed);
        if (left == 0) {
            exclusiveOwner.store(NullThreadId, std::memory_order_relaxed);
            exclusiveOwnerPrintable.store(0, std::memory_order_relaxed);
            state.fetch_and(~HeldExclusive, std::memory_order_acq_rel);
            freedExclusive = true;
        }
    }
    if (!(state.load(std::memory_order_acquire) & HeldExclusive)) wakeWaiters(exclusiveReleased);
    unlockState();

    if (freedShared) {
        // A thread object's table entry was the hold's record.
        if (thread) thread->eraseHold(*this, ZEVShared);
        delete listedFreed;
        ZEV_TRACE_DETAIL("Thread %lX releasing shared lock %s at %p", systemId(), lockName,
                         static_cast<const void*>(this));
    }
    if (freedExclusive) {
        if (thread) thread->eraseHold(*this, ZEVExclusive);
        ZEV_TRACE_DETAIL("Thread %lX releasing exclusive lock %s at %p", systemId(), lockName,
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

bool ZEVLock::gatherHolders(std::vector<Holder>& holders, ZEVAgentEnvironment* environment,
                            int* waiting) const {
    lockState();
    const std::uint64_t word = state.load(std::memory_order_acquire);
    const std::uint32_t latest = grantNumberOf(word);
    const bool exclusive = (word & HeldExclusive) != 0;
    if (exclusive) {
        holders.push_back({nullptr, exclusiveOwner.load(std::memory_order_relaxed),
                           exclusiveOwnerPrintable.load(std::memory_order_relaxed), 0});
    } else {
        for (std::size_t i = 0; i < sharedHolders.entries(); ++i) {
            const LockHolder* holder = static_cast<const LockHolder*>(sharedHolders[i]);
            holders.push_back({nullptr, holder->getThreadId(), holder->getPrintableId(),
                               latest - holder->getGrantNumber()});
        }
    }
    if (waiting) *waiting = static_cast<int>(waiters.entries());
    unlockState();
    if (exclusive || !environment || (word & SharedCountMask) == 0) return exclusive;

    // Holders with a thread object are in their threads' tables. A thread waiting to
    // convert its shared hold of this lock has left the holders until it is woken.
    environment->getThreadTable().forEachThread([&](const ZEVRecoverableThread* thread) {
        std::uint32_t number = 0;
        if (!thread->holdsShared(*this, number)) return;
        if (thread->getState() == ZEVThread::WaitingForLock && thread->getAwaitedLock() == this)
            return;
        holders.push_back({thread, *thread->getThreadId(), thread->printableId(), latest - number});
    });
    std::stable_sort(holders.begin(), holders.end(),
                     [](const Holder& a, const Holder& b) { return a.age > b.age; });
    return false;
}

void ZEVLock::getThreadsHoldingLocks(const RWSlistCollectables& locks, RWCollection& threads) {
    ZEV_ENTRY("ZEVLock::getThreadsHoldingLocks", ZEV_MINOR);
    ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment();
    if (!env) return;
    const ZEVThread* self = getCurrentThread();
    ThreadTableHold hold(env);
    std::vector<Holder> holders;
    RWSlistCollectablesIterator it(const_cast<RWSlistCollectables&>(locks));
    while (RWCollectable* item = it()) {
        holders.clear();
        static_cast<const ZEVLock*>(item)->gatherHolders(holders, env);
        for (const Holder& holder : holders) {
            const ZEVThread* found = holder.thread ? holder.thread : env->findThread(&holder.id);
            if (!found || found == self) continue;
            if (found->getState() != ZEVThread::WaitingForLock) continue;
            if (threads.find(found)) continue;
            threads.insert(const_cast<ZEVThread*>(found));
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

namespace {
// The lines of a lock's dump, written alike from the lock and from a thread's records.
void dumpNameLine(TAV6_Block& zevTraceBlock_, const void* address, const char* name) {
    ZEV_TRACE_ALWAYS("      ZEVLock at %p  Lock name = %s", address, name ? name : "Unknown");
}
void dumpHolderLine(TAV6_Block& zevTraceBlock_, bool exclusive, unsigned long holderId) {
    if (exclusive)
        ZEV_TRACE_ALWAYS("      Lock is held exclusively by threadid %lu", holderId);
    else
        ZEV_TRACE_ALWAYS("      Lock is held shared by threadid %lu", holderId);
}
}  // namespace

void ZEVLock::diagDump() const {
    ZEV_ENTRY("ZEVLock::diagDump", ZEV_MINOR);
    // The holders are copied first (under the thread table and the state guard), then
    // written: a dump from another thread (a waiter's 30-second report, a thread dump) sees
    // one moment of the lock.
    ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment();
    std::vector<Holder> holders;
    int waiting = 0;
    bool exclusive;
    {
        ThreadTableHold hold(env);
        exclusive = gatherHolders(holders, env, &waiting);
    }

    dumpNameLine(zevTraceBlock_, this, name);
    if (!holders.empty()) {
        if (exclusive) {
            dumpHolderLine(zevTraceBlock_, true, holders[0].printableId);
        } else {
            for (const Holder& holder : holders)
                dumpHolderLine(zevTraceBlock_, false, holder.printableId);
        }
        if (waiting != 0) ZEV_TRACE_ALWAYS("      %i threads are waiting for this lock", waiting);
    } else {
        ZEV_TRACE_ALWAYS("      Lock is available");
    }
}

void ZEVLock::diagDumpRecorded(const ZEVLock* address, const char* name, int mode, unsigned long holderId) {
    ZEV_ENTRY("ZEVLock::diagDump", ZEV_MINOR);
    dumpNameLine(zevTraceBlock_, address, name);
    if (mode == ZEVShared || mode == ZEVExclusive)
        dumpHolderLine(zevTraceBlock_, mode == ZEVExclusive, holderId);
}
