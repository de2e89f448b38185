// Named locks: grants, nesting, conversion, no-wait requests and wake-ups as a table of
// scripted cases; the deadlock test across two threads; the held-lock limits; freeing the
// holds of a thread that ends.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVThread.h"
#include "platform/services/TAV6.h"
#include "tests/agent/runtime/locks/LockActor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const _LockRequestType S = ZEVShared;
const _LockRequestType X = ZEVExclusive;
const _LockRequestType All = ZEVAllHolds;
const _WaitRequestType W = ZEVWait;
const _WaitRequestType NW = ZEVNoWait;

enum Op {
    Get,      // the actor asks and gets the expected result at once
    Start,    // the actor asks and is seen queued, waiting
    Await,    // the actor's waiting request ends with the expected result
    Waiting,  // the actor's waiting request has not ended
    Release,  // the actor releases
    Probe     // a fresh thread asks without waiting; expected 0 (then releases) or 4
};

struct Step {
    int actor;
    Op op;
    _LockRequestType type;
    _WaitRequestType wait;
    int expect;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

Step get(int a, _LockRequestType t, int expect = 0, _WaitRequestType w = W) {
    return {a, Get, t, w, expect};
}
Step start(int a, _LockRequestType t) { return {a, Start, t, W, 0}; }
Step await(int a, int expect = 0) { return {a, Await, S, W, expect}; }
Step waiting(int a) { return {a, Waiting, S, W, 0}; }
Step release(int a, _LockRequestType t) { return {a, Release, t, W, 0}; }
Step probe(_LockRequestType t, int expect) { return {-1, Probe, t, NW, expect}; }

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"exclusive holds nest and count down",
         {get(0, X), get(0, X), get(0, X), release(0, X), release(0, X), probe(X, 4), probe(S, 4),
          release(0, X), probe(X, 0)}},
        {"the exclusive owner asking shared gets a nested exclusive hold",
         {get(0, X), get(0, S), release(0, S), probe(S, 4), release(0, X), probe(X, 0)}},
        {"shared holds nest and count down",
         {get(0, S), get(0, S), release(0, S), probe(X, 4), probe(S, 0), release(0, S),
          probe(X, 0)}},
        {"release all by the exclusive owner frees at once and wakes every waiter",
         {get(0, X), get(0, X), get(0, X), start(1, S), start(2, S), release(0, All), await(1),
          await(2), release(1, S), release(2, S), probe(X, 0)}},
        {"release all by a shared holder removes its hold at once",
         {get(0, S), get(0, S), get(0, S), release(0, All), probe(X, 0)}},
        {"the only shared holder converts at once and keeps its shared hold",
         {get(0, S), get(0, X), probe(S, 4), release(0, X), probe(X, 4), probe(S, 0),
          release(0, S), probe(X, 0)}},
        {"a holder that waited to convert keeps its nested shared holds",
         {get(0, S), get(0, S), get(1, S), start(0, X), release(1, S), await(0), release(0, X),
          probe(X, 4), probe(S, 0), release(0, S), probe(X, 4), release(0, S), probe(X, 0)}},
        {"release all by a nested shared holder wakes the waiter",
         {get(0, S), get(0, S), get(0, S), start(1, X), release(0, All), await(1), release(1, X),
          probe(X, 0)}},
        {"a waiting conversion is served before an ordinary waiter",
         {get(0, S), get(1, S), start(2, X), start(0, X), release(1, S), await(0), waiting(2),
          release(0, X), waiting(2), release(0, S), await(2), release(2, X), probe(X, 0)}},
        {"no-wait requests that would wait answer 4 and change nothing",
         {get(0, X), get(1, S, 4, NW), get(1, X, 4, NW), release(0, X), get(0, S), get(1, S),
          get(0, X, 4, NW), release(1, S), probe(X, 4), release(0, S), probe(X, 0)}},
        {"a shared request overtakes a waiting exclusive request",
         {get(0, S), start(1, X), get(2, S), release(2, S), waiting(1), release(0, S), await(1),
          release(1, X), probe(X, 0)}},
        {"a release by a thread that holds nothing changes nothing",
         {get(0, X), release(1, X), release(1, S), release(1, All), probe(S, 4), release(0, X),
          probe(X, 0), get(0, S), start(1, X), release(2, X), waiting(1), release(0, S), await(1),
          release(1, X), probe(X, 0)}},
    };
    return table;
}

class ZEVLockTest : public ::testing::Test {
protected:
    void SetUp() override { ZEVLock::init(); }
    ZEVAgentEnvironment environment;
};

