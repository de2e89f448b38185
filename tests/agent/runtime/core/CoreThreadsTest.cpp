// Threads of the runtime core: mutex, event, agent-started threads and the thread table.
#include "ZEVAgentDouble.h"

#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThreadTable.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {
// Waits, without a time-based guess, until a condition that another thread makes true holds.
template <class Condition>
bool eventually(Condition condition) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}
}  // namespace

TEST(ZEVMutexTest, RecursiveHoldBlocksOthersUntilLastRelease) {
    ZEVMutex mutex;
    EXPECT_EQ(1, mutex.OK());
    EXPECT_EQ(0, mutex.getErrorCode());
    mutex.get();
    mutex.get();
    mutex.release();
    std::atomic<bool> acquired(false);
    std::thread other([&] {
        mutex.get();
        acquired = true;
        mutex.release();
    });
    // Still held once: the other thread cannot have it.
    ZEVEvent never;
    never.waitWithMillisecondTimeout(50);
    EXPECT_FALSE(acquired.load());
    mutex.release();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(ZEVEventTest, PostsAreRememberedOnceAndConsumedByOneWaiter) {
    ZEVEvent event;
    ASSERT_EQ(1, event.OK());
    EXPECT_EQ(32766, event.isA());
    event.post();
    event.wait();  // returns at once
    event.post();
    event.post();
    EXPECT_EQ(1, event.waitWithTimeout(0));
    EXPECT_EQ(0, event.waitWithTimeout(0));
    EXPECT_EQ(0, event.waitWithMillisecondTimeout(-5));
    event.post();
    event.reset();
    EXPECT_EQ(0, event.waitWithMillisecondTimeout(1));

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(0, event.waitWithMillisecondTimeout(250));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));

    // Two waiters, one post: exactly one wakes; the second post wakes the other.
    std::atomic<int> woke(0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++woke;
        });
    event.post();
    ASSERT_TRUE(eventually([&] { return woke.load() >= 1; }));
    ZEVEvent pause;
    pause.waitWithMillisecondTimeout(50);
    EXPECT_EQ(1, woke.load());
    event.post();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(2, woke.load());
}

TEST(ZEVEventTest, TimedWaitTakesAPostMadeWhileWaiting) {
    ZEVEvent event;
    std::thread poster([&] { event.post(); });
    EXPECT_EQ(1, event.waitWithTimeout(60));
    poster.join();
}

namespace {
struct EntryRecord {
    ZEVEvent* gate = nullptr;
    std::atomic<int> calls{0};
    std::atomic<int> tableCount{-1};
    std::atomic<bool> sawSelf{false};
    const void* argumentSeen = nullptr;
    char bytes[8] = {};
};

int recordingEntry(void* argument, ZEVThread* thread) {
    EntryRecord* record = *static_cast<EntryRecord**>(argument);
    record->argumentSeen = argument;
    std::memcpy(record->bytes, argument, sizeof record->bytes);
    if (record->gate)
        record->gate->wait();
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment) {
        record->tableCount = environment->getThreadTable().numThreads();
        record->sawSelf = ZEVAgentEnvironment::getActiveThread() == thread;
    }
    ++record->calls;
    return 17;
}

int raisingEntry(void* argument, ZEVThread*) {
    int recoverable = *static_cast<int*>(argument);
    ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode::ExceptionCaught, recoverable, 0,
                                                     ZEVException::MessageOnly, ZEVException::Error,
                                                     ZEVException::Display));
    return 1;
}
}  // namespace

TEST(ZEVRecoverableThreadTest, StartRunsRegistersAndFinishes) {
    ZEVAgent agent;
    EntryRecord record;
    EntryRecord* pointer = &record;
    // The entry looks at the table only once start is over: start itself runs protected
    // and so gives the starting thread an object for its length.
    ZEVEvent started;
    record.gate = &started;
    // Length 8: the entry gets a private copy of the block.
    ZEVRecoverableThread thread(&recordingEntry, &pointer, sizeof pointer, 0);
    EXPECT_NE(static_cast<const void*>(&pointer), thread.getArgument());
    EXPECT_EQ(ZEVThread::WaitingToRun, thread.getState());
    ASSERT_EQ(1, thread.start(nullptr));
    started.post();
    thread.waitForThreadToFinish();
    EXPECT_EQ(0, thread.isRunning());
    EXPECT_EQ(ZEVThread::Completed, thread.getState());
    EXPECT_EQ(17, thread.getExitCode());
    EXPECT_EQ(1, record.calls.load());
    EXPECT_EQ(1, record.tableCount.load());
    EXPECT_TRUE(record.sawSelf.load());
    EXPECT_EQ(0, std::memcmp(record.bytes, &pointer, sizeof pointer));
    EXPECT_EQ(0, thread.threadFailed());
    EXPECT_EQ(0, thread.isRegistered());
    EXPECT_EQ(0, agent.getThreadTable().numThreads());

    // Length 0: the caller's pointer itself.
    record.gate = nullptr;
    ZEVRecoverableThread shared(&recordingEntry, &pointer, 0, 0);
    EXPECT_EQ(static_cast<const void*>(&pointer), shared.getArgument());
    ASSERT_EQ(1, shared.start(nullptr));
    shared.waitForThreadToFinish();
    EXPECT_EQ(static_cast<const void*>(&pointer), record.argumentSeen);
}

