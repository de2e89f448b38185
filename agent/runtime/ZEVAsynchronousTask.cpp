#include "agent/runtime/ZEVAsynchronousTask.h"

#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVTrace.h"

#include <cerrno>

ZEV_TRACE_UNIT("ZEVCASYN");

ZEVAsynchronousTask::ZEVAsynchronousTask()
    : taskLock(nullptr),
      shutdownFlag(0),
      startupResult(0),
      thread(nullptr),
      taskStackSize(2097152),
      startupReported(0),
      endedThread(nullptr) {
    ZEV_ENTRY("ZEVAsynchronousTask::Constructor", ZEV_PUBLIC);
}

ZEVAsynchronousTask::~ZEVAsynchronousTask() {
    ZEV_ENTRY("ZEVAsynchronousTask::Destructor", ZEV_PUBLIC);
    // Each subclass stops its loop in its own destructor, while the members the loop uses
    // still exist. A loop still running here has already outlived them: say so, and stop it
    // before the events and the lock it waits on go too.
    lock(ZEVExclusive, ZEVWait);
    const bool stillRunning = thread != nullptr;
    release(ZEVExclusive);
    if (stillRunning)
        ZEV_TRACE_ERROR("Task %p destroyed while its loop still runs: the subclass must stop it "
                        "in its own destructor",
                        static_cast<void*>(this));
    ZEVAsynchronousTask::shutdown();
}

int ZEVAsynchronousTask::lock(_LockRequestType type, _WaitRequestType wait) {
    return taskLock.get(type, wait);
}

void ZEVAsynchronousTask::release(_LockRequestType type) { taskLock.release(type); }

void ZEVAsynchronousTask::startupCompleted(int started) {
    ZEV_ENTRY("ZEVAsynchronousTask::startupCompleted", ZEV_PUBLIC);
    startupResult = started;
    startupReported.store(1, std::memory_order_release);
    startupEvent.post();
}

int ZEVAsynchronousTask::startBackgroundThread() {
    ZEV_ENTRY("ZEVAsynchronousTask::startBackgroundThread", ZEV_PUBLIC);
    lock(ZEVExclusive, ZEVWait);
    // The object of an earlier run of the loop: its thread has left the loop, and deleting
    // the object waits for it to finish its last steps.
    ZEVRecoverableThread* previous = endedThread;
    endedThread = nullptr;
    deleteEndedThread(previous);

    // A thread-ended post left over from a loop that ended on its own must not end the
    // wait of the next shutdown before this loop has ended.
    threadEndedEvent.reset();
    startupEvent.reset();
    startupReported.store(0, std::memory_order_relaxed);
    startupResult = 0;
    threadError = 0;

    ZEVRecoverableThread* t =
        new ZEVRecoverableThread(launchBackgroundProcessing, this, 0, taskStackSize);
    if (!t) {
        threadError = ENOMEM;
        release(ZEVExclusive);
        ZEV_RETURN(0);
    }
    thread = t;
    if (!t->start(nullptr)) {
        // No loop will ever report its start-up: do not wait for it.
        threadError = t->startError() != 0 ? t->startError() : EAGAIN;
        thread = nullptr;
        delete t;
        release(ZEVExclusive);
        ZEV_RETURN(0);
    }
    startupEvent.wait();
    int result = startupResult;
    release(ZEVExclusive);
    ZEV_RETURN(result);
}

void ZEVAsynchronousTask::deleteEndedThread(ZEVRecoverableThread* ended) {
    if (!ended) return;
    // The thread still runs its last steps (recovery handling, deregistration) after the
    // loop has posted thread-ended; its object must outlive them.
    ended->waitForThreadToFinish();
    delete ended;
}

void ZEVAsynchronousTask::loopEnded() {
    lock(ZEVExclusive, ZEVWait);
    endedThread = thread;
    thread = nullptr;
    startupResult = 0;
    release(ZEVExclusive);
    threadEndedEvent.post();
}

int ZEVAsynchronousTask::launchBackgroundProcessing(void* task, ZEVThread*) {
    ZEV_ENTRY("ZEVAsynchronousTask::launchBackgroundProcessing", ZEV_PUBLIC);
    ZEVAsynchronousTask* self = static_cast<ZEVAsynchronousTask*>(task);
    ZEV_TRACE_DETAIL("Thread %p is launched", task);
    try {
        self->backgroundProcessing();
    } catch (...) {
        // A raise that ends the loop goes on to the thread's own handler, but the
        // handshakes must still end: a starter still waiting learns that the service did
        // not start, and a stopper learns that the loop is gone.
        if (!self->startupReported.load(std::memory_order_acquire)) self->startupCompleted(0);
        self->loopEnded();
        throw;
    }
    if (!self->startupReported.load(std::memory_order_acquire)) self->startupCompleted(0);
    self->loopEnded();
    ZEV_RETURN(0);
}

void ZEVAsynchronousTask::shutdown() {
    ZEV_ENTRY("ZEVAsynchronousTask::shutdown", ZEV_PUBLIC);
    ZEV_TRACE_DETAIL("Attempting to shutdown thread %p", static_cast<void*>(this));
    lock(ZEVExclusive, ZEVWait);
    if (thread) {
        shutdownFlag.store(1, std::memory_order_release);
        wakeupEvent.post();
        release(ZEVExclusive);
        threadEndedEvent.wait();
    } else {
        release(ZEVExclusive);
    }
    lock(ZEVExclusive, ZEVWait);
    ZEVRecoverableThread* ended = endedThread;
    endedThread = nullptr;
    release(ZEVExclusive);
    deleteEndedThread(ended);
    ZEV_TRACE_DETAIL("Thread %p is shutdown", static_cast<void*>(this));
}
