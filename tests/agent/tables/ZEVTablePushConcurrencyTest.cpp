// Pushes of one table from several threads to requests that open and close meanwhile:
// the manager's lock keeps every batch whole (run under ThreadSanitizer).
#include "TableTestKit.h"

#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

}  // namespace
