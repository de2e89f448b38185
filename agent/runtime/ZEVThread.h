// The agent's thread: one object per system thread. It starts a detached POSIX thread that
// runs the entry function, keeps the run state, and posts a done event when the thread
// finishes, for those who wait for its end.
//
// ZEVLock reports grants, ends of holds and waits to the requesting thread's object through
// the lock hooks below; the held-lock tables behind them belong to the named locks.
#pragma once

#include "agent/runtime/LockHolder.h"
#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVTrace.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <string>

class ZEVEvent;
class ZEVLock;
class ZEVMutex;
class ZEVThreadManager;

class ZEVThread : public ZEVCollectable {
public:
    // A fixed underlying type: any number stored or read as a state is a valid value.
    enum _ThreadState : int {
        WaitingToRun = 0,
        Running = 1,
        Paused = 2,
        WaitingForLock = 3,
        WaitingForEvent = 4,
        Suspended = 5,
        Completed = 6
    };
    typedef int (*EntryPoint)(void*, ZEVThread*);

    // For an object built for a thread that is already running; never started.
    ZEVThread();
    // With a nonzero length the argument block is copied and owned; with 0 the pointer
    // itself is passed. A stack size of 0 gives the system's default.
    ZEVThread(EntryPoint entry, void* argument, int argumentLength, std::size_t stackSize);
    ZEVThread(const ZEVThread& other);
    ZEVThread& operator=(const ZEVThread&) = delete;
    // Waits for the thread to finish first.
    ~ZEVThread() override;

    RWClassID isA() const override { return 32767; }

    virtual int supposedToRegister() const { return 0; }
    virtual void registerThread() {}
    virtual void deregisterThread() {}
    virtual void callThreadEP();
    // Starts the system thread; 1 when it was created, else 0 (at once, nothing waits). A
    // creation the system refused is logged only through a manager's log: a caller without one
    // names what could not start itself, with startError.
    virtual int start(ZEVThreadManager* manager);
    virtual int kill();
    // Returns when the thread is not running; any number of threads may wait.
    virtual void waitForThreadToFinish();
    virtual int threadFailed() const { return 0; }
    virtual int deleteThreadWhenFinished() const { return 0; }
    virtual void setState(_ThreadState newState);

    // Lock hooks, called by ZEVLock on the requesting thread's own object.
    virtual int waitForUnavailableLock(const ZEVLock& lock, int type);
    // 1 when the hold was recorded, 0 when it could not be (the lock then takes it back). For
    // a shared hold, `token`, when given, is a SharedHold whose grant number the record takes.
    virtual int lockAcquired(ZEVLock& lock, int type, void* token);
    // The thread gave up waiting for the lock (a refused deadlock): it runs again.
    virtual void lockWaitAbandoned(const ZEVLock& lock);
    virtual void lockFreed(ZEVLock& lock, int type);
    virtual void diagDump() const;
    // The thread's shared hold of `lock` (its SharedHold), or null.
    virtual void* getLockToken(ZEVLock& lock) const;
    virtual void callForEachLockHeld(void (*fn)(const ZEVLock*, const ZEVThread*, void*),
                                     void* user) const;
    virtual void freeAllLocks();
    // What getLockToken, lockAcquired and lockFreed do, which answer through these. No class
    // overrides those three, and every shared grant and release of a named lock calls them:
    // the lock takes these direct, inline roads, without a virtual call.
    SharedHold* heldToken(const ZEVLock& lock) const;
    // A shared hold is recorded with the number of the grant that made it, and one request.
    int recordHold(ZEVLock& lock, int type, std::uint32_t grantNumber);
    void eraseHold(const ZEVLock& lock, int type);
    class HeldLockPlaceholderTable;
    // The table of shared holds; null before the first grant.
    HeldLockPlaceholderTable* sharedHolds() const { return sharedTable.load(std::memory_order_relaxed); }
    // recordHold of a shared hold in two steps, so that the grant in between is followed by
    // stores alone: before it, the placeholder of `holds` (sharedHolds) the hold will take,
    // or -1 when recording it needs recordHold (the thread is not marked running, or holds as
    // many locks shared as the table has room for); after it, the record.
    int placeholderForSharedHold(const HeldLockPlaceholderTable& holds) const;
    void recordSharedHold(HeldLockPlaceholderTable& holds, int placeholder, const ZEVLock& lock,
                          std::uint32_t grantNumber);
    // For another thread's look (deadlock test, dump): whether this thread's table records
    // a shared hold of `lock`, and the number of the grant that made it.
    bool holdsShared(const ZEVLock& lock, std::uint32_t& grantNumber) const;

