// Base of the agent's background services: one object, one background thread running the
// subclass's loop (backgroundProcessing) until it is told to stop.
//
// The base owns the start-up handshake (the starter learns whether the service came up),
// the stop handshake (the stopper returns once the loop has ended), a lock for the
// subclass's own shared state and the event that wakes the loop.
//
// What backgroundProcessing must do:
// - call startupCompleted exactly once, with 1 as soon as the service can work or with 0
//   when its preparation failed (and then return at once), before it takes the task lock
//   and before anything that can block for long: the starter holds the task lock until then;
// - loop until shutdownFlag is 1, waiting between rounds on wakeupEvent with a time limit of
//   its own and testing the flag after every wake-up.
//
// What every subclass's destructor must do: call shutdown() first thing. The loop runs on the
// subclass's members, and those are gone by the time this base's destructor runs; that
// destructor still stops a loop it finds running (so its own events and lock outlive it),
// but traces an error, since the loop may already have touched destroyed members.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVLock.h"

#include <atomic>
#include <cstddef>

class ZEVRecoverableThread;
class ZEVThread;

class ZEVAsynchronousTask : public ZEVCollectable {
public:
    ZEVAsynchronousTask();
    // Stops and awaits the loop when it still runs (with an error line: see above).
    ~ZEVAsynchronousTask() override;
    ZEVAsynchronousTask(const ZEVAsynchronousTask&) = delete;
    ZEVAsynchronousTask& operator=(const ZEVAsynchronousTask&) = delete;

    RWClassID isA() const override { return 32727; }

    virtual void backgroundProcessing() = 0;
    // Starts the loop and waits for its start-up report: 1 started, 0 failed (also when the
    // thread could not be created).
    virtual int startBackgroundThread();
    // Why the last start made no thread: the error number the system refused it with (EAGAIN
    // at its thread limit); 0 when the thread was made, whatever its loop then reported.
    int threadStartError() const { return threadError; }
    // Stops the loop and returns once it has ended; at once when no loop runs.
    virtual void shutdown();

    static int launchBackgroundProcessing(void* task, ZEVThread* thread);
    void startupCompleted(int started);

    int lock(_LockRequestType type, _WaitRequestType wait);
    void release(_LockRequestType type);

protected:
    ZEVLock taskLock;
    ZEVEvent wakeupEvent;
    ZEVEvent threadEndedEvent;
    ZEVEvent startupEvent;
    // Written under the task lock; the loop reads it without, so it is atomic.
    std::atomic<int> shutdownFlag;
    int startupResult;
    ZEVRecoverableThread* thread;
    // Stack of the loop's thread: 2 MiB.
    std::size_t taskStackSize;
    // Written by the starter under the task lock, read by it after the start.
    int threadError = 0;

private:
    // Whether the loop has called startupCompleted in this run.
    std::atomic<int> startupReported;
    // Steps after the loop, on every way out of it: clears the thread pointer and the
    // start-up result and posts thread-ended.
    void loopEnded();
    static void deleteEndedThread(ZEVRecoverableThread* ended);
    // A thread object whose loop has ended; kept until nobody can still be using it.
    ZEVRecoverableThread* endedThread;
};
