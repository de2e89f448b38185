// The cost of pushing one product event as a row of the product-events table to a request
// that never reads what it is sent (as a stream nobody drains), after 100 events and after
// 20 000: a push offers one row to each open request and keeps nothing per event, so the
// later pushes must cost the same (counter ratio, the medians' quotient, near 1).
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/tables/ZEVEventTables.h"
#include "agent/tables/ZEVPREVTable.h"
#include "bench/support/QuietAgentLog.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const int Batch = 200;

void post(ZEVProductEventCollector& collector, int count) {
    for (int i = 0; i < count; ++i)
        collector.postProductEvent("bench.cpp", "post", i, nullptr, 0, "BENCH001I an event of the benchmark");
}

// Nanoseconds per event of one batch of posts.
double timedBatch(ZEVProductEventCollector& collector) {
    const auto start = std::chrono::steady_clock::now();
    post(collector, Batch);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / Batch;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void pushToAStreamThatNeverReads(benchmark::State& state) {
    ZEVAgentEnvironment environment;
    ZEVProductEventCollector& collector = *environment.getProductEventCollector();
    FrameworkTest::Reset();
    zev_zevprev_init();
    ZEVEventTables::installPushes();
    std::vector<double> early, late;
    for (auto _ : state) {
        auto stream = FrameworkTest::Open("ZEVPREV", RequestDetail());
        post(collector, 100);
        early.push_back(timedBatch(collector));
        post(collector, 20000 - 100 - 2 * Batch);
        late.push_back(timedBatch(collector));
    }
    state.counters["after_100_ns"] = median(early);
    state.counters["after_20000_ns"] = median(late);
    if (median(early) > 0) state.counters["ratio"] = median(late) / median(early);
    ZEVEventTables::removePushes();
    FrameworkTest::Reset();
    delete zev_zevprev_static_manager.exchange(nullptr);
}

}  // namespace

BENCHMARK(pushToAStreamThatNeverReads)->Unit(benchmark::kMillisecond)->Iterations(7);
ZEV_BENCHMARK_MAIN();
