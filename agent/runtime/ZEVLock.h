// A named lock for the agent's shared data: shared and exclusive holds, waiting and no-wait
// requests, nested holds by the same thread, conversion of a shared hold into an exclusive
// one, and a deadlock test before every wait.
//
// One atomic state word says whether the lock is held exclusively, how many threads with a
// thread object hold it shared, whether threads without one hold it shared (they are kept
// in a list) and whether any request waits; it also numbers the shared grants, so holders
// are shown in the order they came. A grant that needs no wait, and a release that has
// nobody to wake, is one compare-and-swap of that word: no guard, no process-wide mutex, no
// allocation. While no function entry is recorded, such a grant or release is made inline in
// get and release, with no trace object; their trace lines are the same either way. A shared
// holder with a thread object is recorded only in its thread's held-lock table, whose entry
// keeps its nested count and grant number; the deadlock test and the dumps find such holders
// there.
//
// Everything else (the waiter lists, the list of holders without a thread object, waking
// waiters) changes under the lock's own state guard (a short spin lock); a decision to wait
// is taken on one value of the word and kept only if the word still has it, so no release
// can slip between the decision and the queueing unseen. A request that finds the lock
// taken spins a while before it takes the waiting road. A request that must wait takes the
// one process-wide mutex, pLockMutex, for its deadlock test and its queueing, so every test
// sees every wait that began before it. A woken waiter asks again without that mutex; only
// when it must wait again does it go the waiting road (mutex, test, queue) anew.
//
// A waiter's event lives on its stack. Other threads touch it only under the lock's state
// guard (queueing, posting, removal), and a waiter leaves its wait only after it has itself
// taken the state guard once more (after the post, or to withdraw the event when its wait
// unwinds): no thread touches the event once its waiter can have returned.
// Each thread's ZEVThread object records which locks it holds and which one it waits for;
// the deadlock test walks those records across threads. A wait that would close a cycle is refused: the requester gets exception 6
// through its recovery element (or the result 6 when it has none) and keeps the holds it
// had. Lock order: pLockMutex, then the thread table's mutex, then a lock's state guard; no
// two state guards are held at once.
//
// Results of get: 0 granted, 1 lock not usable, 4 not granted (no-wait request that would
// have to wait, or the hold could not be recorded for the thread), 6 deadlock refused on a
// thread that has no recovery element to raise it through.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWOrdered.h"
#include "platform/rw/RWSlistCollectables.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <vector>

class LockHolder;
class SharedHold;
class ZEVEvent;
class ZEVMutex;
class ZEVAgentEnvironment;
class ZEVFunctionTrace;
class ZEVThread;
class RWCollection;

enum _LockRequestType { ZEVShared = 0, ZEVExclusive = 1, ZEVAllHolds = 2 };
enum _WaitRequestType { ZEVWait = 0, ZEVNoWait = 1 };

class ZEVLock : public ZEVCollectable {
public:
    // The name is kept by pointer, not copied; null shows as "Unknown". It must last as long
    // as the process (a literal): hold records keep it for dumps that may outlive the lock.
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
    // diagDump's lines as far as a thread's record of a hold or a wait gives them, without
    // reading the lock at `address` (its holder may have released and destroyed it): the
    // address and the recorded name, then, for a hold, the holding thread `holderId` in
    // `mode` (ZEVShared or ZEVExclusive). For a wait (mode -1) the name line alone.
    static void diagDumpRecorded(const ZEVLock* address, const char* name, int mode,
                                 unsigned long holderId);
    virtual int getLockLevel() const { return 0; }

    static std::atomic<ZEVMutex*> pLockMutex;

private:
    // A thread ending while the environment is gone frees its holds through its own object.
    friend class ZEVThread;

    // The state word: shared holds of threads with a thread object in the low bits, then
    // the flags, and the number of the latest shared grant in the high half.
    static constexpr std::uint64_t SharedCountMask = 0xFFFFFF;
    static constexpr std::uint64_t HeldExclusive = std::uint64_t(1) << 24;
    static constexpr std::uint64_t RequestsWait = std::uint64_t(1) << 25;
    static constexpr std::uint64_t HoldersListed = std::uint64_t(1) << 26;
    static constexpr std::uint64_t GrantNumberOne = std::uint64_t(1) << 32;

    // One holder as the deadlock test and the dumps see it.
    struct Holder {
        const ZEVThread* thread;  // null for a holder found by its id only
        pthread_t id;
        unsigned long printableId;
        std::uint32_t age;  // grants since this one: the oldest holder has the largest
    };

    // What one look at the lock's state did with a request.
    enum _Grant {
        MustWait,          // cannot be granted now (and was not queued)
        NestedShared,      // a further shared hold of a thread without a thread object
        GrantedExclusive,
        GrantedShared,     // listed in the token, or (thread object) numbered in `granted`
        Converted,         // the only shared holder now holds the lock exclusively too
        NotRecorded,       // no record could be allocated for a listed shared hold
        Queued,            // the event is in the waiter list
        QueuedToConvert    // the event is in the convert list, the token out of the holders
    };

