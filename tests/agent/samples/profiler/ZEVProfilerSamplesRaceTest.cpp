// Two servers' collector threads may decode their first sample of a class at the same time:
// the class's placement array is built once and every thread sees it complete.
#include "SampleWireKit.h"

#include "agent/samples/profiler/ZEVProfilerSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace samplekit;

namespace {

TEST(ProfilerSampleRace, EightThreadsDecodeTheirFirstSampleAtOnce) {
    ASSERT_EQ(ZEVProfilerSamples::registerSampleClasses(), 19);
    constexpr int Threads = 8;
    std::atomic<bool> go{false};
    std::vector<const int*> seen(Threads, nullptr);
    std::vector<long long> threadIds(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            auto sample = decode(frameOf(10).numeric(2, t).numeric(313, 5).string(301, "worker"));
            if (!sample) return;
            seen[t] = sample->getKeyPlacementArray();
            threadIds[t] = sample->getNumericData(2);
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t) {
        ASSERT_NE(seen[t], nullptr);
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(seen[t][313], 18);
        EXPECT_EQ(threadIds[t], t);
    }
}

}  // namespace
