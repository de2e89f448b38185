/*
 * Fakes the agent's background tasks for tests. install registers one create<K> per task kind and
 * a version reader, and resets the thread settings. All state is file-scope and shared between the
 * test thread and the task threads: the journal and version sit under journalMutex, the
 * thread-refusal object under limitMutex, and the rest in atomics. Each task made writes start,
 * shutdown and delete entries through record. The refusal settings are read when a task is made
 * and act on the thread started right after it.
 */
#include "FakeAgentTasks.h"

#include "agent/core/ZEVTableLoader.h"
#include "platform/framework/AXO.h"
#include "tests/support/RefusedCalls.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {
std::mutex journalMutex;
std::vector<std::string> entries;
std::string version = "6.1.0.0";
// This holds the kind whose next task ignores shutdown, or -1 for none.
std::atomic<int> stuckKind{-1};
// One bit per kind whose tasks get no thread.
std::atomic<unsigned> refusedKinds{0};
// The kind from whose making on every thread is refused, or -1; whether the thread after the
// tasks is refused.
std::atomic<int> limitFromKind{-1};
std::atomic<bool> refuseAfterTasks{false};
std::atomic<bool> stopOnceServing{false};
std::mutex limitMutex;
// While this object exists, every thread creation is refused; install resets it, which ends the
// refusal.
std::unique_ptr<zevtest::RefusedThreads> limit;
std::atomic<void (*)(const std::string&)> observer{nullptr};

// The lock is released before the observer runs, so an observer may call journal() without
// deadlocking on the mutex.
void record(const std::string& entry) {
    {
        std::lock_guard<std::mutex> hold(journalMutex);
        entries.push_back(entry);
    }
    if (auto fn = observer.load()) fn(entry);
}

class FakeTask : public ZEVAsynchronousTask {
public:
    FakeTask(ZEVAgentTasks::Kind kind, bool stuck) : kind(kind), stuck(stuck) {}
    ~FakeTask() override {
        record(std::string("delete ") + ZEVAgentTasks::kindName(kind));
        ZEVAsynchronousTask::shutdown();
    }
    // The wait times out on every turn, so the shutdown flag is noticed even without a wake-up. A
    // stuck task loops for ever, whatever the flag says.
    void backgroundProcessing() override {
        // Recorded before the report, so the starter sees it once the start returns.
        record(std::string("start ") + ZEVAgentTasks::kindName(kind));
        // The agent starts the housekeeper last and waits for this report.
        if (kind == ZEVAgentTasks::HouseKeeper && refuseAfterTasks.load()) zevtest::refuseNextThreads(1);
        startupCompleted(1);
        while (!shutdownFlag.load() || stuck) wakeupEvent.waitWithTimeout(1);
    }
    void shutdown() override {
        record(std::string("shutdown ") + ZEVAgentTasks::kindName(kind));
        ZEVAsynchronousTask::shutdown();
    }

private:
    ZEVAgentTasks::Kind kind;
    bool stuck;
};

template <ZEVAgentTasks::Kind K>
ZEVAsynchronousTask* create(int port) {
    // The listener kind also records the port it was given. The kind's bit, 1 shifted left by its
    // value, says whether this task's thread is refused.
    if (K == ZEVAgentTasks::ProfilerSocketMonitor) record("port " + std::to_string(port));
    // The agent starts the task right after it is made, on this thread.
    if (refusedKinds.load() & (1u << K)) zevtest::refuseNextThreads(1);
    if (limitFromKind.load() == K) FakeAgentTasks::refuseEveryThread();
    return new FakeTask(K, stuckKind.load() == K);
}

// This runs as the init of the loader's first table, so refusal starts as the agent begins to
// serve. With stopOnceServing set, it also asks the framework to stop.
unsigned long refuseOnLoad() {
    FakeAgentTasks::refuseEveryThread();
    if (stopOnceServing.load()) AXO_Shutdown(1);
    return 0;
}

// The version shares journalMutex with setVersion and is read afresh on each call.
RWCString readVersion() {
    std::lock_guard<std::mutex> hold(journalMutex);
    return RWCString(version.c_str());
}
}  // namespace

namespace FakeAgentTasks {
void install(const char* wasVersion) {
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM35DataCollector, &create<ZEVAgentTasks::EPM35DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM40DataCollector, &create<ZEVAgentTasks::EPM40DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM50DataCollector, &create<ZEVAgentTasks::EPM50DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM60DataCollector, &create<ZEVAgentTasks::EPM60DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM61DataCollector, &create<ZEVAgentTasks::EPM61DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::LogFileCollector, &create<ZEVAgentTasks::LogFileCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::ProfilerSocketMonitor, &create<ZEVAgentTasks::ProfilerSocketMonitor>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::HouseKeeper, &create<ZEVAgentTasks::HouseKeeper>);
    ZEVAgentTasks::registerVersionReader(&readVersion);
    setVersion(wasVersion);
    stuckKind.store(-1);
    refusedKinds.store(0);
    limitFromKind.store(-1);
    refuseAfterTasks.store(false);
    {
        std::lock_guard<std::mutex> hold(limitMutex);
        limit.reset();
    }
    // This drops any pending count of threads to refuse.
    zevtest::refuseNextThreads(0);
    clearJournal();
}

void remove(ZEVAgentTasks::Kind kind) { ZEVAgentTasks::registerCreator(kind, nullptr); }

void setVersion(const char* wasVersion) {
    std::lock_guard<std::mutex> hold(journalMutex);
    // Null is stored as an empty version.
    version = wasVersion ? wasVersion : "";
}

void makeStuck(ZEVAgentTasks::Kind kind) { stuckKind.store(kind); }

void refuseThread(ZEVAgentTasks::Kind kind) { refusedKinds.fetch_or(1u << kind); }

void refuseEveryThread() {
    std::lock_guard<std::mutex> hold(limitMutex);
    // Only the first call makes the object; later calls keep the refusal already in force.
    if (!limit) limit = std::make_unique<zevtest::RefusedThreads>();
}

void refuseThreadsFrom(ZEVAgentTasks::Kind kind) { limitFromKind.store(kind); }

void refuseTheThreadAfterTheTasks() { refuseAfterTasks.store(true); }

void refuseThreadsOnceServing(bool thenStop) {
    stopOnceServing.store(thenStop);
    // The first table the loader initialises.
    ZEVTableLoader::registerTableInit("ZEVAPPSRV", &refuseOnLoad);
}

void setObserver(void (*fn)(const std::string&)) { observer.store(fn); }

std::vector<std::string> journal() {
    std::lock_guard<std::mutex> hold(journalMutex);
    return entries;
}

void clearJournal() {
    std::lock_guard<std::mutex> hold(journalMutex);
    entries.clear();
}
}  // namespace FakeAgentTasks
