// Entering and leaving a traced function with the default settings (no entry/exit flag for
// any component, the internal trace off), against the same empty function untraced. Both are
// real calls; one run reports, as counters, the nanoseconds per call of each and their ratio
// (traced / untraced).
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVTrace.h"

#include <benchmark/benchmark.h>

#include <chrono>

ZEV_TRACE_UNIT("ZEVBTRAC");

namespace {

using Clock = std::chrono::steady_clock;
const int Batch = 1024;

__attribute__((noinline)) void untracedFunction() { asm volatile(""); }

__attribute__((noinline)) void tracedFunction() {
    ZEV_ENTRY("tracedFunction", ZEV_PUBLIC);
    asm volatile("");
}

void BM_EmptyTracedFunction(benchmark::State& state) {
    double tracedNanos = 0;
    double untracedNanos = 0;
    long long calls = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < Batch; ++i) tracedFunction();
        Clock::time_point middle = Clock::now();
        for (int i = 0; i < Batch; ++i) untracedFunction();
        Clock::time_point end = Clock::now();
        tracedNanos += std::chrono::duration<double, std::nano>(middle - start).count();
        untracedNanos += std::chrono::duration<double, std::nano>(end - middle).count();
        calls += Batch;
    }
    state.SetItemsProcessed(calls);
    if (calls > 0 && untracedNanos > 0) {
        state.counters["traced_ns"] = tracedNanos / static_cast<double>(calls);
        state.counters["untraced_ns"] = untracedNanos / static_cast<double>(calls);
        state.counters["ratio"] = tracedNanos / untracedNanos;
    }
}

BENCHMARK(BM_EmptyTracedFunction);

}  // namespace

int main(int argc, char** argv) {
    ZEVAgentEnvironment environment;
    // The first traced call reads the trace settings; the measured ones find them read.
    tracedFunction();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
