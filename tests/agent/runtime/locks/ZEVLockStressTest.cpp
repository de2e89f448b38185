// Eight threads take four locks at random, shared, exclusive and by conversion, and check
// on every grant that no exclusive hold ever overlaps another hold. Locks are taken in
// index order and only the last one taken is converted, so no cycle can form: a refused
// wait would be a false deadlock. The run is bounded in rounds and in time; a lost wake-up
// shows as a thread that does not finish.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecovery.h"
#include "platform/services/JEX6.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

const int Threads = 8;
const int Locks = 4;
const int Rounds = 4000;
const auto TimeBudget = std::chrono::seconds(20);

struct Guarded {
    ZEVLock lock{"stress"};
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
};

struct Outcome {
    std::atomic<int> overlaps{0};
    std::atomic<int> refused{0};
    std::atomic<int> rounds{0};
};

void enterShared(Guarded& g, Outcome& out) {
    g.readers.fetch_add(1);
    if (g.writers.load() != 0) out.overlaps.fetch_add(1);
}

void enterExclusive(Guarded& g, Outcome& out) {
    if (g.writers.fetch_add(1) != 0 || g.readers.load() != 0) out.overlaps.fetch_add(1);
}

// Gives up the holds of one round, last taken first: mode 0 shared, 1 exclusive, 2 both
// (a converted hold).
void releaseHolds(Guarded* locks, const int* held, const int* modes, int count, Outcome& out) {
    for (int i = count - 1; i >= 0; --i) {
        Guarded& g = locks[held[i]];
        if (modes[i] == 2) {
            g.writers.fetch_sub(1);
            g.lock.release(ZEVExclusive);
            // Still held shared: nobody may hold it exclusively now.
            enterShared(g, out);
            g.readers.fetch_sub(1);
            g.lock.release(ZEVShared);
        } else if (modes[i] == 1) {
            g.writers.fetch_sub(1);
            g.lock.release(ZEVExclusive);
        } else {
            g.readers.fetch_sub(1);
            g.lock.release(ZEVShared);
        }
    }
}

// Runs one worker per thread until the deadline. A lost wake-up leaves a thread waiting for
// ever: give up loudly instead of hanging.
template <class Worker>
void runWorkers(Worker work, std::chrono::steady_clock::time_point deadline) {
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            work(static_cast<unsigned>(t));
            finished.fetch_add(1);
        });
    auto limit = deadline + std::chrono::seconds(60);
    while (finished.load() < Threads && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished.load() < Threads) {
        std::fprintf(stderr, "lock stress: %d of %d threads never finished\n",
                     Threads - finished.load(), Threads);
        std::abort();
    }
    for (auto& thread : threads) thread.join();
}

void worker(Guarded* locks, Outcome& out, unsigned seed,
            std::chrono::steady_clock::time_point deadline) {
    std::mt19937 random(seed);
    ZEVProtect("ZEVTLOCK", "stressWorker", [&] {
        for (int round = 0; round < Rounds && std::chrono::steady_clock::now() < deadline;
             ++round) {
            // One or two locks, in index order.
            int first = static_cast<int>(random() % Locks);
            int count = (random() % 2 == 0 || first == Locks - 1) ? 1 : 2;
            int held[2] = {first, count == 2 ? first + 1 + static_cast<int>(random() % (Locks - first - 1)) : -1};
            int modes[2] = {0, 0};  // 0 shared, 1 exclusive, 2 both after a conversion
            bool ok = true;
            for (int i = 0; i < count && ok; ++i) {
                Guarded& g = locks[held[i]];
                _LockRequestType type = random() % 2 ? ZEVShared : ZEVExclusive;
                int rc = -1;
                if (!JEX6_Protect([&] { rc = g.lock.get(type, ZEVWait); }) || rc != 0) {
                    out.refused.fetch_add(1);
                    ok = false;
                    count = i;
                    break;
                }
                if (type == ZEVShared) {
                    enterShared(g, out);
                    modes[i] = 0;
                } else {
                    enterExclusive(g, out);
                    modes[i] = 1;
                }
            }
            // Convert the last lock when it is held shared. A converting thread gives up its
            // shared hold while it waits, so it stops counting as a reader first.
            if (ok && count > 0 && modes[count - 1] == 0 && random() % 3 == 0) {
                Guarded& g = locks[held[count - 1]];
                g.readers.fetch_sub(1);
                int rc = -1;
                if (!JEX6_Protect([&] { rc = g.lock.get(ZEVExclusive, ZEVWait); }) || rc != 0) {
                    out.refused.fetch_add(1);
                    enterShared(g, out);
                } else {
                    enterExclusive(g, out);
                    modes[count - 1] = 2;
                }
            }
            if (random() % 4 == 0) std::this_thread::yield();
            releaseHolds(locks, held, modes, count, out);
            out.rounds.fetch_add(1);
        }
    });
}

TEST(ZEVLockStressTest, RandomHoldsNeverOverlapAndEveryWaiterWakes) {
    ZEVLock::init();
    ZEVAgentEnvironment environment;
    Guarded locks[Locks];
    Outcome out;
    auto deadline = std::chrono::steady_clock::now() + TimeBudget;
    runWorkers([&](unsigned t) { worker(locks, out, 1234u + t, deadline); }, deadline);
    EXPECT_EQ(0, out.overlaps.load());
    EXPECT_EQ(0, out.refused.load());
    EXPECT_GT(out.rounds.load(), Threads * 100);
    for (auto& g : locks) {
        EXPECT_EQ(0, g.readers.load());
        EXPECT_EQ(0, g.writers.load());
    }
}

