// The first allocations of a process with heap tracing asked for (ZEV_HEAP_DEBUG=yes), made
// by many threads at once: every block handed out must be freed the way it was allocated.
#include "agent/runtime/ZEVMemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

TEST(ZEVHeapDecisionTest, ThreadsRacingTheFirstAllocationAllGetTracedBlocks) {
    // Nothing of the runtime may have allocated yet, or there is no race to test.
    ASSERT_EQ(0, ZEVMemoryManager::heapTraceState());

    const int Threads = 8;
    const int Rounds = 200;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (!go.load()) {
            }
            for (int i = 0; i < Rounds; ++i) {
                void* block = ZEVMemoryManager::operator new(24);
                ASSERT_NE(nullptr, block);
                std::memset(block, 0x5A, 24);
                // A block handed out untraced while the decision was still being made would
                // be freed here as a traced one: from an address before its start.
                ZEVMemoryManager::operator delete(block, 24);
            }
        });
    }
    while (ready.load() < Threads) {
    }
    go.store(true);
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(1, ZEVMemoryManager::heapTraceState());
    // Only the trace mutex, made during the decision, is left.
    std::size_t left = ZEVMemoryManager::currentAllocation();
    void* probe = ZEVMemoryManager::operator new(24);
    EXPECT_EQ(left + 24 + ZEVMemoryManager::PrefixSize, ZEVMemoryManager::currentAllocation());
    ZEVMemoryManager::operator delete(probe, 24);
    EXPECT_EQ(left, ZEVMemoryManager::currentAllocation());
}
