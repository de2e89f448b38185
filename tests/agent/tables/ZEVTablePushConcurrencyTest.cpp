// Pushes of one table from several threads to requests that open and close meanwhile:
// the manager's lock keeps every batch whole, a request loses none of the events pushed
// while it was open, and a push meeting a TakeSample reaches the request once (run under
// ThreadSanitizer).
#include "TableTestKit.h"
#include "TestPassTables.h"

#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class PushConcurrency : public TableFixture {};

TEST_F(PushConcurrency, ConcurrentPushesReachEveryOpenRequestWhole) {
    auto first = FrameworkTest::Open("ZVTESTA", RequestDetail());
    auto second = FrameworkTest::Open("ZVTESTA", onlyResource("b"));
    ASSERT_TRUE(first && second);

    const int threads = 4;
    const int pushes = 50;
    std::atomic<int> failures{0};
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back([&, t] {
            zev_zvtesta_data_t rows[2] = {rowA("n", "a", t), rowA("n", "b", t)};
            for (int i = 0; i < pushes; ++i)
                if (zev_zvtesta_manager::EventArrived(rows, 2) != 0) ++failures;
        });
    // A request that opens and closes while the pushes run.
    std::thread churn([] {
        for (int i = 0; i < 20; ++i) FrameworkTest::Open("ZVTESTA", RequestDetail());
    });
    for (std::thread& t : pushers) t.join();
    churn.join();

    EXPECT_EQ(failures.load(), 0);
    auto all = first->Dispatched();
    auto onlyBs = second->Dispatched();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(threads * pushes));
    ASSERT_EQ(onlyBs.size(), static_cast<std::size_t>(threads * pushes));
    for (const auto& batch : all) {
        ASSERT_EQ(batch.size(), 2u);
        EXPECT_EQ(resName(batch[0]), "a");
        EXPECT_EQ(resName(batch[1]), "b");
        // Both rows of a batch come from the same push.
        EXPECT_EQ(batch[0].substr(696, 4), batch[1].substr(696, 4));
    }
    for (const auto& batch : onlyBs) {
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(resName(batch[0]), "b");
    }
}

// ---- the pushed test table ZVPUSHD ------------------------------------------------------------

class PushedTable : public ::testing::Test {
protected:
    void SetUp() override {
        FrameworkTest::Reset();
        ASSERT_EQ(zev_zvpushd_init(), 0u);
    }
    void TearDown() override {
        FrameworkTest::Reset();
        delete zev_zvpushd_static_manager.exchange(nullptr);
    }
};

// One clock orders pushes against requests opening and closing.
std::atomic<long> ticks{0};
long tick() { return ticks.fetch_add(1) + 1; }

// The source index (from the subnode "s<index>") and the sequence number of an event row.
std::pair<int, int> eventOf(const std::string& row) {
    std::int32_t seq;
    std::memcpy(&seq, row.data() + 64, 4);
    return {std::atoi(row.c_str() + 1), seq};
}

struct Window {
    long start;
    long end;
};

// What one request saw, and when it was open: Open began and returned, Close began and
// returned.
struct Seen {
    long opening = 0;
    long opened = 0;
    long closing = 0;
    long closed = 0;
    std::map<std::pair<int, int>, int> copies;  // event -> rows seen
};

void drain(FrameworkTest::Request& request, Seen& seen) {
    for (const auto& batch : request->TakeDispatchedBatches())
        for (const std::string& row : batch) ++seen.copies[eventOf(row)];
}

