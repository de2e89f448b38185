// The correlator counter: ids in order from 1, never 0, and distinct across threads. Each case
// runs in a process of its own, so the first request of a case is the process's first.
#include "agent/protocol/ZEVDumpJVMRequest.h"
#include "agent/protocol/ZEVResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(CorrelatorId, FirstRequestsOfTheProcessRunFromOne) {
    ZEVDumpJVMRequest first;
    ZEVResponse second(1, 0, nullptr);
    EXPECT_EQ(first.getCorrelatorId(), 1u);
    EXPECT_EQ(second.getCorrelatorId(), 2u);
    // A copy takes an id and then carries the original's.
    ZEVDumpJVMRequest copy(first);
    EXPECT_EQ(copy.getCorrelatorId(), 1u);
    ZEVDumpJVMRequest next;
    EXPECT_EQ(next.getCorrelatorId(), 4u);
}

TEST(CorrelatorId, ZeroIsSkippedWhenTheCounterWraps) {
    ZEVRequest::NextCorrelatorId = 4294967295u;
    ZEVDumpJVMRequest last;
    ZEVDumpJVMRequest wrapped;
    ZEVDumpJVMRequest after;
    EXPECT_EQ(last.getCorrelatorId(), 4294967295u);
    EXPECT_EQ(wrapped.getCorrelatorId(), 1u);
    EXPECT_EQ(after.getCorrelatorId(), 2u);
}

TEST(CorrelatorId, EightThreadsGetDistinctIds) {
    const int Threads = 8;
    const int PerThread = 10000;
    std::vector<std::vector<unsigned>> ids(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&ids, t] {
            ids[t].reserve(PerThread);
            for (int i = 0; i < PerThread; ++i) ids[t].push_back(ZEVDumpJVMRequest().getCorrelatorId());
        });
    for (auto& worker : workers) worker.join();
    std::vector<unsigned> all;
    for (const auto& one : ids) {
        EXPECT_TRUE(std::is_sorted(one.begin(), one.end()));
        all.insert(all.end(), one.begin(), one.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 1u);
    EXPECT_EQ(all.back(), static_cast<unsigned>(Threads * PerThread));
}

}  // namespace
