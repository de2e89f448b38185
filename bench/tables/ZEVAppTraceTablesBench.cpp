// Times ZEVAPPTR requests through the framework's test API over trace files of 5 000
// records (entries and their exits) spread over 100 or 1 000 threads, each against the same
// records of one thread. The counter "ratio" is the cost per record over that of the one
// thread; it is to stay near 1: the file is read once however many threads it holds.
#include "AppTraceKit.h"

#include "bench/support/PairedTiming.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const int Records = 5000;

class TraceWorld : public AppTraceAgent {
public:
    void TestBody() override {}
    bool start(int threads) {
        SetUp();
        if (!agent) return false;
        writeTrace("zev1.trc", file(1));
        writeTrace("zev2.trc", file(threads));
        return rows(1) == Records && rows(2) == Records;
    }
    void stop() { TearDown(); }
    int rows(int id) { return static_cast<int>(recordRows(id).size()); }

private:
    // Entries and exits in pairs, the pairs dealt to the threads in turn.
    static std::string file(int threads) {
        std::string text = "server1#inst#1700000000#1#/shop/cart#4711\n";
        for (int i = 0; i < Records / 2; ++i) {
            const std::string thread = "WebContainer : " + std::to_string(i % threads);
            const std::string method = "call" + std::to_string(i % 17);
            text += traceRecord(thread, std::to_string(1700000000000LL + 2 * i), 1, i % 3, "com.shop.Cart", method);
            text += traceRecord(thread, std::to_string(1700000000001LL + 2 * i), 2, i % 3, "com.shop.Cart", method);
        }
        return text;
    }
};

void BM_RecordsOverThreads(benchmark::State& state) {
    TraceWorld world;
    if (!world.start(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the agent, its tables or its trace files did not start");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state)
        timing.batch([&] { benchmark::DoNotOptimize(world.rows(2)); }, [&] { benchmark::DoNotOptimize(world.rows(1)); });
    timing.report(state, Records, "threads", "one_thread", "ratio");
    world.stop();
}

BENCHMARK(BM_RecordsOverThreads)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

ZEV_BENCHMARK_MAIN();
