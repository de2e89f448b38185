// Acquire/release of a ZEVLock against std::shared_mutex, shared and exclusive, on one
// thread and on four threads contending for one lock. Each benchmark times both locks in
// the same run and reports, as counters, the nanoseconds per pair of each and their ratio
// (ZEVLock / std::shared_mutex).
//
// The threads hold thread objects, as every agent thread and every framework thread inside
// the agent does, so the measured path is the one the agent takes.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecovery.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <shared_mutex>

namespace {

const int Batch = 256;

ZEVLock& sharedLock() {
    static ZEVLock lock("bench");
    return lock;
}

std::shared_mutex& standardLock() {
    static std::shared_mutex lock;
    return lock;
}

template <bool Exclusive>
void lockPairs(benchmark::State& state) {
    ZEVLock& zev = sharedLock();
    std::shared_mutex& standard = standardLock();
    const _LockRequestType type = Exclusive ? ZEVExclusive : ZEVShared;
    double zevNanos = 0;
    double standardNanos = 0;
    long pairs = 0;
    ZEVProtect("ZEVBLOCK", "lockPairs", [&] {
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < Batch; ++i) {
                zev.get(type, ZEVWait);
                zev.release(type);
            }
            auto t1 = std::chrono::steady_clock::now();
            for (int i = 0; i < Batch; ++i) {
                if (Exclusive) {
                    standard.lock();
                    standard.unlock();
                } else {
                    standard.lock_shared();
                    standard.unlock_shared();
                }
            }
            auto t2 = std::chrono::steady_clock::now();
            zevNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
            standardNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
            pairs += Batch;
        }
    });
    state.SetItemsProcessed(pairs * 2);
    if (pairs > 0 && standardNanos > 0) {
        state.counters["zev_ns"] = benchmark::Counter(zevNanos / pairs, benchmark::Counter::kAvgThreads);
        state.counters["std_ns"] =
            benchmark::Counter(standardNanos / pairs, benchmark::Counter::kAvgThreads);
        state.counters["ratio"] =
            benchmark::Counter(zevNanos / standardNanos, benchmark::Counter::kAvgThreads);
    }
}

void BM_SharedAcquireRelease(benchmark::State& state) { lockPairs<false>(state); }
void BM_ExclusiveAcquireRelease(benchmark::State& state) { lockPairs<true>(state); }

BENCHMARK(BM_SharedAcquireRelease)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ExclusiveAcquireRelease)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ZEVLock::init();
    ZEVAgentEnvironment environment;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
