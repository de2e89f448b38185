// Runs ZEVThread objects with at most a fixed number executing at once. Threads handed over
// beyond that number wait in arrival order and are started one by one as executing threads
// finish. The owner can wait until every thread has finished, or kill them all. The manager
// owns every thread it accepted and deletes them when it is destroyed.
//
// A thread started by the manager tells it of its end through ThreadIsDone, on its own
// thread (or on its killer's). The maximum comes from the constructor, else from the
// environment variable ZEV_MAX_TM_THREADS (read once per process), else 20.
#pragma once

#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVMutex.h"
#include "platform/rw/RWOrdered.h"

#include <atomic>

class ZEVThread;
class ZEV_Log;

class ZEVThreadManager : public ZEVMemoryManager {
public:
    // `log` may be null; a maximum of 0 takes the default.
    ZEVThreadManager(const ZEV_Log* log, int maxExecutingThreads);
    ~ZEVThreadManager() override;
    ZEVThreadManager(const ZEVThreadManager&) = delete;
    ZEVThreadManager& operator=(const ZEVThreadManager&) = delete;

    // Accepts the thread (taking ownership) and starts it at once when fewer than the
    // maximum execute, else queues it. A manager that is not OK does not take it.
    void executeNewThread(ZEVThread& thread);
    // For a thread that has ended or was killed: moves it to the finished threads and starts
    // the oldest waiting thread when there is room.
    void ThreadIsDone(ZEVThread& thread);
    // Returns when no thread executes and none waits.
    void waitForAllThreads();
    // Kills every waiting and executing thread and ends the manager's service.
    void killAllThreads();

    // Read without the mutex: any thread may ask while another kills the threads.
    int OK() const { return ok.load(std::memory_order_relaxed); }
    const ZEV_Log* getLog() const { return log; }

    // The present maximum and list sizes (diagnostics and tests).
    int getMaxExecutingThreads() const;
    std::size_t executingThreads() const;
    std::size_t waitingThreads() const;
    std::size_t finishedThreads() const;

    // The process-wide default maximum, 0 until the first constructor that needs it.
    static int DefaultMaxExecutingThreads;

private:
    // Starts the thread (the mutex held); on failure queues it again and lowers the
    // maximum. Answers 1 when nothing executes after a failure, so the caller closes down.
    int startOrRequeue(ZEVThread& thread);
    static int defaultMaximum();

    RWOrdered finished;
    RWOrdered executing;
    RWOrdered waiting;
    ZEVEvent allDone;
    mutable ZEVMutex mutex;
    int maxExecuting;
    const ZEV_Log* log;
    std::atomic<int> ok;
};