TEST(ZEVRecoverableThreadTest, EveryWaiterOfTheEndWakes) {
    ZEVAgent agent;
    ZEVEvent gate;
    EntryRecord record;
    record.gate = &gate;
    EntryRecord* pointer = &record;
    ZEVRecoverableThread thread(&recordingEntry, &pointer, 0, 0);
    ASSERT_EQ(1, thread.start(nullptr));
    std::atomic<int> returned(0);
    std::thread first([&] {
        thread.waitForThreadToFinish();
        ++returned;
    });
    std::thread second([&] {
        thread.waitForThreadToFinish();
        ++returned;
    });
    gate.post();
    first.join();
    second.join();
    EXPECT_EQ(2, returned.load());
    EXPECT_EQ(ZEVThread::Completed, thread.getState());
}

TEST(ZEVRecoverableThreadTest, CreationFailureReturnsAtOnce) {
    ZEVAgent agent;
    EntryRecord record;
    EntryRecord* pointer = &record;
    // A stack no machine can give makes thread creation fail.
    ZEVRecoverableThread thread(&recordingEntry, &pointer, 0, std::size_t(1) << 46);
    EXPECT_EQ(0, thread.start(nullptr));
    EXPECT_EQ(0, thread.isRunning());
    thread.waitForThreadToFinish();  // returns at once
    EXPECT_EQ(0, record.calls.load());

    ZEVRecoverableThread never(&recordingEntry, &pointer, 0, 0);
    never.waitForThreadToFinish();  // never started: returns at once
    EXPECT_EQ(0, never.kill());
}

TEST(ZEVRecoverableThreadTest, RaisingEntryMarksTheThreadFailed) {
    struct Case {
        int recoverable;
        std::size_t quiesces;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        QuiesceCountingAgent agent;
        MessageRecorder messages;
        int recoverable = c.recoverable;
        ZEVRecoverableThread thread(&raisingEntry, &recoverable, sizeof recoverable, 0);
        ASSERT_EQ(1, thread.start(nullptr));
        thread.waitForThreadToFinish();
        EXPECT_EQ(1, thread.threadFailed());
        EXPECT_EQ(c.quiesces, agent.codes().size());
        ASSERT_EQ(1u, messages.taken().size());
        EXPECT_EQ("ZEVRecoverableThread::callThreadEP", messages.taken()[0].p3);
        EXPECT_EQ(0, agent.getThreadTable().numThreads());
    }
}

TEST(ZEVRecoverableThreadTest, RunsWithoutAnEnvironment) {
    EntryRecord record;
    EntryRecord* pointer = &record;
    ZEVRecoverableThread thread(&recordingEntry, &pointer, 0, 0);
    ASSERT_EQ(1, thread.start(nullptr));
    thread.waitForThreadToFinish();
    EXPECT_EQ(1, record.calls.load());
    EXPECT_EQ(0, thread.isRegistered());
}

// Any number may come in as a state (a dump reads what another thread stored); one beyond the
// named states is shown as "Unknown".
TEST(ZEVRecoverableThreadTest, AStateBeyondTheTableDumpsAsUnknown) {
    ZEVRecoverableThread thread;
    for (int value : {9, 255, -1}) {
        thread.setState(static_cast<ZEVThread::_ThreadState>(value));
        TAV6_Capture capture;
        thread.ZEVThread::diagDump();
        EXPECT_EQ(1u, capture.count("Current State Unknown")) << value;
        EXPECT_EQ(value, static_cast<int>(thread.getState()));
    }
}

namespace {
// A thread object standing for a thread with a made-up id, for filling the table.
class FakeThread : public ZEVRecoverableThread {
public:
    explicit FakeThread(unsigned long id) { threadId = static_cast<pthread_t>(id); }
};
}  // namespace

TEST(ZEVThreadTableTest, SlotsAreReusedAndCountsReturned) {
    ZEVThreadTable table(512);
    FakeThread a(1), b(2), c(3), d(4);
    table.insert(&a);
    table.insert(&b);
    table.insert(&c);
    int bSlot = table.find(b.getThreadId());
    EXPECT_EQ(2, table.remove(&b));
    table.insert(&d);
    EXPECT_EQ(bSlot, table.find(d.getThreadId()));
    EXPECT_EQ(-1, table.find(b.getThreadId()));
    EXPECT_EQ(nullptr, table.findThread(b.getThreadId()));
    EXPECT_EQ(&c, table.findThread(c.getThreadId()));
    EXPECT_EQ(nullptr, table.findCurrentThread());
    EXPECT_EQ(0, table.remove(&b));
    EXPECT_EQ(2, table.remove(&a));
    EXPECT_EQ(1, table.remove(&c));
    EXPECT_EQ(0, table.remove(&d));
}

