// The agent's one background task that scans the application servers' log files: it holds
// the list of every ZEVLogFile and, in passes, scans each file whose interval has run out,
// then waits until the next file is due. A pass adds the last wait to every file's elapsed
// time; the wait is the least time left to any file in any pass so far, at least 1 second
// and never more than the first wait (the default LogScanInterval).
//
// A log file registers itself when it is made (enrol) and leaves when it is deleted
// (withdraw). Files made while no collector exists (the PMI data collector starts before
// the log-file collector and already creates servers' log files) wait in a process-wide
// list and are adopted by the next collector made.
//
// Ownership: the collector does not own its files while it runs (their servers do); the
// destructor deletes the files still in its list, after detaching the list so that their
// withdraw does not touch it.
//
// Locking: the list lock (a ZEVLock) is held for a whole pass; enrol and withdraw wait for
// it, so a file is never freed while a pass scans it. Lock order: a server's lock, then the
// registry (enrol, withdraw), then the list lock, then a file's samples lock, then the
// event table's manager lock (inside a push).
#pragma once

#include "agent/events/ZEVLogFile.h"
#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVLock.h"
#include "platform/rw/RWOrdered.h"

class ZEVLogFileCollector : public ZEVAsynchronousTask {
public:
    // The first wait: the default LogScanInterval (60 when the parameter file says nothing).
    explicit ZEVLogFileCollector(int defaultScanInterval = 60);
    ~ZEVLogFileCollector() override;

    void backgroundProcessing() override;

    // Under the list lock: appends or removes (by identity) one file.
    void insert(ZEVLogFile* file);
    void remove(ZEVLogFile* file);

    // Registers a new file with the current collector, or keeps it waiting for one.
    static void enrol(ZEVLogFile* file);
    // Takes a file out of the current collector or out of the waiting list; waits for a
    // pass that is scanning it.
    static void withdraw(ZEVLogFile* file);

    // The seconds of the next wait; for tests and traces.
    int getWait() const { return wait.load(std::memory_order_relaxed); }
    int entries();

private:
    RWOrdered logFiles;
    ZEVLock listLock;
    std::atomic<int> wait;
};
