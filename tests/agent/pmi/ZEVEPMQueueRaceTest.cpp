// Many submitters against the collector's drain and its shut-down: every request ends,
// served (0) or refused (34), and nothing races.
#include "LoopCollector.h"
#include "PmiTestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Request = ZEVEPMDataCollector::EPMCollectionRequest;

TEST(ZEVEPMQueueRaceTest, SubmittersAgainstTheDrainAndShutdown) {
    PmiTestWorld world;
    LoopCollector collector;
    ASSERT_EQ(1, collector.startBackgroundThread());
    std::atomic<int> served{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::vector<std::thread> submitters;
    for (int t = 0; t < 6; ++t) {
        submitters.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                Request request(Request::EPMAppServerData, "server1");
                collector.startProcessing(request);
                while (request.get()) {
                }
                unsigned code = request.getReturnCode();
                (code == 0 ? served : code == 34 ? refused : other).fetch_add(1);
            }
        });
    }
    // Stop while submissions are still coming.
    while (served.load() < 20) std::this_thread::yield();
    collector.shutdown();
    for (std::thread& s : submitters) s.join();
    EXPECT_EQ(240, served.load() + refused.load());
    EXPECT_EQ(0, other.load());
}

}  // namespace