    // Asks again for a while, spinning between looks, before a request goes the waiting
    // road; MustWait when it found no chance.
    _Grant spinForGrant(ZEVThread* thread, int mode, SharedHold*& token, std::uint32_t& granted);
    static constexpr int SpinRounds = 8;
    static constexpr int SpinPauses = 64;
    // get's road for a request settled at its first look, taken with no trace object while
    // no function entry is recorded: a nested hold, or a new hold of a thread with a thread
    // object granted on the state word. -1, with nothing changed, when the request needs
    // getTraced's road; `thread` is then the caller's thread object, unless the lock is not
    // usable.
    int getQuick(_LockRequestType type, ZEVThread*& thread);
    // get with its entry recorded; tries the quick road first unless `quickTried` (which
    // gave `thread`).
    int getTraced(_LockRequestType type, _WaitRequestType waitType, ZEVThread* thread, bool quickTried);
    // get after its first look at the state word (`first`, which gave `granted`): settles that
    // outcome, or waits.
    int settleOrWait(_Grant first, int mode, _WaitRequestType waitType, ZEVThread* thread, SharedHold* token,
                     std::uint32_t granted, ZEVFunctionTrace& trace);
    static ZEVMutex* lockMutex();
    void lockState() const;
    void unlockState() const;
    // Under the state guard: the shared-hold record of the calling thread, found in the list.
    LockHolder* findHolder(const pthread_t& self) const;
    // Grants the request when nothing stands in its way; otherwise queues `event` when one is
    // given. Takes the state guard for a queueing and for threads without a thread object.
    // A new shared hold of a thread with a thread object is given its number in `granted`.
    _Grant grantOrQueue(ZEVThread* thread, int mode, SharedHold*& token, ZEVEvent* event, std::uint32_t& granted);
    // A new hold for a thread with a thread object, decided on the state word alone. `seen`
    // is the word the decision was taken on, or on GrantedShared the word the grant made.
    _Grant grantNew(int mode, std::uint64_t& seen);
    // The number of the latest shared grant that `word` records.
    static std::uint32_t grantNumberOf(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }
    // The caller, which won the exclusive flag, becomes the owner, count 1.
    void setOwner();
    // The end of the caller's whole exclusive hold, or of its one shared hold as a thread
    // with a thread object, when nobody waits: true when done, false when the guarded road
    // must take it.
    bool endExclusiveUnguarded(const pthread_t& self);
    bool endSharedUnguarded();
    // Under the state guard: `token` (back) among the holders, as the newest; with
    // `unlessExclusive`, only while nobody holds the lock exclusively (false then).
    bool rejoinHolders(ZEVThread* thread, SharedHold* token, bool unlessExclusive);
    // Under the state guard: clears the waiting flag when both waiter lists are empty.
    void noteWaiterLists();
    // release, reporting to `reportTo` (the caller's thread object looked up when null).
    void endHold(_LockRequestType type, ZEVThread* reportTo);
    // The same with its entry recorded, reporting to `thread`; tries endHoldUnguarded first
    // unless `unguardedTried` (which gave `thread`).
    void endHoldOf(_LockRequestType type, ZEVThread* thread, bool unguardedTried);
    // release's road for the end of a nested hold, or of a whole hold when nobody waits,
    // reporting to `thread` (the caller's thread object looked up when null): true when
    // done; false, with nothing changed, when the state guard is needed, `thread` then being
    // the object to report to.
    bool endHoldUnguarded(_LockRequestType type, ZEVThread*& thread);
    // The end of a hold under the state guard, waking whom it must.
    void endHoldGuarded(_LockRequestType type, ZEVThread* thread, SharedHold* token, const pthread_t& self,
                        ZEVFunctionTrace& trace);
    // Tells the thread object about a grant (a shared one with its number); takes the grant
    // back when the hold cannot be recorded (answers 0) or the recording raised (releases
    // `held`, when given, and passes the raise on).
    int recordGrant(ZEVThread* thread, int type, std::uint32_t grantNumber, ZEVMutex* held);
    void undoGrant(int type);
    // Under pLockMutex: refuses a wait that would deadlock; answers 6 when nothing could be
    // raised. The mutex is released.
    int refuseDeadlockedWait(ZEVThread* thread);
    // Under the state guard: posts the first convert waiter, else the first waiter (every
    // waiter after an exclusive hold ended).
    void wakeWaiters(bool exclusiveReleased);
    // The holders of the lock now, oldest first; true when it is held exclusively (the owner
    // alone is given). `waiting` receives the number of queued requests. The caller holds
    // the thread table of `environment`, when there is one.
    bool gatherHolders(std::vector<Holder>& holders, ZEVAgentEnvironment* environment,
                       int* waiting = nullptr) const;
    class WaitWithdrawal;
    // Takes the event of a request whose wait unwinds out of `list` under pLockMutex.
    void withdrawWait(RWSlistCollectables& list, ZEVEvent& event, ZEVThread* thread,
                      SharedHold* converting);

    std::atomic<std::uint64_t> state;
    // Written by the thread that won the exclusive flag, or under the state guard.
    std::atomic<int> exclusiveCount;
    std::atomic<pthread_t> exclusiveOwner;
    std::atomic<unsigned long> exclusiveOwnerPrintable;
    RWSlistCollectables waiters;
    // Shared holders without a thread object.
    RWOrdered sharedHolders;
    RWSlistCollectables convertWaiters;
    const char* name;
    int usable;
    // The state guard; taken by const operations (dumps) as well.
    mutable std::atomic<bool> stateGuard;
};

// Callback of ZEVThread::callForEachLockHeld: inserts the lock into the RWCollection that
// `collection` points to.
void BuildContainerOfLocksHeld(const ZEVLock* lock, const ZEVThread* thread, void* collection);
