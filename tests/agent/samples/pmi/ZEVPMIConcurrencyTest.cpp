// Threads that build the first samples of every class at once: each class's placement array
// is built exactly once and every thread reads the same one; the processor count likewise.
#include "PmiTestSupport.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(FirstUse, ThreadsBuildEveryClassTogether) {
    constexpr int Threads = 8;
    std::vector<std::string> texts;
    for (unsigned i = 0; i < ZEVPMISamples::NumMembers; ++i) {
        texts.push_back(fixtureOf(ZEVPMISamples::Members[i].sampleType));
    }

    std::atomic<int> ready{0};
    std::vector<std::vector<const int*>> arrays(Threads);
    std::vector<long long> processors(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < Threads) std::this_thread::yield();
            for (unsigned i = 0; i < ZEVPMISamples::NumMembers; ++i) {
                // Walk the classes from a different start in each thread.
                const ZEVPMISamples::Member& m = ZEVPMISamples::Members[(i + static_cast<unsigned>(t)) % ZEVPMISamples::NumMembers];
                const std::size_t row = (i + static_cast<unsigned>(t)) % ZEVPMISamples::NumMembers;
                std::unique_ptr<ZEVPMISample> sample = buildSample(m.sampleType, texts[row]);
                std::unique_ptr<RWCollectable> anchor(sample->getResourceAnchor());
                std::unique_ptr<ZEVTransportableData> copy(sample->clone());
                arrays[t].push_back(sample->getKeyPlacementArray());
            }
            processors[t] = ZEVAppServerSample::getNumProcessors();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < Threads; ++t) {
        std::vector<const int*> mine(arrays[t].begin(), arrays[t].end());
        std::rotate(mine.begin(), mine.end() - t % static_cast<int>(ZEVPMISamples::NumMembers), mine.end());
        EXPECT_EQ(mine, arrays[0]) << t;
        EXPECT_EQ(processors[t], processors[0]);
    }
}

}  // namespace