    static void* ThreadDispatcher(void* thread);
    void enterNewThread();
    int isThisCurrentThread() const;
    const pthread_t* getThreadId() const { return &threadId; }
    _ThreadState getState() const { return state.load(std::memory_order_relaxed); }
    int isRunning() const { return running.load(std::memory_order_acquire); }
    int getExitCode() const { return exitCode; }
    // The error number with which the system refused the last start (EAGAIN at its thread
    // limit); 0 when the thread was created or never started.
    int startError() const { return startErrorNumber; }
    const void* getArgument() const { return argument; }
    const ZEVLock* getAwaitedLock() const { return awaitedLock.load(std::memory_order_relaxed); }

    // The text of a state value, "Unknown" beyond the table.
    static const char* stateText(int value);
    // Starts a detached system thread outside the agent's thread objects, for a helper that
    // registers nowhere and that nobody waits for: 0, or the error number the system refused
    // it with.
    static int startDetached(void* (*routine)(void*), void* argument);
    // Why the system refused a thread with `error`, as an operator reads it: the system's text,
    // and for EAGAIN the limit that is reached.
    static std::string refusalCause(int error);
    // What message 3 says a refused thread is in: "the <thread>", and for a thread of an
    // application server " of application server <server>" after it.
    static std::string refusedThreadName(const char* thread, const char* server = nullptr);

    // The locks a thread holds in one mode: 50 placeholders. Nested holds of one lock take one
    // placeholder. A shared table's placeholder is the thread's SharedHold of its lock, and so
    // the hold's token; an exclusive table's has no use for its count and grant number.
    // Changed and searched only by the owning thread; a dump from another thread reads the
    // lock and grant number as they stand, so those are relaxed atomics. A placeholder also
    // keeps the lock's name: such a dump shows the hold from the placeholder alone, never
    // reading the lock, which its holder may release and destroy meanwhile.
    class HeldLockPlaceholderTable {
    public:
        // The reverse of _LockRequestType's numbering.
        enum _Mode { Exclusive = 0, Shared = 1 };
        static constexpr int Size = 50;

        class HeldLockPlaceholder : public SharedHold {
        public:
            HeldLockPlaceholder() : lock(nullptr) {}
            // One request; the grant number and the name are in place before the lock shows.
            void set(const ZEVLock* l, std::uint32_t number) {
                requestCount = 1;
                setGrantNumber(number);
                name.store(l->getName(), std::memory_order_relaxed);
                lock.store(l, std::memory_order_release);
            }
            bool operator==(const ZEVLock* other) const { return getLock() == other; }
            bool isClear() const { return getLock() == nullptr; }
            void clear() { lock.store(nullptr, std::memory_order_relaxed); }
            const ZEVLock* getLock() const { return lock.load(std::memory_order_relaxed); }
            // For another thread's dump: the lock as an address only, and its name.
            const ZEVLock* recordedLock() const { return lock.load(std::memory_order_acquire); }
            const char* recordedName() const { return name.load(std::memory_order_relaxed); }

        private:
            std::atomic<const ZEVLock*> lock;
            // The lock's name, which lasts as long as the process.
            std::atomic<const char*> name{nullptr};
        };