// Eight threads take up to three of sixteen locks at random, in any order and any mode, for
// ten seconds. Cycles form, and every one must be refused (exception 6) to the thread whose
// wait would close it; the thread then gives up what it holds and goes on. No hold may
// overlap an exclusive one, and every thread must finish: a lost wake-up or an undetected
// cycle leaves one waiting.
void randomWorker(Guarded* locks, int lockCount, Outcome& out, unsigned seed,
                  std::chrono::steady_clock::time_point deadline) {
    std::mt19937 random(seed);
    ZEVProtect("ZEVTLOCK", "randomWorker", [&] {
        while (std::chrono::steady_clock::now() < deadline) {
            int held[3];
            int modes[3];
            int count = 0;
            const int wanted = 1 + static_cast<int>(random() % 3);
            while (count < wanted) {
                int index = static_cast<int>(random() % static_cast<unsigned>(lockCount));
                bool already = false;
                for (int i = 0; i < count; ++i) already = already || held[i] == index;
                if (already) continue;
                Guarded& g = locks[index];
                const _LockRequestType type = random() % 2 ? ZEVShared : ZEVExclusive;
                int rc = -1;
                if (!JEX6_Protect([&] { rc = g.lock.get(type, ZEVWait); }) || rc != 0) {
                    out.refused.fetch_add(1);
                    break;
                }
                if (type == ZEVShared)
                    enterShared(g, out);
                else
                    enterExclusive(g, out);
                held[count] = index;
                modes[count] = type == ZEVShared ? 0 : 1;
                ++count;
            }
            if (random() % 4 == 0) std::this_thread::yield();
            releaseHolds(locks, held, modes, count, out);
            out.rounds.fetch_add(1);
        }
    });
}

TEST(ZEVLockStressTest, RandomOrderOverSixteenLocksRefusesEveryCycleAndWakesEveryWaiter) {
    ZEVLock::init();
    ZEVAgentEnvironment environment;
    const int LockCount = 16;
    Guarded locks[LockCount];
    Outcome out;
    // Each refusal reports the deadlock and dumps every thread: kept in memory, not written.
    TAV6_Capture reports;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    runWorkers([&](unsigned t) { randomWorker(locks, LockCount, out, 4321u + t, deadline); },
               deadline);
    EXPECT_EQ(0, out.overlaps.load());
    EXPECT_GT(out.rounds.load(), Threads * 10);
    EXPECT_EQ(static_cast<std::size_t>(out.refused.load()),
              reports.count("Deadlock condition detected between thread"));
    for (auto& g : locks) {
        EXPECT_EQ(0, g.readers.load());
        EXPECT_EQ(0, g.writers.load());
    }
}

}  // namespace

// A record with a lock of its own, which a requesting thread keeps on its stack, hands to a
// worker and destroys as soon as it sees the record done, as the PMI monitor does with its
// collection request. Requesters look under the lock and wait with short time-outs between
// looks, so they are often queued for the lock when the worker ends its hold; the record
// dies right after, and the next round builds the next one at the same address. A worker
// that still touches the lock once the requester can have it writes into a dead stack
// frame, which ThreadSanitizer reports.
struct StackRecord {
    ZEVLock lock{"record"};
    ZEVEvent done;
    int finished = 0;  // under the lock
};

class RecordMailbox {
public:
    void put(StackRecord* record) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            records.push_back(record);
        }
        wake.notify_one();
    }
    // Null once closed and empty.
    StackRecord* take() {
        std::unique_lock<std::mutex> hold(mutex);
        wake.wait(hold, [this] { return closed || !records.empty(); });
        if (records.empty()) return nullptr;
        StackRecord* record = records.front();
        records.pop_front();
        return record;
    }
    void close() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            closed = true;
        }
        wake.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<StackRecord*> records;
    bool closed = false;
};

void requestRounds(RecordMailbox& mailbox, int rounds, std::atomic<int>& served) {
    ZEVProtect("ZEVTLOCK", "requestRounds", [&] {
        for (int round = 0; round < rounds; ++round) {
            StackRecord record;
            mailbox.put(&record);
            record.lock.get(ZEVExclusive, ZEVWait);
            while (!record.finished) {
                record.lock.release(ZEVExclusive);
                record.done.waitWithMillisecondTimeout(1);
                record.lock.get(ZEVExclusive, ZEVWait);
            }
            record.lock.release(ZEVExclusive);
            served.fetch_add(1);
        }
    });
}

void completeRecords(RecordMailbox& mailbox) {
    ZEVProtect("ZEVTLOCK", "completeRecords", [&] {
        while (StackRecord* record = mailbox.take()) {
            record->lock.get(ZEVExclusive, ZEVWait);
            record->finished = 1;
            record->done.post();
            // Gives the requester time to come back and queue for the lock.
            std::this_thread::yield();
            // The record may be gone once this returns.
            record->lock.release(ZEVExclusive);
        }
    });
}

TEST(ZEVLockStressTest, ARecordOnAWaitersStackIsNotTouchedOnceTheWaiterCanLeave) {
    ZEVLock::init();
    ZEVAgentEnvironment environment;
    const int Requesters = 6;
    const int Workers = 3;
    const int RoundsEach = 3000;
    RecordMailbox mailbox;
    std::atomic<int> served{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) workers.emplace_back([&] { completeRecords(mailbox); });
    std::vector<std::thread> requesters;
    for (int r = 0; r < Requesters; ++r)
        requesters.emplace_back([&] { requestRounds(mailbox, RoundsEach, served); });
    for (auto& thread : requesters) thread.join();
    mailbox.close();
    for (auto& thread : workers) thread.join();
    EXPECT_EQ(Requesters * RoundsEach, served.load());
}
