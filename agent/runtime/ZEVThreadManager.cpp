/*
 * Runs a bounded number of ZEVThread objects, with one mutex guarding the executing, waiting and
 * finished lists, the maximum and the Hold helper that wraps that mutex. executeNewThread starts a
 * thread or queues it. ThreadIsDone moves an ended thread to the finished list, starts the oldest
 * waiting thread when there is room, and posts allDone once both lists are empty.
 * waitForAllThreads sleeps on allDone with the mutex let go. killAllThreads sets the maximum to 0,
 * kills the waiting and then the executing threads, and clears ok.
 */
#include "agent/runtime/ZEVThreadManager.h"

#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"
#include "platform/services/MOK6.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

ZEV_TRACE_UNIT("ZEVCTHMG");

// Stays 0 until defaultMaximum first decides it.
int ZEVThreadManager::DefaultMaxExecutingThreads = 0;

namespace {
const int FallbackMaximum = 20;

// Holds the manager's mutex and gives it back on every way out, a raise included; the
// operations that wait let go of it and take it again in between.
class Hold {
public:
    explicit Hold(ZEVMutex& m) : mutex(m), held(false) { get(); }
    ~Hold() {
        if (held)
            mutex.release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void get() {
        mutex.get();
        held = true;
    }
    void release() {
        held = false;
        mutex.release();
    }

private:
    ZEVMutex& mutex;
    bool held;
};

bool belowMaximum(std::size_t executing, int maximum) {
    // Compared as unsigned numbers: a negative maximum never queues anything.
    return executing < static_cast<std::size_t>(static_cast<unsigned>(maximum));
}
}  // namespace

int ZEVThreadManager::defaultMaximum() {
    static std::once_flag decided;
    // std::call_once reads the environment once, even with several constructors racing. For
    // example, "abc" parses to 0 and gives 20, "-5" gives -5 (nothing is ever queued), and
    // "99999999999" clamps to INT_MAX.
    std::call_once(decided, [] {
        int value = FallbackMaximum;
        const char* text = MOK6_GetEnv("ZEV_MAX_TM_THREADS", "");
        if (text && *text) {
            errno = 0;
            long number = std::strtol(text, nullptr, 10);
            if (errno == ERANGE || number > INT_MAX || number < INT_MIN)
                number = number < 0 ? INT_MIN : INT_MAX;
            value = number == 0 ? FallbackMaximum : static_cast<int>(number);
        }
        DefaultMaxExecutingThreads = value;
    });
    return DefaultMaxExecutingThreads;
}

ZEVThreadManager::ZEVThreadManager(const ZEV_Log* theLog, int maxExecutingThreads)
    : maxExecuting(0), log(nullptr), ok(0) {
    ZEV_ENTRY("ZEVThreadManager::ZEVThreadManager", ZEV_PUBLIC);
    // An explicit 0 means the process default.
    maxExecuting = maxExecutingThreads != 0 ? maxExecutingThreads : defaultMaximum();
    // Both the event and the mutex must have been created. Otherwise ok stays 0 and the log is not
    // kept, so executeNewThread and waitForAllThreads return at once.
    if (allDone.OK() && mutex.OK()) {
        ok = 1;
        log = theLog;
        return;
    }
    ok = 0;
    if (theLog) {
        if (!allDone.OK())
            theLog->LogError(__FILE__, "ZEVThreadManager::ZEVThreadManager", __LINE__, 3, 2,
                             "ZEVThreadManager Constructor", allDone.getErrorCode());
        if (!mutex.OK())
            theLog->LogError(__FILE__, "ZEVThreadManager::ZEVThreadManager", __LINE__, 3, 2,
                             "ZEVThreadManager Constructor", mutex.getErrorCode());
    }
}

ZEVThreadManager::~ZEVThreadManager() {
    ZEV_ENTRY("ZEVThreadManager::~ZEVThreadManager", ZEV_PUBLIC);
    // Every executing thread reports through ThreadIsDone while being killed, so only the finished
    // and waiting lists hold threads left to delete.
    killAllThreads();
    finished.clearAndDestroy();
    waiting.clearAndDestroy();
}

// A failed start lowers the maximum to the number that did start. For example, with 3 executing
// and a maximum of 5, a failure sets the maximum to 3 and the thread waits again.
int ZEVThreadManager::startOrRequeue(ZEVThread& thread) {
    if (thread.start(this)) {
        executing.insert(&thread);
        return 0;
    }
    waiting.insert(&thread);
    if (executing.entries() > 0) {
        maxExecuting = static_cast<int>(executing.entries());
        return 0;
    }
    // Nothing executes that could later finish and start the queued thread.
    return 1;
}

void ZEVThreadManager::executeNewThread(ZEVThread& thread) {
    ZEV_ENTRY("ZEVThreadManager::executeNewThread", ZEV_PUBLIC);
    int closeDown = 0;
    {
        Hold hold(mutex);
        ZEV_PROTECT_OR_RAISE([&] {
            if (!ok)
                return;
            // Re-arms allDone so that a waitForAllThreads already waiting also waits for this
            // thread.
            allDone.reset();
            if (belowMaximum(executing.entries(), maxExecuting))
                closeDown = startOrRequeue(thread);
            else
                waiting.insert(&thread);
        });
    }
    // killAllThreads takes the mutex itself, so it runs only after the hold has ended.
    if (closeDown)
        killAllThreads();
}

void ZEVThreadManager::ThreadIsDone(ZEVThread& thread) {
    ZEV_ENTRY("ZEVThreadManager::ThreadIsDone", ZEV_PUBLIC);
    int closeDown = 0;
    {
        Hold hold(mutex);
        ZEV_PROTECT_OR_RAISE([&] {
            if (!ok && executing.isEmpty())
                return;
            // Only an executing thread can end; a second report of the same end is ignored.
            if (!executing.removeReference(&thread))
                return;
            finished.insert(&thread);
            // allDone is posted only when no thread executes and none waits.
            if (waiting.isEmpty()) {
                if (executing.isEmpty())
                    allDone.post();
                return;
            }
            // After killAllThreads the maximum is 0 and ok is 0, so no waiting thread is started.
            if (ok && belowMaximum(executing.entries(), maxExecuting)) {
                ZEVThread* next = static_cast<ZEVThread*>(waiting.removeFirst());
                closeDown = startOrRequeue(*next);
            }
        });
    }
    if (closeDown)
        killAllThreads();
}

void ZEVThreadManager::waitForAllThreads() {
    ZEV_ENTRY("ZEVThreadManager::waitForAllThreads", ZEV_PUBLIC);
    Hold hold(mutex);
    ZEV_PROTECT_OR_RAISE([&] {
        if (!ok)
            return;
        // The lists are checked again after each wake, because a post can come before a new thread
        // is queued.
        while (!executing.isEmpty() || !waiting.isEmpty()) {
            hold.release();
            allDone.wait();
            hold.get();
        }
        // Resets the event so that the next wait blocks until the lists empty again.
        allDone.reset();
    });
}

void ZEVThreadManager::killAllThreads() {
    ZEV_ENTRY("ZEVThreadManager::killAllThreads", ZEV_PUBLIC);
    Hold hold(mutex);
    bool wereExecuting = false;
    ZEV_PROTECT_OR_RAISE([&] {
        // With a maximum of 0, belowMaximum never holds, so a thread ending during the kill starts
        // no waiting thread.
        maxExecuting = 0;
        // A thread stays in its list until it has been killed, and moves in one step under
        // the mutex: a waitForAllThreads meanwhile must not find both lists empty while a
        // thread is in neither.
        while (!waiting.isEmpty()) {
            ZEVThread* thread = static_cast<ZEVThread*>(waiting.last());
            hold.release();
            thread->kill();
            hold.get();
            if (waiting.removeReference(thread))
                finished.insert(thread);
        }
        // When threads were executing, the last ThreadIsDone found both lists empty and posted
        // allDone, and the wait below observes it. Otherwise the post is made here so that waiters
        // return.
        wereExecuting = !executing.isEmpty();
        while (!executing.isEmpty()) {
            ZEVThread* thread = static_cast<ZEVThread*>(executing.last());
            hold.release();
            // kill returns once the thread has ended and reported it through ThreadIsDone.
            thread->kill();
            hold.get();
        }
        ok.store(0, std::memory_order_relaxed);
        if (!wereExecuting)
            allDone.post();
        // The mutex is given back before blocking, and Hold will not release it twice.
        hold.release();
        if (wereExecuting)
            allDone.wait();
    });
}

int ZEVThreadManager::getMaxExecutingThreads() const {
    // Each getter reads under the mutex, so it never sees a list halfway through a change.
    ZEVMutexHold hold(&mutex);
    return maxExecuting;
}

std::size_t ZEVThreadManager::executingThreads() const {
    ZEVMutexHold hold(&mutex);
    return executing.entries();
}

std::size_t ZEVThreadManager::waitingThreads() const {
    ZEVMutexHold hold(&mutex);
    return waiting.entries();
}

std::size_t ZEVThreadManager::finishedThreads() const {
    ZEVMutexHold hold(&mutex);
    return finished.entries();
}
