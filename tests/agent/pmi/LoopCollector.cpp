/*
 * Each Java-facing slot is written to a journal guarded by one mutex, and each change wakes any
 * waiters on the condition variable. The test steers the loop through counters kept in the same
 * guarded state. Granted advances let waitForWork move the clock forward without sleeping.
 * Per-slot failure counts make the next calls return a code, after which they return 0. Without
 * realTime and with no advances left, waitForWork blocks on the collector's wake-up event instead.
 */
#include "LoopCollector.h"

#include <algorithm>
#include <chrono>

LoopCollector::LoopCollector() = default;
LoopCollector::~LoopCollector() { shutdown(); }

void LoopCollector::note(const std::string& slot) {
    std::lock_guard<std::mutex> hold(mutex);
    // The suffix is now minus Start, so it stays 0 whenever realTime leaves now untouched.
    entries.push_back(slot + "@" + std::to_string(now - Start));
    changed.notify_all();
}

std::vector<std::string> LoopCollector::journal() {
    std::lock_guard<std::mutex> hold(mutex);
    return entries;
}

int LoopCollector::countOf(const std::string& entry) {
    std::lock_guard<std::mutex> hold(mutex);
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
}

bool LoopCollector::waitForEntry(const std::string& entry, int times) {
    std::unique_lock<std::mutex> hold(mutex);
    // The predicate is rechecked on each notify, and the result is false if 30 s pass first.
    return changed.wait_for(hold, std::chrono::seconds(30), [&] {
        return std::count(entries.begin(), entries.end(), entry) >= times;
    });
}

void LoopCollector::allowAdvances(int n) {
    std::lock_guard<std::mutex> hold(mutex);
    advances += n;
}

void LoopCollector::failClientCreations(int n) {
    std::lock_guard<std::mutex> hold(mutex);
    clientFailures = n;
}

void LoopCollector::failCalls(const std::string& slot, int n, unsigned code) {
    std::lock_guard<std::mutex> hold(mutex);
    failing[slot] = Failing{n, code};
}

std::vector<unsigned long> LoopCollector::callTimes(const std::string& slot) {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<unsigned long> times;
    const std::string prefix = slot + "@";
    for (const std::string& e : entries)
        if (e.compare(0, prefix.size(), prefix) == 0) times.push_back(std::stoul(e.substr(prefix.size())));
    return times;
}

bool LoopCollector::running() {
    // The thread pointer belongs to the base collector, so the collector's own lock is taken
    // rather than mutex.
    lock(ZEVExclusive, ZEVWait);
    bool result = thread != nullptr;
    release(ZEVExclusive);
    return result;
}

unsigned LoopCollector::createCollectorObject() {
    note("createCollectorObject");
    // note locks mutex itself, and std::mutex is not recursive, so note must run before this lock
    // is taken.
    std::lock_guard<std::mutex> hold(mutex);
    debugAtCreation = debugJavaException;
    if (clientFailures > 0) {
        --clientFailures;
        return 31;
    }
    return 0;
}

unsigned LoopCollector::periodicCall(const std::string& slot) {
    note(slot);
    std::lock_guard<std::mutex> hold(mutex);
    // A slot never passed to failCalls gets a zeroed entry here and returns 0.
    Failing& f = failing[slot];
    if (f.left <= 0) return 0;
    --f.left;
    return f.code;
}

void LoopCollector::setDelimiter(char) {
    if (unsigned rc = periodicCall("setDelimiter")) raiseJavaFailure(rc);
}

unsigned LoopCollector::process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark) {
    note(std::string("process ") + request->getApplicationServerName());
    if (onProcess) onProcess(request);
    if (mark == MarkRequestComplete) request->setComplete(0u);
    return 0;
}

unsigned long LoopCollector::currentSeconds() {
    if (realTime) return ZEVEPM50DataCollector::currentSeconds();
    std::lock_guard<std::mutex> hold(mutex);
    return now;
}

int LoopCollector::waitForWork(long seconds) {
    {
        std::lock_guard<std::mutex> hold(mutex);
        entries.push_back("wait " + std::to_string(seconds));
        changed.notify_all();
        // Consumes one advance, jumps the clock by the time asked and returns 0 at once. For
        // example, with now at Start and 60 s asked, later entries read @60. The lock is dropped
        // before the blocking wait so that the test can still call in.
        if (!realTime && advances > 0) {
            --advances;
            now += static_cast<unsigned long>(seconds);
            return 0;
        }
    }
    if (realTime) return ZEVEPM50DataCollector::waitForWork(seconds);
    wakeupEvent.wait();
    return 1;
}