TEST_F(ZEVLockTest, ScriptedCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ZEVLock lock("Scripted");
        LockActor actors[3];
        LockActor::ReleaseAtExit released[] = {{actors[0], lock}, {actors[1], lock}, {actors[2], lock}};
        std::map<int, std::future<int>> pending;
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            ZEVLock* l = &lock;
            _LockRequestType type = step.type;
            _WaitRequestType wait = step.wait;
            switch (step.op) {
            case Get:
                EXPECT_EQ(step.expect, actors[step.actor].call([=] { return l->get(type, wait); }));
                break;
            case Start: {
                // A request is marked waiting a moment before it is queued, and a release in
                // that moment would grant it without a wait. The lock's trace says when it is
                // queued; only this request runs while it is on, and a request that waits
                // takes the same road traced or not.
                TAV6_SetFlags("ZEVCLOCK", TAV6_DETAIL);
                TAV6_Capture capture;
                pending[step.actor] = actors[step.actor].post([=] { return l->get(type, W); });
                EXPECT_TRUE(actors[step.actor].waitUntilWaitingForLock());
                auto queued = [&] {
                    return capture.count("waiting for lock") + capture.count("must wait to convert");
                };
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (queued() == 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                TAV6_Configure(nullptr);
                EXPECT_EQ(1u, queued());
                break;
            }
            case Await:
                ASSERT_TRUE(pending.count(step.actor));
                EXPECT_EQ(step.expect, LockActor::await(std::move(pending[step.actor])));
                pending.erase(step.actor);
                break;
            case Waiting:
                ASSERT_TRUE(pending.count(step.actor));
                EXPECT_NE(std::future_status::ready,
                          pending[step.actor].wait_for(std::chrono::milliseconds(20)));
                EXPECT_EQ(ZEVThread::WaitingForLock, actors[step.actor].object()->getState());
                break;
            case Release:
                actors[step.actor].call([=] {
                    l->release(type);
                    return 0;
                });
                break;
            case Probe: {
                LockActor prober;
                EXPECT_EQ(step.expect, prober.call([=] {
                    int rc = l->get(type, NW);
                    if (rc == 0) l->release(type);
                    return rc;
                }));
                break;
            }
            }
            if (HasFatalFailure()) return;
        }
        EXPECT_TRUE(pending.empty());
    }
}

TEST_F(ZEVLockTest, InitKeepsTheOneLockMutex) {
    ZEVMutex* first = ZEVLock::pLockMutex.load();
    ASSERT_NE(nullptr, first);
    ZEVLock::init();
    EXPECT_EQ(first, ZEVLock::pLockMutex.load());
}

TEST_F(ZEVLockTest, UnusableAndUnnamedLocks) {
    ZEVLock unnamed(nullptr);
    EXPECT_STREQ("Unknown", unnamed.getName());
    EXPECT_EQ(1, unnamed.OK());
    EXPECT_TRUE(unnamed.isEqual(&unnamed));
    ZEVLock other("other");
    EXPECT_FALSE(unnamed.isEqual(&other));

    TAV6_Capture capture;
    unnamed.diagDump();
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].text.find("Lock name = Unknown"));
    EXPECT_EQ("      Lock is available", lines[1].text);
}

