// Background tasks: the start-up handshake, stopping a loop that waits long, a loop that
// ends by a raise, and a thread that cannot be created.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVLock.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

enum class Behaviour { Serve, FailStartup, RaiseWhileServing, RaiseBeforeStartup };

class TestTask : public ZEVAsynchronousTask {
public:
    explicit TestTask(Behaviour b) : behaviour(b) {}
    // The loop belongs to this class: stop it before this part of the object goes.
    ~TestTask() override { shutdown(); }

    void backgroundProcessing() override {
        rounds.store(0);
        if (behaviour == Behaviour::RaiseBeforeStartup) raise();
        if (behaviour == Behaviour::FailStartup) {
            startupCompleted(0);
            return;
        }
        startupCompleted(1);
        // The task lock is the starter's until the start-up report; now the loop may take it.
        lock(ZEVExclusive, ZEVWait);
        release(ZEVExclusive);
        while (!shutdownFlag.load()) {
            if (behaviour == Behaviour::RaiseWhileServing && raiseNow.load()) {
                raised.store(1);
                raise();
            }
            wakeupEvent.waitWithTimeout(900);
            rounds.fetch_add(1);
        }
    }

    void poke() { wakeupEvent.post(); }
    int running() {
        lock(ZEVExclusive, ZEVWait);
        int result = thread != nullptr;
        release(ZEVExclusive);
        return result;
    }
    int shutdownRequested() const { return shutdownFlag.load(); }
    // Waits for the loop's end without asking it to stop.
    void awaitLoopEnd() { threadEndedEvent.wait(); }
    void setStackSize(std::size_t size) { taskStackSize = size; }

    std::atomic<int> raiseNow{0};
    std::atomic<int> raised{0};
    std::atomic<int> rounds{0};

private:
    static void raise() {
        ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode::ExceptionCaught, 1, 0,
                                                         ZEVException::MessageOnly,
                                                         ZEVException::Error,
                                                         ZEVException::DoNotDisplay));
    }
    Behaviour behaviour;
};

class ZEVAsynchronousTaskTest : public ::testing::Test {
protected:
    void SetUp() override { ZEVLock::init(); }
    ZEVAgentEnvironment environment;
};

TEST_F(ZEVAsynchronousTaskTest, StartReportsTheLoopsStartup) {
    struct Case {
        Behaviour behaviour;
        int started;
    } cases[] = {{Behaviour::Serve, 1}, {Behaviour::FailStartup, 0}, {Behaviour::RaiseBeforeStartup, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        TestTask task(c.behaviour);
        EXPECT_EQ(c.started, task.startBackgroundThread());
        task.shutdown();
        EXPECT_EQ(0, task.running());
    }
}

TEST_F(ZEVAsynchronousTaskTest, ShutdownOfANeverStartedTaskReturnsAndLeavesTheFlag) {
    TestTask task(Behaviour::Serve);
    task.shutdown();
    EXPECT_EQ(0, task.running());
    EXPECT_EQ(0, task.shutdownRequested());
}

// The loop waits up to 900 seconds between rounds; shutdown wakes it, so the test ends at
// once or hits the test's own time limit.
TEST_F(ZEVAsynchronousTaskTest, ShutdownDuringALongWaitReturnsAtOnce) {
    TestTask task(Behaviour::Serve);
    ASSERT_EQ(1, task.startBackgroundThread());
    auto before = std::chrono::steady_clock::now();
    task.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(120));
    EXPECT_EQ(0, task.running());
}

TEST_F(ZEVAsynchronousTaskTest, ShutdownAfterTheLoopEndedByARaiseReturns) {
    TestTask task(Behaviour::RaiseWhileServing);
    ASSERT_EQ(1, task.startBackgroundThread());
    task.raiseNow.store(1);
    task.poke();
    // The loop raises and ends on its own before anyone asks it to stop.
    task.awaitLoopEnd();
    EXPECT_EQ(1, task.raised.load());
    EXPECT_EQ(0, task.running());
    EXPECT_EQ(0, task.shutdownRequested());
    task.shutdown();
    EXPECT_EQ(0, task.running());
}

TEST_F(ZEVAsynchronousTaskTest, AThreadThatCannotBeCreatedReturns0AtOnce) {
    TestTask task(Behaviour::Serve);
    // A stack no machine can give makes thread creation fail.
    task.setStackSize(std::size_t(1) << 46);
    EXPECT_EQ(0, task.startBackgroundThread());
    EXPECT_EQ(0, task.running());
    task.shutdown();
}

TEST_F(ZEVAsynchronousTaskTest, DestroyingARunningTaskStopsItAndItCanBeStartedAgain) {
    auto* task = new TestTask(Behaviour::Serve);
    ASSERT_EQ(1, task->startBackgroundThread());
    task->shutdown();
    // Started again, the loop finds the flag still set and ends at once.
    EXPECT_EQ(1, task->startBackgroundThread());
    delete task;

    auto* running = new TestTask(Behaviour::Serve);
    ASSERT_EQ(1, running->startBackgroundThread());
    delete running;
}

}  // namespace

namespace {

// A service with state of its own that its loop works on every round, stopping its loop in
// its own destructor as every subclass must.
class CountingTask : public ZEVAsynchronousTask {
public:
    ~CountingTask() override { shutdown(); }
    void backgroundProcessing() override {
        startupCompleted(1);
        while (!shutdownFlag.load()) {
            seen.push_back(static_cast<int>(seen.size()));
            wakeupEvent.waitWithMillisecondTimeout(1);
        }
        seen.clear();
    }

private:
    std::vector<int> seen;
};

// A service that leaves stopping its loop to the base (its loop touches nothing of its own).
class CarelessTask : public ZEVAsynchronousTask {
public:
    void backgroundProcessing() override {
        startupCompleted(1);
        while (!shutdownFlag.load()) wakeupEvent.waitWithTimeout(900);
    }
};

TEST_F(ZEVAsynchronousTaskTest, DeletingARunningTaskStopsTheLoopBeforeItsStateGoes) {
    for (int round = 0; round < 20; ++round) {
        auto* task = new CountingTask;
        ASSERT_EQ(1, task->startBackgroundThread());
        delete task;
    }
}

TEST_F(ZEVAsynchronousTaskTest, ABaseLeftToStopTheLoopTracesAnErrorAndStopsIt) {
    auto* task = new CarelessTask;
    ASSERT_EQ(1, task->startBackgroundThread());
    TAV6_Capture capture;
    delete task;
    EXPECT_EQ(1u, capture.count("destroyed while its loop still runs"));
}

}  // namespace