        class HeldLockPlaceholderIterator {
        public:
            explicit HeldLockPlaceholderIterator(const HeldLockPlaceholderTable& t)
                : table(t), index(0) {}
            // The lock of the next used placeholder; null at the end.
            const ZEVLock* next();

        private:
            const HeldLockPlaceholderTable& table;
            int index;
        };

        explicit HeldLockPlaceholderTable(_Mode mode);
        // Records `lock` in the lowest clear placeholder: 1. When all are used, raises
        // exception 4 through the current recovery element; without one answers 0.
        int addNewEntry(const ZEVLock* lock, std::uint32_t grantNumber = 0) {
            if (isFull())
                return refuseEntry();
            const int i = lowestClear();
            if (i < 0)
                return 0;
            fill(i, lock, grantNumber);
            return 1;
        }
        bool isFull() const { return entryCount.load(std::memory_order_relaxed) >= Size; }
        // The lowest clear placeholder, or -1.
        int lowestClear() const {
            for (int i = 0; i < Size; ++i)
                if (placeholders[i].isClear()) return i;
            return -1;
        }
        // Records `lock` in placeholder `i`, which is clear.
        void fill(int i, const ZEVLock* lock, std::uint32_t grantNumber) {
            placeholders[i].set(lock, grantNumber);
            add(entryCount, 1);
            lastIndex.store(i, std::memory_order_relaxed);
            if (i > highIndex.load(std::memory_order_relaxed))
                highIndex.store(i, std::memory_order_relaxed);
        }
        void removeEntry(const ZEVLock* lock) {
            const int i = find(lock);
            if (i >= 0)
                clearAt(i);
        }
        // Removes the entry whose placeholder `token` is (as getTokenFor gave it).
        void removeToken(const SharedHold* token) {
            clearAt(static_cast<int>(static_cast<const HeldLockPlaceholder*>(token) - placeholders));
        }
        // The placeholder of `lock`, or null.
        SharedHold* getTokenFor(const ZEVLock* lock) {
            const int i = find(lock);
            return i >= 0 ? &placeholders[i] : nullptr;
        }
        int isLockOwned(const ZEVLock* lock) { return find(lock) >= 0 ? 1 : 0; }
        // For another thread: whether `lock` is in the table, and its grant number. Unlike
        // find, leaves the owner's search hint alone.
        bool peek(const ZEVLock* lock, std::uint32_t& grantNumber) const;
        int entries() const { return entryCount.load(std::memory_order_relaxed); }
        // The lock of the lowest used placeholder, or null.
        const ZEVLock* first() const;
        int getHighIndex() const { return highIndex.load(std::memory_order_relaxed); }
        // The table of `holder`. Its locks are followed (their own dumps) only when `holder`
        // is the calling thread, whose holds last while it dumps; another thread's holds are
        // shown as the placeholders recorded them.
        void diagDump(const ZEVThread& holder) const;

    private:
        // Every hold and release of a lock searches the table: the placeholder last added or
        // found is tried first, and these stay inline.
        int find(const ZEVLock* lock) {
            if (!lock)
                return -1;
            const int last = lastIndex.load(std::memory_order_relaxed);
            if (last >= 0 && placeholders[last] == lock)
                return last;
            const int high = highIndex.load(std::memory_order_relaxed);
            for (int i = 0; i <= high; ++i) {
                if (placeholders[i] == lock) {
                    lastIndex.store(i, std::memory_order_relaxed);
                    return i;
                }
            }
            return -1;
        }
        // The owning thread alone writes a table: a relaxed load and store is all a change
        // needs.
        static void add(std::atomic<int>& field, int delta) {
            field.store(field.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        }
        void clearAt(int i) {
            placeholders[i].clear();
            add(entryCount, -1);
            if (highIndex.load(std::memory_order_relaxed) == i)
                highIndex.store(i - 1, std::memory_order_relaxed);
            lastIndex.store(-1, std::memory_order_relaxed);
        }
        // A full table: raises exception 4 through the current recovery element; without one
        // answers 0.
        int refuseEntry();

        HeldLockPlaceholder placeholders[Size];
        std::atomic<int> entryCount;
        std::atomic<int> lastIndex;
        std::atomic<int> highIndex;
        _Mode mode;
    };
    // The number that names the thread in trace lines: its kernel thread id, as the trace
    // facility prints it; 0 before the thread has started.
    unsigned long printableId() const { return kernelThreadId.load(std::memory_order_relaxed); }
    // The same number for the calling thread, whether or not it has an object.
    static unsigned long callerPrintableId();

protected:
    // Marks the object as the calling thread's own (objects built for running threads).
    void setThreadIdToCaller();
    // The lock part of diagDump: the awaited lock and the locks held.
    void diagDumpLocks() const;
    // The held-lock tables, made with the first grant.
    void createHeldLockTables();