TEST_F(ZEVLockTest, DiagDumpNamesHoldersAndWaiters) {
    ZEVLock lock("Dumped");
    LockActor holder, waiter;
    LockActor::ReleaseAtExit holderReleases(holder, lock), waiterReleases(waiter, lock);
    ASSERT_EQ(0, holder.call([&] { return lock.get(S, W); }));
    std::future<int> waiting = waiter.post([&] { return lock.get(X, W); });
    ASSERT_TRUE(waiter.waitUntilWaitingForLock());
    unsigned long holderId = holder.object()->printableId();
    {
        // A request is marked waiting a moment before it is queued: the dump is taken again
        // until it shows the queued request.
        std::vector<TAV6_CapturedLine> lines;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            TAV6_Capture capture;
            holder.call([&] {
                lock.diagDump();
                return 0;
            });
            lines = capture.lines();
            if (lines.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (lines.size() < 3 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(3u, lines.size());
        EXPECT_EQ("      Lock is held shared by threadid " + std::to_string(holderId), lines[1].text);
        EXPECT_EQ("      1 threads are waiting for this lock", lines[2].text);
    }
    holder.call([&] {
        lock.release(S);
        return 0;
    });
    EXPECT_EQ(0, LockActor::await(std::move(waiting)));
    waiter.call([&] {
        lock.release(X);
        return 0;
    });
}

// Shared holders are listed in the order they came, threads with and without a thread
// object alike; a holder that let go and came back is listed last.
TEST_F(ZEVLockTest, DiagDumpListsSharedHoldersInTheOrderTheyCame) {
    ZEVLock lock("Ordered");
    LockActor a, b, c;
    LockActor::ReleaseAtExit releases[] = {{a, lock}, {b, lock}, {c, lock}};
    ASSERT_EQ(nullptr, ZEVAgentEnvironment::getActiveThread());  // the test's own thread
    ASSERT_EQ(0, a.call([&] { return lock.get(S, W); }));
    ASSERT_EQ(0, b.call([&] { return lock.get(S, W); }));
    ASSERT_EQ(0, lock.get(S, W));
    ASSERT_EQ(0, c.call([&] { return lock.get(S, W); }));
    a.call([&] {
        lock.release(S);
        return lock.get(S, W);
    });
    std::vector<std::string> shown;
    {
        TAV6_Capture capture;
        lock.diagDump();
        for (const TAV6_CapturedLine& line : capture.lines()) shown.push_back(line.text);
    }
    lock.release(S);
    auto heldBy = [](unsigned long id) { return "      Lock is held shared by threadid " + std::to_string(id); };
    ASSERT_EQ(5u, shown.size());
    EXPECT_EQ(heldBy(b.object()->printableId()), shown[1]);
    EXPECT_EQ(heldBy(ZEVThread::callerPrintableId()), shown[2]);
    EXPECT_EQ(heldBy(c.object()->printableId()), shown[3]);
    EXPECT_EQ(heldBy(a.object()->printableId()), shown[4]);
}

// Thread A holds lock 1 and waits for lock 2; thread B holds locks 2 and 3 and asks for
// lock 1. B is refused with exception 6 and keeps its holds; A goes on once B releases; a
// later request of A for lock 3 then waits instead of being taken for another deadlock.
TEST_F(ZEVLockTest, TwoThreadCycleIsRefusedInTheSecondThread) {
    ZEVLock lock1("L1"), lock2("L2"), lock3("L3");
    LockActor a, b;
    LockActor::ReleaseAtExit releases[] = {{a, lock1}, {a, lock2}, {a, lock3},
                                           {b, lock1}, {b, lock2}, {b, lock3}};
    ASSERT_EQ(0, b.call([&] { return lock2.get(X, W); }));
    ASSERT_EQ(0, b.call([&] { return lock3.get(X, W); }));
    ASSERT_EQ(0, a.call([&] { return lock1.get(X, W); }));
    std::future<int> aWaitsFor2 = a.post([&] { return lock2.get(X, W); });
    ASSERT_TRUE(a.waitUntilWaitingForLock());

    std::vector<TAV6_CapturedLine> lines;
    int refused;
    {
        TAV6_Capture capture;
        refused = b.call([&] { return lock1.get(X, W); });
        lines = capture.lines();
    }
    EXPECT_EQ(LockActor::RaisedBase + 6, refused);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "Deadlock condition detected between thread %lu and thread %lu  Lock 1 = %p  "
                  "Lock 2 = %p",
                  b.object()->printableId(), a.object()->printableId(),
                  static_cast<const void*>(&lock2), static_cast<const void*>(&lock1));
    int reports = 0;
    for (const TAV6_CapturedLine& line : lines)
        if (line.text == expected) ++reports;
    EXPECT_EQ(1, reports) << "expected: " << expected;
    // The refusal left nothing behind: B is running and waits for nothing.
    EXPECT_EQ(ZEVThread::Running, b.object()->getState());
    EXPECT_EQ(nullptr, b.object()->getAwaitedLock());
    // The exception is recoverable.
    EXPECT_EQ(1, b.call([] {
        return ZEVAgentEnvironment::getEnvironment()
            ->getCurrentRecoveryElement()
            ->getCurrentException()
            ->isRecoverable();
    }));

    EXPECT_EQ(std::future_status::timeout, aWaitsFor2.wait_for(std::chrono::milliseconds(20)));
    b.call([&] {
        lock2.release(X);
        return 0;
    });
    EXPECT_EQ(0, LockActor::await(std::move(aWaitsFor2)));

    std::future<int> aWaitsFor3 = a.post([&] { return lock3.get(X, W); });
    ASSERT_TRUE(a.waitUntilWaitingForLock());
    b.call([&] {
        lock3.release(X);
        return 0;
    });
    EXPECT_EQ(0, LockActor::await(std::move(aWaitsFor3)));
    a.call([&] {
        lock3.release(X);
        lock2.release(X);
        lock1.release(X);
        return 0;
    });
}

// A cycle through a conversion: both hold the lock shared, B waits for another lock that A
// holds, A asks to convert.
TEST_F(ZEVLockTest, ConversionThatClosesACycleIsRefusedAndKeepsTheSharedHold) {
    ZEVLock shared("shared"), other("other");
    LockActor a, b;
    LockActor::ReleaseAtExit releases[] = {{a, shared}, {a, other}, {b, shared}, {b, other}};
    ASSERT_EQ(0, a.call([&] { return other.get(X, W); }));
    ASSERT_EQ(0, a.call([&] { return shared.get(S, W); }));
    ASSERT_EQ(0, b.call([&] { return shared.get(S, W); }));
    std::future<int> bWaits = b.post([&] { return other.get(X, W); });
    ASSERT_TRUE(b.waitUntilWaitingForLock());
    EXPECT_EQ(LockActor::RaisedBase + 6, a.call([&] { return shared.get(X, W); }));
    // A still holds the lock shared: a writer is refused, a reader is not.
    LockActor prober;
    EXPECT_EQ(4, prober.call([&] { return shared.get(X, NW); }));
    a.call([&] {
        other.release(X);
        return 0;
    });
    EXPECT_EQ(0, LockActor::await(std::move(bWaits)));
    b.call([&] {
        other.release(X);
        shared.release(S);
        return 0;
    });
    a.call([&] {
        shared.release(S);
        return 0;
    });
    EXPECT_EQ(0, prober.call([&] {
        int rc = shared.get(X, NW);
        if (rc == 0) shared.release(X);
        return rc;
    }));
}

// A holder that had to wait to convert rejoined the holders when it was woken: it is numbered
// as the newest holder, as the deadlock test and the dumps read it from its held-lock table.
TEST_F(ZEVLockTest, AHolderThatWaitedToConvertIsNumberedAsItRejoined) {
    ZEVLock lock("Renumbered");
    LockActor a, b;
    LockActor::ReleaseAtExit releases[] = {{a, lock}, {b, lock}};
    ASSERT_EQ(0, a.call([&] { return lock.get(S, W); }));
    ASSERT_EQ(0, b.call([&] { return lock.get(S, W); }));
    std::uint32_t first = 0, other = 0, rejoined = 0;
    ASSERT_TRUE(a.object()->holdsShared(lock, first));
    ASSERT_TRUE(b.object()->holdsShared(lock, other));
    EXPECT_LT(first, other);
    {
        // A request is marked waiting a moment before it is queued; its trace line tells when
        // it is, and so that it will rejoin.
        TAV6_SetFlags("ZEVCLOCK", TAV6_DETAIL);
        TAV6_Capture capture;
        std::future<int> converts = a.post([&] { return lock.get(X, W); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capture.count("must wait to convert") == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TAV6_Configure(nullptr);
        ASSERT_EQ(1u, capture.count("must wait to convert"));
        b.call([&] {
            lock.release(S);
            return 0;
        });
        EXPECT_EQ(0, LockActor::await(std::move(converts)));
    }
    ASSERT_TRUE(a.object()->holdsShared(lock, rejoined));
    EXPECT_LT(other, rejoined);
    a.call([&] {
        lock.release(X);
        return 0;
    });
    // Still held shared under that number.
    ASSERT_TRUE(a.object()->holdsShared(lock, first));
    EXPECT_EQ(rejoined, first);
    EXPECT_FALSE(b.object()->holdsShared(lock, other));
}

// A grant marks its thread running, whichever state the thread was in and whichever road the
// grant takes (a first hold, or one beside other shared holds).
TEST_F(ZEVLockTest, AGrantMarksTheThreadRunning) {
    struct MarkCase {
        _LockRequestType mode;
        bool othersHoldShared;
    } markCases[] = {{S, false}, {S, true}, {X, false}};
    for (const MarkCase& c : markCases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.othersHoldShared ? " beside others" : ""));
        ZEVLock lock("Marked");
        LockActor actor, other;
        LockActor::ReleaseAtExit releases[] = {{actor, lock}, {other, lock}};
        if (c.othersHoldShared) {
            ASSERT_EQ(0, other.call([&] { return lock.get(S, W); }));
        }
        for (ZEVThread::_ThreadState before : {ZEVThread::Paused, ZEVThread::Suspended, ZEVThread::Running}) {
            EXPECT_EQ(ZEVThread::Running, actor.call([&] {
                ZEVThread* self = ZEVAgentEnvironment::getActiveThread();
                self->setState(before);
                if (lock.get(c.mode, W) != 0) return -1;
                const int after = self->getState();
                lock.release(c.mode);
                return after;
            }));
        }
    }
}

// A lock whose deadlock test always finds a cycle, to reach the path of a thread that has
// no recovery element to raise through.
class AlwaysDeadlockedLock : public ZEVLock {
public:
    int testDeadlockCondition() override { return 1; }
};

TEST_F(ZEVLockTest, DeadlockWithoutARecoveryElementReturns6WithoutWaiting) {
    AlwaysDeadlockedLock lock;
    LockActor holder;
    LockActor::ReleaseAtExit holderReleases(holder, lock);
    ASSERT_EQ(0, holder.call([&] { return lock.get(X, W); }));
    // This test's own thread has no recovery element.
    ASSERT_EQ(nullptr, environment.getCurrentRecoveryElement());
    EXPECT_EQ(6, lock.get(X, W));
    holder.call([&] {
        lock.release(X);
        return 0;
    });
}

class HeldLockLimitTest : public ZEVLockTest, public ::testing::WithParamInterface<_LockRequestType> {};

// 50 different locks per mode are recorded; the 51st raises 4 (not recoverable) and is not
// left held, so every lock stays releasable. Nested holds take no further placeholder.
TEST_P(HeldLockLimitTest, FiftyLocksPerModeAndTheFirstOneOverRaises4) {
    const _LockRequestType mode = GetParam();
    std::vector<std::unique_ptr<ZEVLock>> locks;
    for (int i = 0; i < 51; ++i) locks.push_back(std::make_unique<ZEVLock>("limit"));
    LockActor holder, prober;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(0, holder.call([&, i] { return locks[i]->get(mode, W); }));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(0, holder.call([&] { return locks[7]->get(mode, W); }));
    for (int i = 0; i < 100; ++i)
        holder.call([&] {
            locks[7]->release(mode);
            return 0;
        });

    EXPECT_EQ(LockActor::RaisedBase + 4, holder.call([&] { return locks[50]->get(mode, W); }));
    EXPECT_EQ(0, holder.call([] {
        return ZEVAgentEnvironment::getEnvironment()
            ->getCurrentRecoveryElement()
            ->getCurrentException()
            ->isRecoverable();
    }));
    // The refused lock is free: another thread takes it exclusively.
    EXPECT_EQ(0, prober.call([&] {
        int rc = locks[50]->get(X, NW);
        if (rc == 0) locks[50]->release(X);
        return rc;
    }));
    // The other mode still has all its room.
    const _LockRequestType otherMode = mode == S ? X : S;
    std::vector<std::unique_ptr<ZEVLock>> others;
    for (int i = 0; i < 50; ++i) others.push_back(std::make_unique<ZEVLock>("other"));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(0, holder.call([&, i] { return others[i]->get(otherMode, W); }));

    holder.call([&] {
        for (auto& lock : locks) lock->release(mode);
        for (auto& lock : others) lock->release(otherMode);
        return 0;
    });
    for (auto* list : {&locks, &others})
        for (auto& lock : *list)
            EXPECT_EQ(0, prober.call([&] {
                int rc = lock->get(X, NW);
                if (rc == 0) lock->release(X);
                return rc;
            }));
}

INSTANTIATE_TEST_SUITE_P(BothModes, HeldLockLimitTest, ::testing::Values(ZEVExclusive, ZEVShared),
                         [](const ::testing::TestParamInfo<_LockRequestType>& info) {
                             return std::string(info.param == ZEVShared ? "Shared" : "Exclusive");
                         });

struct NestedHolds {
    ZEVLock* exclusive;
    ZEVLock* shared;
    std::promise<void> taken;
    std::shared_future<void> finish;
};

int takeNestedHoldsAndEnd(void* argument, ZEVThread*) {
    NestedHolds* holds = static_cast<NestedHolds*>(argument);
    for (int i = 0; i < 3; ++i) holds->exclusive->get(X, W);
    for (int i = 0; i < 2; ++i) holds->shared->get(S, W);
    holds->taken.set_value();
    holds->finish.wait();
    return 0;
}

// A thread that ends holding a lock exclusively three times and another shared twice
// leaves both free: its deregistration releases every hold.
TEST_F(ZEVLockTest, DeregistrationFreesNestedHolds) {
    ZEVLock exclusive("nestedX"), shared("nestedS");
    std::promise<void> finish;
    NestedHolds holds{&exclusive, &shared, {}, finish.get_future().share()};
    std::future<void> taken = holds.taken.get_future();
    ZEVRecoverableThread thread(&takeNestedHoldsAndEnd, &holds, 0, 0);
    ASSERT_EQ(1, thread.start(nullptr));
    taken.wait();

    LockActor prober;
    EXPECT_EQ(4, prober.call([&] { return exclusive.get(S, NW); }));
    EXPECT_EQ(4, prober.call([&] { return shared.get(X, NW); }));
    // Each held-lock table shows its hold once, whatever the nesting.
    std::vector<const ZEVLock*> seen;
    thread.callForEachLockHeld(
        [](const ZEVLock* lock, const ZEVThread*, void* user) {
            static_cast<std::vector<const ZEVLock*>*>(user)->push_back(lock);
        },
        &seen);
    EXPECT_EQ((std::vector<const ZEVLock*>{&exclusive, &shared}), seen);

    finish.set_value();
    thread.waitForThreadToFinish();
    for (ZEVLock* lock : {&exclusive, &shared})
        EXPECT_EQ(0, prober.call([&] {
            int rc = lock->get(X, NW);
            if (rc == 0) lock->release(X);
            return rc;
        }));
}

}  // namespace

