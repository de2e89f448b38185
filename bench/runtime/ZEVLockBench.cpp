// Acquire/release of a ZEVLock against std::shared_mutex, shared and exclusive, on one
// thread and on four threads contending for one lock. Each benchmark times both locks in
// the same run and reports, as counters, the median nanoseconds per pair of each and their ratio
// (ZEVLock / std::shared_mutex).
//
// The threads hold thread objects, as every agent thread and every framework thread inside
// the agent does, so the measured path is the one the agent takes.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecovery.h"
#include "bench/support/PairedTiming.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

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
    PairedTiming timing;
    long pairs = 0;
    ZEVProtect("ZEVBLOCK", "lockPairs", [&] {
        for (auto _ : state) {
            timing.batch(
                [&] {
                    for (int i = 0; i < Batch; ++i) {
                        zev.get(type, ZEVWait);
                        zev.release(type);
                    }
                },
                [&] {
                    for (int i = 0; i < Batch; ++i) {
                        if (Exclusive) {
                            standard.lock();
                            standard.unlock();
                        } else {
                            standard.lock_shared();
                            standard.unlock_shared();
                        }
                    }
                });
            pairs += Batch;
        }
    });
    state.SetItemsProcessed(pairs * 2);
    timing.report(state, Batch, "zev", "std", "ratio", benchmark::Counter::kAvgThreads);
}

void BM_SharedAcquireRelease(benchmark::State& state) { lockPairs<false>(state); }
void BM_ExclusiveAcquireRelease(benchmark::State& state) { lockPairs<true>(state); }

BENCHMARK(BM_SharedAcquireRelease)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ExclusiveAcquireRelease)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ZEVLock::init();
    ZEVAgentEnvironment environment;
    return zevbench::runSpecified(argc, argv);
}