TEST_F(PushedTable, EightThreadsPushingWhileRequestsOpenAndCloseLoseNoEventOfAnOpenRequest) {
    const int threads = 8;
    const int events = 10000;
    const int churners = 2;
    // A request keeps a bounded list of undelivered batches; pushers wait for the churners'
    // drains so that no list can overflow, whatever the scheduling.
    const long slack = 2000;
    // A request stays open for about this many pushes.
    const long openFor = 1500;
    std::vector<std::vector<Window>> windows(threads, std::vector<Window>(events));
    std::atomic<long> pushed{0};
    std::vector<std::unique_ptr<std::atomic<long>>> drainedUpTo;
    for (int c = 0; c < churners; ++c) drainedUpTo.emplace_back(new std::atomic<long>(0));
    auto leastDrained = [&] {
        long least = drainedUpTo[0]->load();
        for (const auto& mark : drainedUpTo) least = std::min(least, mark->load());
        return least;
    };
    std::atomic<int> failures{0};
    std::atomic<bool> pushing{true};

    std::vector<std::vector<Seen>> seen(churners);
    std::vector<std::thread> churn;
    for (int c = 0; c < churners; ++c)
        churn.emplace_back([&, c] {
            for (int round = 0; pushing.load(); ++round) {
                Seen record;
                record.opening = tick();
                auto request = FrameworkTest::Open("ZVPUSHD", RequestDetail());
                record.opened = tick();
                if (!request) {
                    ++failures;
                    break;
                }
                // The churners open and close out of step with each other.
                const long until = pushed.load() + openFor / (1 + (round + c) % 3);
                while (pushing.load() && pushed.load() < until) {
                    drainedUpTo[c]->store(pushed.load());
                    drain(*request, record);
                    std::this_thread::yield();
                }
                record.closing = tick();
                drainedUpTo[c]->store(pushed.load());
                drain(*request, record);
                request->Close();
                record.closed = tick();
                seen[c].push_back(std::move(record));
            }
            drainedUpTo[c]->store(1L << 40);
        });

    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back([&, t] {
            TestEvent event{"s" + std::to_string(t), 0, "event"};
            for (int i = 0; i < events; ++i) {
                while (pushed.load() - leastDrained() >= slack) std::this_thread::yield();
                pushed.fetch_add(1);
                event.seq = i;
                windows[t][i].start = tick();
                if (zev_zvpushd_agent::emitEvent(&event, nullptr) != 0) ++failures;
                windows[t][i].end = tick();
            }
        });
    for (std::thread& t : pushers) t.join();
    pushing.store(false);
    for (std::thread& t : churn) t.join();

    EXPECT_EQ(failures.load(), 0);
    std::size_t requests = 0, checked = 0;
    for (const auto& records : seen)
        for (const Seen& record : records) {
            ++requests;
            for (const auto& entry : record.copies) {
                ASSERT_EQ(entry.second, 1) << "event " << entry.first.first << "/" << entry.first.second
                                           << " reached a request twice";
                const Window& w = windows[entry.first.first][entry.first.second];
                ASSERT_GT(w.end, record.opening) << "a request got an event pushed before it opened";
                ASSERT_LT(w.start, record.closed) << "a request got an event pushed after it closed";
            }
            // Each pusher's windows rise with its sequence: the events pushed wholly while
            // the request was open are one run of each pusher's.
            for (int t = 0; t < threads; ++t) {
                const std::vector<Window>& w = windows[t];
                auto first = std::partition_point(w.begin(), w.end(),
                                                  [&](const Window& x) { return x.start <= record.opened; });
                auto last = std::partition_point(first, w.end(),
                                                 [&](const Window& x) { return x.end < record.closing; });
                for (auto it = first; it != last; ++it) {
                    ++checked;
                    const int i = static_cast<int>(it - w.begin());
                    ASSERT_EQ(record.copies.count({t, i}), 1u)
                        << "event " << t << "/" << i << " pushed while a request was open is missing";
                }
            }
        }
    EXPECT_GT(requests, 0u);
    EXPECT_GT(checked, 0u);
}

// Sources filing events (each push under the source's lock) while requests open, take a
// sample and close: an event filed after the TakeSample began reaches the request exactly
// once, one filed before the request opened exactly once (the sources retain everything),
// and none filed while the request was open is lost.
TEST_F(PushedTable, AnEventMeetingATakeSampleReachesTheRequestOnce) {
    const int sources = 3;
    const int events = 1500;
    std::vector<std::unique_ptr<TestEventSource>> source;
    for (int s = 0; s < sources; ++s)
        source.emplace_back(new TestEventSource("s" + std::to_string(s), events + 1));
    std::vector<std::vector<Window>> windows(sources, std::vector<Window>(events, Window{-1, -1}));
    std::atomic<long> passBegan{0};
    // The first source read of a TakeSample marks when its pass began.
    source[0]->beforeRead = [&] { passBegan.store(tick()); };
    std::atomic<int> failures{0};

    std::vector<std::thread> filers;
    for (int s = 0; s < sources; ++s)
        filers.emplace_back([&, s] {
            for (int i = 0; i < events; ++i) {
                windows[s][i].start = tick();
                if (source[s]->file(i, "event") != 0) ++failures;
                windows[s][i].end = tick();
                if (i % 64 == 0) std::this_thread::yield();
            }
        });

    struct Pull {
        long opening, opened, began, closed;
        std::map<std::pair<int, int>, int> copies;
    };
    std::vector<Pull> pulls;
    RequestDetail all;
    for (int s = 0; s < sources; ++s) all.AddSubnode("s" + std::to_string(s));
    for (int round = 0; round < 12; ++round) {
        Pull pull;
        pull.opening = tick();
        auto request = FrameworkTest::Open("ZVPUSHD", all);
        ASSERT_TRUE(request);
        pull.opened = tick();
        ASSERT_TRUE(request->TakeSample());
        pull.began = passBegan.load();
        for (int y = 0; y < round % 3; ++y) std::this_thread::yield();
        pull.closed = tick();
        for (const std::string& row : request->Rows()) ++pull.copies[eventOf(row)];
        for (const auto& batch : request->Dispatched())
            for (const std::string& row : batch) ++pull.copies[eventOf(row)];
        request->Close();
        pulls.push_back(std::move(pull));
    }
    for (std::thread& t : filers) t.join();

    EXPECT_EQ(failures.load(), 0);
    for (const Pull& pull : pulls)
        for (int s = 0; s < sources; ++s)
            for (int i = 0; i < events; ++i) {
                const Window& w = windows[s][i];
                if (w.end < 0 || w.start >= pull.closed) continue;  // filed after the request
                auto found = pull.copies.find({s, i});
                const int copies = found == pull.copies.end() ? 0 : found->second;
                if (w.end < pull.opening || (w.start > pull.began && w.end < pull.closed)) {
                    ASSERT_EQ(copies, 1) << "event " << s << "/" << i;
                } else if (w.end < pull.closed) {
                    ASSERT_TRUE(copies == 1 || copies == 2) << "event " << s << "/" << i;
                }
            }
}

}  // namespace