namespace {

using Table = ZEVThread::HeldLockPlaceholderTable;

// The placeholder table on its own: lowest clear placeholder first, the high index drops by
// one when its placeholder is cleared, and a full table without a recovery element answers
// 0 instead of raising.
TEST(HeldLockPlaceholderTableTest, PlaceholdersAreReusedLowestFirst) {
    std::vector<std::unique_ptr<ZEVLock>> locks;
    for (int i = 0; i < 53; ++i) locks.push_back(std::make_unique<ZEVLock>("placeholder"));
    Table table(Table::Shared);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(1, table.addNewEntry(locks[i].get(), 10 + i));
    // A shared hold's token is its placeholder, which keeps the hold's count and grant number.
    SharedHold* token = table.getTokenFor(locks[1].get());
    ASSERT_NE(nullptr, token);
    EXPECT_EQ(11u, token->getGrantNumber());
    EXPECT_EQ(1, token->getReqCount());
    EXPECT_EQ(2, table.getHighIndex());
    table.removeEntry(locks[2].get());
    EXPECT_EQ(1, table.getHighIndex());
    table.removeEntry(locks[0].get());
    EXPECT_EQ(1, table.getHighIndex());
    EXPECT_EQ(1, table.entries());
    ASSERT_EQ(1, table.addNewEntry(locks[3].get()));
    EXPECT_EQ(locks[3].get(), table.first());  // took placeholder 0 again
    EXPECT_EQ(token, table.getTokenFor(locks[1].get()));
    EXPECT_EQ(11u, token->getGrantNumber());
    EXPECT_EQ(nullptr, table.getTokenFor(locks[2].get()));
    EXPECT_EQ(0, table.isLockOwned(locks[0].get()));
    table.removeEntry(locks[0].get());  // not there: nothing changes
    EXPECT_EQ(2, table.entries());

    for (int i = 4; i < 52 && table.entries() < Table::Size; ++i)
        ASSERT_EQ(1, table.addNewEntry(locks[i].get()));
    EXPECT_EQ(Table::Size, table.entries());
    EXPECT_EQ(0, table.addNewEntry(locks[52].get()));
    EXPECT_EQ(0, table.isLockOwned(locks[52].get()));

    std::vector<const ZEVLock*> listed;
    Table::HeldLockPlaceholderIterator it(table);
    while (const ZEVLock* lock = it.next()) listed.push_back(lock);
    EXPECT_EQ(static_cast<std::size_t>(Table::Size), listed.size());
}

// A grant or release settled at its first look traces its line whether or not function
// entries are recorded (which sends it another way), and as part of get or release; with
// entries recorded, get and release record theirs around it.
TEST_F(ZEVLockTest, GrantsAndReleasesTraceTheirLinesWhicheverRoadTheyTake) {
    struct TraceCase {
        unsigned flags;
        bool entries;
    };
    const TraceCase traceCases[] = {{TAV6_DETAIL, false}, {TAV6_DETAIL | TAV6_ENTRY_EXIT, true}};
    struct Expected {
        const char* function;
        const char* text;
    };
    const Expected expected[] = {{"ZEVLock::get", "acquiring shared lock Traced at "},
                                 {"ZEVLock::release", "releasing shared lock Traced at "},
                                 {"ZEVLock::get", "acquiring exclusive lock Traced at "},
                                 {"ZEVLock::release", "releasing exclusive lock Traced at "}};
    for (const TraceCase& c : traceCases) {
        SCOPED_TRACE(c.flags);
        ZEVLock lock("Traced");
        LockActor actor;
        std::vector<TAV6_CapturedLine> lines;
        TAV6_SetFlags("ZEVCLOCK", c.flags);
        {
            TAV6_Capture capture;
            EXPECT_EQ(0, actor.call([&] {
                int rc = lock.get(S, W);
                lock.release(S);
                rc += lock.get(X, W);
                lock.release(X);
                return rc;
            }));
            lines = capture.lines();
        }
        TAV6_Configure(nullptr);
        std::vector<TAV6_CapturedLine> details;
        int entries = 0;
        for (const TAV6_CapturedLine& line : lines) {
            if (line.component != "ZEVCLOCK") continue;
            if (line.text == "Entry") {
                ++entries;
                EXPECT_TRUE(line.function == "ZEVLock::get" || line.function == "ZEVLock::release") << line.function;
            } else if (line.text.rfind("Exit", 0) != 0) {
                details.push_back(line);
            }
        }
        EXPECT_EQ(c.entries ? 4 : 0, entries);
        ASSERT_EQ(std::size(expected), details.size());
        for (std::size_t i = 0; i < details.size(); ++i) {
            EXPECT_EQ(expected[i].function, details[i].function);
            EXPECT_NE(std::string::npos, details[i].text.find(expected[i].text)) << details[i].text;
        }
    }
}

TEST_F(ZEVLockTest, ThreadDumpShowsTheAwaitedLockAndTheLocksHeld) {
    ZEVLock held("HeldOne"), wanted("WantedOne");
    LockActor owner, waiter;
    LockActor::ReleaseAtExit releases[] = {{owner, wanted}, {waiter, wanted}, {waiter, held}};
    ASSERT_EQ(0, owner.call([&] { return wanted.get(X, W); }));
    ASSERT_EQ(0, waiter.call([&] { return held.get(S, W); }));
    std::future<int> waits = waiter.post([&] { return wanted.get(X, W); });
    ASSERT_TRUE(waiter.waitUntilWaitingForLock());
    std::vector<std::string> texts;
    {
        TAV6_Capture capture;
        waiter.object()->diagDump();
        for (const TAV6_CapturedLine& line : capture.lines()) texts.push_back(line.text);
    }
    auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_NE(std::string::npos, texts.at(0).find("Current State Waiting for lock"));
    int waitingFor = at("   Dump of lock waiting for follows");
    int heldFollows = at("   Dump of locks held follows");
    ASSERT_GE(waitingFor, 0);
    ASSERT_GT(heldFollows, waitingFor);
    EXPECT_GT(at("Lock name = WantedOne"), waitingFor);
    EXPECT_LT(at("Lock name = WantedOne"), heldFollows);
    EXPECT_EQ(heldFollows + 1, at("   The following lock is held shared"));
    EXPECT_EQ(heldFollows + 2, at("Lock name = HeldOne"));

    owner.call([&] {
        wanted.release(X);
        return 0;
    });
    EXPECT_EQ(0, LockActor::await(std::move(waits)));
    waiter.call([&] {
        wanted.release(X);
        held.release(S);
        return 0;
    });
}

// The dump of all threads (a program fault's, a deadlock's) reads other threads' records
// while those threads go on. A lock another thread holds or waits for may live on that
// thread's stack and be released, and go out of scope, between the record's line and the
// lock's own: the dump shows such a lock as the record keeps it, never reading the lock
// (under AddressSanitizer a dump that follows it reads a dead stack slot).
TEST_F(ZEVLockTest, ADumpShowsAnotherThreadsLockFromItsRecord) {
    const struct {
        const char* name;
        _LockRequestType mode;
        bool waitedFor;
        const char* recordLine;  // written just before the lock's lines
        const char* holderLine;  // with the holding thread's id; null: none
    } cases[] = {
        {"held exclusively", X, false, "   The following lock is held exclusively",
         "      Lock is held exclusively by threadid "},
        {"held shared", S, false, "   The following lock is held shared",
         "      Lock is held shared by threadid "},
        {"waited for", X, true, "   Dump of lock waiting for follows", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockActor holder, other;
        std::promise<ZEVLock*> made;
        std::promise<void> otherHolds, end, gone, done;
        std::shared_future<void> otherHoldsNow = otherHolds.get_future().share();
        std::shared_future<void> endNow = end.get_future().share();
        std::shared_future<void> doneNow = done.get_future().share();
        const _LockRequestType mode = c.mode;
        const bool waitedFor = c.waitedFor;
        // The lock lives in a scope of its own; once that is left the holder stays parked in
        // the same frame, so the lock's slot is out of scope, not yet reused.
        std::future<int> holding = holder.post([&, mode, waitedFor] {
            int result = 0;
            {
                ZEVLock lock("OnTheStack");
                if (waitedFor) {
                    made.set_value(&lock);
                    otherHoldsNow.wait();
                    result = lock.get(mode, W);  // waits until the other actor releases
                } else {
                    result = lock.get(mode, W);
                    made.set_value(&lock);
                    endNow.wait();
                }
                lock.release(mode);
            }
            gone.set_value();
            doneNow.wait();
            return result;
        });
        ZEVLock* lock = made.get_future().get();
        if (waitedFor) {
            EXPECT_EQ(0, other.call([&] { return lock->get(X, W); }));
            otherHolds.set_value();
            EXPECT_TRUE(holder.waitUntilWaitingForLock());
        }
        const unsigned long holderId = holder.object()->printableId();
        // Ends the lock: a release lets the holder have it (waited for) or ends its hold, and
        // the holder leaves the lock's scope.
        std::future<void> lockGone = gone.get_future();
        bool ended = false;
        auto endTheLock = [&] {
            if (ended) return;
            ended = true;
            if (waitedFor)
                other.call([&] {
                    lock->release(X);
                    return 0;
                });
            else
                end.set_value();
            lockGone.wait();
        };
        std::vector<std::string> texts;
        {
            TAV6_Capture capture;
            capture.watch(c.recordLine, [&](const TAV6_CapturedLine&) { endTheLock(); });
            environment.diagDump();
            for (const TAV6_CapturedLine& line : capture.lines()) texts.push_back(line.text);
        }
        endTheLock();
        done.set_value();
        EXPECT_EQ(0, LockActor::await(std::move(holding)));

        std::size_t at = 0;
        while (at < texts.size() && texts[at] != c.recordLine) ++at;
        ASSERT_LT(at + 1, texts.size());
        EXPECT_EQ(0u, texts[at + 1].find("      ZEVLock at ")) << texts[at + 1];
        EXPECT_NE(std::string::npos, texts[at + 1].find("  Lock name = OnTheStack")) << texts[at + 1];
        if (c.holderLine) {
            ASSERT_LT(at + 2, texts.size());
            EXPECT_EQ(c.holderLine + std::to_string(holderId), texts[at + 2]);
        }
    }
}

}  // namespace

namespace {

// A thread that takes a shared hold first when asked to, then requests the lock exclusively
// and waits until it is killed.
struct DoomedRequest {
    ZEVLock* lock;
    bool sharedFirst;
};

int requestUntilKilled(void* argument, ZEVThread*) {
    DoomedRequest* request = static_cast<DoomedRequest*>(argument);
    if (request->sharedFirst) request->lock->get(S, W);
    request->lock->get(X, W);
    return 0;
}

bool waitsForLock(const ZEVThread& thread) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (thread.getState() == ZEVThread::WaitingForLock) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A waiter killed inside its wait leaves no request behind: the dump counts no waiter, and
// the next release wakes the live waiter instead of posting the killed one's event (which
// lived on its stack). Killing a converting holder also ends its shared hold.
TEST_F(ZEVLockTest, AKilledWaiterLeavesNoRequestBehind) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "thread cancellation is not modelled by ThreadSanitizer";
#endif
    struct Case {
        const char* name;
        _LockRequestType holderMode;
        bool sharedFirst;
    } cases[] = {{"an exclusive request waiting for a holder", X, false},
                 {"a conversion waiting for another shared holder", S, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEVLock lock("Killed");
        LockActor holder, live;
        LockActor::ReleaseAtExit holderReleases(holder, lock), liveReleases(live, lock);
        const _LockRequestType mode = c.holderMode;
        ASSERT_EQ(0, holder.call([&] { return lock.get(mode, W); }));
        DoomedRequest request{&lock, c.sharedFirst};
        {
            ZEVRecoverableThread doomed(&requestUntilKilled, &request, 0, 0);
            ASSERT_EQ(1, doomed.start(nullptr));
            ASSERT_TRUE(waitsForLock(doomed));
            EXPECT_EQ(1, doomed.kill());
            EXPECT_EQ(0, doomed.isRegistered());
        }
        {
            TAV6_Capture capture;
            lock.diagDump();
            EXPECT_EQ(0u, capture.count("threads are waiting for this lock"));
            EXPECT_EQ(1u, capture.count("Lock is held"));
        }
        std::future<int> liveWaits = live.post([&] { return lock.get(X, W); });
        ASSERT_TRUE(live.waitUntilWaitingForLock());
        holder.call([&] {
            lock.release(mode);
            return 0;
        });
        EXPECT_EQ(0, LockActor::await(std::move(liveWaits)));
    }
}

}  // namespace
