// The thread manager with real threads: limits, arrival order, start failures and kills.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVThreadManager.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <vector>

namespace {

// What the test threads share: the order in which they started, and a gate per thread.
struct Board {
    std::mutex m;
    std::condition_variable changed;
    std::vector<int> started;
    std::vector<bool> open;
    int finished = 0;

    explicit Board(int threads) : open(static_cast<std::size_t>(threads) + 1, false) {}

    void waitForStarted(std::size_t count) {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return started.size() >= count; });
    }
    void release(int id) {
        std::lock_guard<std::mutex> lock(m);
        open[static_cast<std::size_t>(id)] = true;
        changed.notify_all();
    }
    std::vector<int> startOrder() {
        std::lock_guard<std::mutex> lock(m);
        return started;
    }
};

struct Ticket {
    Board* board;
    int id;
};

// Records its start, then waits for its gate.
int gatedEntry(void* argument, ZEVThread*) {
    Ticket* ticket = static_cast<Ticket*>(argument);
    Board& board = *ticket->board;
    std::unique_lock<std::mutex> lock(board.m);
    board.started.push_back(ticket->id);
    board.changed.notify_all();
    while (!board.open[static_cast<std::size_t>(ticket->id)])
        board.changed.wait(lock);
    ++board.finished;
    return 0;
}

__attribute__((noinline)) void recordStart(Ticket* ticket) {
    std::lock_guard<std::mutex> lock(ticket->board->m);
    ticket->board->started.push_back(ticket->id);
    ticket->board->changed.notify_all();
}

// Records its start, then blocks in a plain cancellation point until it is killed. The
// frame keeps no locals of its own: the sanitizer runtime trips over stack it still counts
// as out of scope when a cancellation unwinds through such a frame.
int blockingEntry(void* argument, ZEVThread*) {
    recordStart(static_cast<Ticket*>(argument));
    for (;;)
        poll(nullptr, 0, -1);
    return 0;
}

// The manager's threads by state: executing, waiting, finished.
using Counts = std::array<std::size_t, 3>;
Counts threadCounts(const ZEVThreadManager& manager) {
    return {manager.executingThreads(), manager.waitingThreads(), manager.finishedThreads()};
}

ZEVThread* gated(Board& board, int id) {
    Ticket ticket{&board, id};
    return new ZEVThread(&gatedEntry, &ticket, sizeof ticket, 0);
}

// ThreadSanitizer does not follow the unwinding of a cancelled thread: what the cancelled
// thread does on its way out looks unsynchronised to it. Those cases run in the other builds.
#if defined(__SANITIZE_THREAD__)
#define ZEV_SKIP_UNDER_TSAN() GTEST_SKIP() << "thread cancellation is not modelled by ThreadSanitizer"
#else
#define ZEV_SKIP_UNDER_TSAN() (void)0
#endif

TEST(ZEVThreadManager, LimitAndArrivalOrder) {
    Board board(4);
    ZEVThreadManager manager(nullptr, 2);
    ASSERT_EQ(manager.OK(), 1);
    EXPECT_EQ(manager.getMaxExecutingThreads(), 2);
    for (int id = 1; id <= 4; ++id)
        manager.executeNewThread(*gated(board, id));
    board.waitForStarted(2);
    EXPECT_EQ(manager.executingThreads(), 2u);
    EXPECT_EQ(manager.waitingThreads(), 2u);

    board.release(2);
    board.waitForStarted(3);
    EXPECT_EQ(board.startOrder()[2], 3);  // the oldest waiting thread goes first
    board.release(1);
    board.waitForStarted(4);
    EXPECT_EQ(board.startOrder()[3], 4);
    board.release(3);
    board.release(4);
    manager.waitForAllThreads();
    EXPECT_EQ(threadCounts(manager), (Counts{0, 0, 4}));
    EXPECT_EQ(board.finished, 4);
    manager.waitForAllThreads();  // nothing left: returns at once
}

TEST(ZEVThreadManager, NegativeMaximumNeverQueues) {
    Board board(5);
    ZEVThreadManager manager(nullptr, -1);
    for (int id = 1; id <= 5; ++id)
        manager.executeNewThread(*gated(board, id));
    board.waitForStarted(5);
    EXPECT_EQ(manager.waitingThreads(), 0u);
    for (int id = 1; id <= 5; ++id)
        board.release(id);
    manager.waitForAllThreads();
    EXPECT_EQ(manager.finishedThreads(), 5u);
}

TEST(ZEVThreadManager, KillAllWithNothingExecutingClosesTheManager) {
    ZEVThreadManager manager(nullptr, 3);
    manager.waitForAllThreads();
    manager.killAllThreads();
    EXPECT_EQ(manager.OK(), 0);
    EXPECT_EQ(manager.getMaxExecutingThreads(), 0);
    Board board(1);
    ZEVThread* refused = gated(board, 1);
    manager.executeNewThread(*refused);  // not taken: still ours
    EXPECT_EQ(manager.executingThreads() + manager.waitingThreads() + manager.finishedThreads(), 0u);
    delete refused;
}