TEST(ZEVThreadTableTest, FullTableBlocksInsertsUntilRemovesInArrivalOrder) {
    ZEVThreadTable table(512);
    std::vector<FakeThread*> threads;
    for (unsigned long id = 1; id <= 512; ++id) {
        threads.push_back(new FakeThread(id));
        table.insert(threads.back());
    }
    EXPECT_EQ(512, table.numThreads());
    FakeThread late1(1001), late2(1002);
    std::atomic<bool> done1(false), done2(false);
    std::thread first([&] {
        table.insert(&late1);
        done1 = true;
    });
    ASSERT_TRUE(eventually([&] { return table.numWaiters() == 1; }));
    std::thread second([&] {
        table.insert(&late2);
        done2 = true;
    });
    ASSERT_TRUE(eventually([&] { return table.numWaiters() == 2; }));
    EXPECT_FALSE(done1.load());
    EXPECT_FALSE(done2.load());

    int freed = table.find(threads[9]->getThreadId());
    table.remove(threads[9]);
    first.join();
    EXPECT_TRUE(done1.load());
    EXPECT_EQ(freed, table.find(late1.getThreadId()));
    EXPECT_EQ(1, table.numWaiters());
    EXPECT_FALSE(done2.load());

    table.remove(threads[20]);
    second.join();
    EXPECT_TRUE(done2.load());
    EXPECT_EQ(512, table.numThreads());

    for (FakeThread* t : threads) {
        table.remove(t);
        delete t;
    }
    table.remove(&late1);
    table.remove(&late2);
    EXPECT_EQ(0, table.numThreads());
}

// A framework thread's object is deleted as soon as the thread leaves its outermost recovery
// environment. A thread that leaves while the dump of all threads reads its object waits
// until the dump is done (under ThreadSanitizer a dump that does not hold the table races
// with that delete, whatever the order the two threads run in).
TEST(ZEVThreadTableTest, AThreadLeavingDuringTheDumpWaitsForIt) {
    ZEVAgent agent;
    std::promise<const ZEVRecoverableThread*> entered;
    std::promise<void> leave;
    std::shared_future<void> leaving = leave.get_future().share();
    std::thread framework([&] {
        ZEVProtect("ZEVTTHTB", "AThreadLeavingDuringTheDumpWaitsForIt", [&] {
            entered.set_value(ZEVAgentEnvironment::getActiveThread());
            leaving.wait();
        });
    });
    const ZEVRecoverableThread* object = entered.get_future().get();
    ASSERT_NE(nullptr, object);
    char header[64];
    std::snprintf(header, sizeof header, "   ZEVThread at %p ", static_cast<const void*>(object));
    std::vector<std::string> dumped;
    {
        TAV6_Capture capture;
        bool asked = false;
        // The dump has the object in hand: the thread leaves now, and is not waited for.
        capture.watch(header, [&](const TAV6_CapturedLine&) {
            if (!asked) leave.set_value();
            asked = true;
        });
        agent.diagDump();
        for (const TAV6_CapturedLine& line : capture.lines()) dumped.push_back(line.text);
    }
    framework.join();
    EXPECT_EQ(0, agent.getThreadTable().numThreads());
    // The leaving thread's part is whole: its header, then its recovery stack.
    std::size_t at = 0;
    while (at < dumped.size() && dumped[at].find(header) != 0) ++at;
    ASSERT_LT(at, dumped.size());
    ASSERT_LT(at + 1, dumped.size());
    EXPECT_EQ("   Recovery stack follows", dumped[at + 1]);
}

TEST(ZEVThreadTableTest, DestructorWaitsItsGraceOnce) {
    FakeThread a(11), b(12), c(13);
    {
        // Two threads stay: one wait of 3 seconds, then the slots are kept.
        TAV6_Capture capture;
        {
            ZEVThreadTable table(512);
            table.insert(&a);
            table.insert(&b);
        }
        EXPECT_EQ(1u, capture.count("numThreads=2,  waiting for 3 seconds."));
        EXPECT_EQ(1u, capture.count("numThreads=2,  cannot delete pTable."));
        // Both threads dumped before and after the wait.
        EXPECT_EQ(4u, capture.count("Recovery stack follows"));
    }
    {
        // One leaves during the grace: the table frees its slots.
        TAV6_Capture capture;
        ZEVThreadTable* table = new ZEVThreadTable(512);
        table->insert(&a);
        table->insert(&c);
        std::thread closer([&] { delete table; });
        ASSERT_TRUE(eventually([&] { return capture.count("waiting for 3 seconds.") == 1; }));
        table->remove(&c);
        closer.join();
        EXPECT_EQ(1u, capture.count("waiting for 3 seconds."));
        EXPECT_EQ(0u, capture.count("cannot delete pTable."));
    }
}