    std::size_t stackSize;
    EntryPoint entryFunction;
    int exitCode;
    void* argument;
    int argumentLength;
    int argumentOwned;
    std::atomic<int> running;
    ZEVEvent* doneEvent;
    ZEVMutex* mutex;
    std::atomic<_ThreadState> state;
    std::atomic<const ZEVLock*> awaitedLock;
    // The awaited lock's name, for a dump that must not read the lock.
    std::atomic<const char*> awaitedName{nullptr};
    pthread_t createdId;
    pthread_attr_t attributes;
    int attributesSet;
    pthread_t threadId;
    ZEVThreadManager* threadManager;
    int startErrorNumber = 0;
    std::atomic<unsigned long> kernelThreadId;
    // Created together with the first grant, owned; a dump from another thread may read them.
    std::atomic<HeldLockPlaceholderTable*> exclusiveTable{nullptr};
    std::atomic<HeldLockPlaceholderTable*> sharedTable{nullptr};
};

inline SharedHold* ZEVThread::heldToken(const ZEVLock& lock) const {
    HeldLockPlaceholderTable* shared = sharedHolds();
    return shared ? shared->getTokenFor(&lock) : nullptr;
}

__attribute__((always_inline)) inline int ZEVThread::recordHold(ZEVLock& lock, int type, std::uint32_t grantNumber) {
    // A running thread's state stays as it is; setState is called all the same while it
    // could record its entry.
    if (getState() != Running || !ZEVEntryTraceQuiet())
        setState(Running);
    awaitedLock.store(nullptr, std::memory_order_relaxed);
    if (!exclusiveTable.load(std::memory_order_relaxed)) createHeldLockTables();
    if (type == ZEVShared)
        return sharedTable.load(std::memory_order_relaxed)->addNewEntry(&lock, grantNumber);
    if (type == ZEVExclusive)
        return exclusiveTable.load(std::memory_order_relaxed)->addNewEntry(&lock);
    return 1;
}

inline int ZEVThread::placeholderForSharedHold(const HeldLockPlaceholderTable& holds) const {
    // The exclusive table is made with the shared one, and recordHold would leave the state.
    if (getState() != Running || !ZEVEntryTraceQuiet() || holds.isFull()) return -1;
    return holds.lowestClear();
}

inline void ZEVThread::recordSharedHold(HeldLockPlaceholderTable& holds, int placeholder, const ZEVLock& lock,
                                        std::uint32_t grantNumber) {
    awaitedLock.store(nullptr, std::memory_order_relaxed);
    holds.fill(placeholder, &lock, grantNumber);
}

__attribute__((always_inline)) inline void ZEVThread::eraseHold(const ZEVLock& lock, int type) {
    HeldLockPlaceholderTable* table =
        (type == ZEVShared ? sharedTable : exclusiveTable).load(std::memory_order_relaxed);
    if (table && (type == ZEVShared || type == ZEVExclusive)) table->removeEntry(&lock);
}
