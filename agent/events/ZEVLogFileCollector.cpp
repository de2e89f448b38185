/*
 * Scans the registered log files on one background thread and keeps a single current collector
 * that new files enrol with. Files made while no collector exists wait in a module list, which the
 * constructor drains. Each pass holds the list lock for the whole pass, so insert, remove and the
 * destructor wait for a running pass. A pass reads the files that are due, then sleeps for the
 * smallest remaining interval, at least one second.
 */
#include "agent/events/ZEVLogFileCollector.h"

#include "agent/runtime/ZEVTrace.h"

#include <mutex>

ZEV_TRACE_UNIT("ZEVCLGFI");

namespace {
// The collector files register with, and the files made while there is none. The mutex is
// held across a registration, which may wait for a running pass.
std::mutex registryMutex;
ZEVLogFileCollector* currentCollector = nullptr;
RWOrdered waitingFiles;
}  // namespace

ZEVLogFileCollector::ZEVLogFileCollector(int defaultScanInterval)
    : listLock(nullptr), wait(defaultScanInterval) {
    ZEV_ENTRY("ZEVLogFileCollector::ZEVLogFileCollector", ZEV_PUBLIC);
    std::lock_guard<std::mutex> hold(registryMutex);
    currentCollector = this;
    // No thread runs yet: the list needs no lock.
    while (!waitingFiles.isEmpty())
        logFiles.insert(waitingFiles.removeFirst());
}

ZEVLogFileCollector::~ZEVLogFileCollector() {
    ZEV_ENTRY("ZEVLogFileCollector::~ZEVLogFileCollector", ZEV_PUBLIC);
    {
        std::lock_guard<std::mutex> hold(registryMutex);
        // With the pointer cleared, files that enrol from now on go to the waiting list instead of
        // this collector.
        if (currentCollector == this)
            currentCollector = nullptr;
    }
    shutdown();
    // The files still listed leave a list that is no longer this one, so deleting them
    // cannot change the list being emptied.
    RWOrdered left;
    if (listLock.get(ZEVExclusive, ZEVWait) == 0) {
        while (!logFiles.isEmpty())
            left.insert(logFiles.removeFirst());
        listLock.release(ZEVExclusive);
    } else {
        ZEV_TRACE_ERROR("List lock refused: log files left undeleted");
    }
    while (!left.isEmpty())
        delete static_cast<ZEVLogFile*>(left.removeFirst());
}

void ZEVLogFileCollector::insert(ZEVLogFile* file) {
    ZEV_ENTRY("ZEVLogFileCollector::insert", ZEV_PUBLIC);
    // A refused lock leaves the file unlisted, so it is never scanned, and the caller is not told.
    if (listLock.get(ZEVExclusive, ZEVWait) != 0) {
        ZEV_TRACE_ERROR("List lock refused: <%s> is not scanned", file->getFileName());
        return;
    }
    logFiles.insert(file);
    listLock.release(ZEVExclusive);
}

void ZEVLogFileCollector::remove(ZEVLogFile* file) {
    ZEV_ENTRY("ZEVLogFileCollector::remove", ZEV_PUBLIC);
    if (listLock.get(ZEVExclusive, ZEVWait) != 0) {
        ZEV_TRACE_ERROR("List lock refused: <%s> not removed", file->getFileName());
        return;
    }
    logFiles.removeReference(file);
    listLock.release(ZEVExclusive);
}

int ZEVLogFileCollector::entries() {
    if (listLock.get(ZEVExclusive, ZEVWait) != 0)
        return 0;
    int n = static_cast<int>(logFiles.entries());
    listLock.release(ZEVExclusive);
    return n;
}

void ZEVLogFileCollector::enrol(ZEVLogFile* file) {
    std::lock_guard<std::mutex> hold(registryMutex);
    if (currentCollector)
        currentCollector->insert(file);
    else
        waitingFiles.insert(file);
}

void ZEVLogFileCollector::withdraw(ZEVLogFile* file) {
    std::lock_guard<std::mutex> hold(registryMutex);
    if (currentCollector)
        currentCollector->remove(file);
    // Also dropping it from the waiting list covers a file that enrolled while no collector
    // existed.
    waitingFiles.removeReference(file);
}

void ZEVLogFileCollector::backgroundProcessing() {
    ZEV_ENTRY("ZEVLogFileCollector::backgroundProcessing", ZEV_PUBLIC);
    // smallest is set once and only ever lowered, so each sleep is the shortest interval seen so
    // far.
    int smallest = wait.load(std::memory_order_relaxed);
    startupCompleted(1);
    ZEV_TRACE_FLOW("Starting background collection");
    while (!shutdownFlag.load(std::memory_order_acquire)) {
        int last = wait.load(std::memory_order_relaxed);
        if (listLock.get(ZEVExclusive, ZEVWait) == 0) {
            for (std::size_t i = 0; i < logFiles.entries(); ++i) {
                ZEVLogFile* file = static_cast<ZEVLogFile*>(logFiles[i]);
                // The first call counts the seconds slept since the last pass, for example 60
                // against a 30-second file gives at most 0, so it is read; wakeupTime(0) below
                // only asks.
                if (file->wakeupTime(last) < 1)
                    file->read(&shutdownFlag);
                int remaining = file->wakeupTime(0);
                if (smallest >= remaining)
                    smallest = remaining;
            }
            listLock.release(ZEVExclusive);
        } else {
            ZEV_TRACE_ERROR("List lock refused: pass skipped");
        }
        // When a file is already due (0 or less), the loop still sleeps one second instead of
        // spinning.
        int next = smallest > 0 ? smallest : 1;
        wait.store(next, std::memory_order_relaxed);
        ZEV_TRACE_FLOW("Waiting %i seconds", next);
        wakeupEvent.waitWithTimeout(next);
    }
}