TEST(ZEVThreadManager, KillAllCancelsExecutingAndDropsWaiting) {
    ZEV_SKIP_UNDER_TSAN();
    Board board(3);
    {
        ZEVThreadManager manager(nullptr, 2);
        for (int id = 1; id <= 3; ++id) {
            Ticket ticket{&board, id};
            manager.executeNewThread(*new ZEVThread(&blockingEntry, &ticket, sizeof ticket, 0));
        }
        board.waitForStarted(2);
        EXPECT_EQ(manager.waitingThreads(), 1u);
        manager.killAllThreads();
        EXPECT_EQ(manager.OK(), 0);
        EXPECT_EQ(threadCounts(manager), (Counts{0, 0, 3}));
    }  // the destructor deletes the three threads: the killed ones have really ended
    EXPECT_EQ(board.startOrder().size(), 2u);
}

// Blocks as blockingEntry does, inside a protected block of the recovery convention.
int blockingProtectedEntry(void* argument, ZEVThread*) {
    recordStart(static_cast<Ticket*>(argument));
    ZEVProtect("ZEVTTMGR", "blockingProtectedEntry", [] {
        for (;;)
            poll(nullptr, 0, -1);
    });
    return 0;
}

// The agent's own threads are recoverable threads: their entry runs inside the outermost
// protection, and a kill must unwind through it (and through any protected block inside the
// entry) to the end of the thread instead of being taken for a program fault.
TEST(ZEVThreadManager, KillingRecoverableThreadsEndsThemAndTheProcessGoesOn) {
    ZEV_SKIP_UNDER_TSAN();
    ZEVLock::init();
    ZEVAgentEnvironment environment;
    const ZEVThread::EntryPoint entries[] = {&blockingEntry, &blockingProtectedEntry};
    Board board(2);
    std::vector<ZEVRecoverableThread*> threads;
    {
        ZEVThreadManager manager(nullptr, 2);
        for (int id = 1; id <= 2; ++id) {
            Ticket ticket{&board, id};
            threads.push_back(new ZEVRecoverableThread(entries[id - 1], &ticket, sizeof ticket, 0));
            manager.executeNewThread(*threads.back());
        }
        board.waitForStarted(2);
        manager.killAllThreads();
        EXPECT_EQ(threadCounts(manager), (Counts{0, 0, 2}));
        for (ZEVRecoverableThread* thread : threads) {
            EXPECT_EQ(thread->isRunning(), 0);
            EXPECT_EQ(thread->getState(), ZEVThread::Completed);
            EXPECT_EQ(thread->isRegistered(), 0);
            EXPECT_EQ(thread->threadFailed(), 0);
        }
    }
}

// A thread that notes, when it is deleted, whether it had ended by then.
class NotedThread : public ZEVThread {
public:
    NotedThread(Ticket ticket, std::vector<int>* notes)
        : ZEVThread(&blockingEntry, &ticket, sizeof ticket, 0), endedAtDelete(notes) {}
    ~NotedThread() override {
        endedAtDelete->push_back(!isRunning() && getState() == Completed ? 1 : 0);
    }

private:
    std::vector<int>* endedAtDelete;
};

TEST(ZEVThreadManager, DestructorKillsWhatStillRuns) {
    ZEV_SKIP_UNDER_TSAN();
    Board board(2);
    std::vector<int> endedAtDelete;
    ZEVThreadManager* manager = new ZEVThreadManager(nullptr, 2);
    for (int id = 1; id <= 2; ++id)
        manager->executeNewThread(*new NotedThread(Ticket{&board, id}, &endedAtDelete));
    board.waitForStarted(2);
    delete manager;
    // Both threads were blocked for ever: they ended because they were killed, and were
    // deleted only after that.
    EXPECT_EQ(endedAtDelete, (std::vector<int>{1, 1}));
}

TEST(ZEVThreadManager, StartFailureLowersTheMaximum) {
    // A stack no machine can give makes thread creation fail.
    const std::size_t impossibleStack = static_cast<std::size_t>(1) << 46;
    {
        ZEVThread probe(&gatedEntry, nullptr, 0, impossibleStack);
        if (probe.start(nullptr))
            GTEST_SKIP() << "this system created a thread with a 64 TiB stack";
    }
    Board board(3);
    ZEVThreadManager manager(nullptr, 5);
    manager.executeNewThread(*gated(board, 1));
    manager.executeNewThread(*gated(board, 2));
    board.waitForStarted(2);
    Ticket ticket{&board, 3};
    manager.executeNewThread(*new ZEVThread(&gatedEntry, &ticket, sizeof ticket, impossibleStack));
    EXPECT_EQ(manager.getMaxExecutingThreads(), 2);
    EXPECT_EQ(manager.executingThreads(), 2u);
    EXPECT_EQ(manager.waitingThreads(), 1u);

    // Each end retries the failed thread; when nothing executes any more the manager closes.
    board.release(1);
    board.release(2);
    manager.waitForAllThreads();
    EXPECT_EQ(threadCounts(manager), (Counts{0, 0, 3}));
    EXPECT_EQ(manager.OK(), 0);
}

}  // namespace
