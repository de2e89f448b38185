// Entering and leaving a traced function with the default settings (no entry/exit flag for
// any component, the internal trace off), against the same empty function untraced. Both are
// real calls; one run reports, as counters, the median nanoseconds per call of each and their ratio
// (traced / untraced).
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVTrace.h"
#include "bench/support/PairedTiming.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

ZEV_TRACE_UNIT("ZEVBTRAC");

namespace {

const int Batch = 1024;

__attribute__((noinline)) void untracedFunction() { asm volatile(""); }

__attribute__((noinline)) void tracedFunction() {
    ZEV_ENTRY("tracedFunction", ZEV_PUBLIC);
    asm volatile("");
}

void BM_EmptyTracedFunction(benchmark::State& state) {
    PairedTiming timing;
    long long calls = 0;
    for (auto _ : state) {
        timing.batch([] { for (int i = 0; i < Batch; ++i) tracedFunction(); },
                     [] { for (int i = 0; i < Batch; ++i) untracedFunction(); });
        calls += Batch;
    }
    state.SetItemsProcessed(calls);
    timing.report(state, Batch, "traced", "untraced", "ratio");
}

BENCHMARK(BM_EmptyTracedFunction);

}  // namespace

int main(int argc, char** argv) {
    ZEVAgentEnvironment environment;
    // The first traced call reads the trace settings; the measured ones find them read.
    tracedFunction();
    return zevbench::runSpecified(argc, argv);
}
