// Times ZEVMETHD requests through the framework's test API over the method samples of one
// server: 100 000 samples against 1 000 (run 100 times, so both batches build 100 000
// rows). The counter "ratio" is the per-row cost at 100 000 over that at 1 000; it is to
// stay below 3 (a cost growing with the square of the samples would make it 100). And a
// "TOP;COLUMN;cpu_pct;ROWS;10" request against the plain one at 100 000 ("ratio_top", to
// stay below 5): the sort may cost, the ten rows it keeps save their building. And the same
// sort without ROWS against the plain request ("ratio_sorted"): every row is built as in the
// plain request and kept, past a bound on disk, with its sort value until the order is known.
#include "TablesBenchWorld.h"

#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "bench/support/QuietAgentLog.h"

#include <string>

namespace {

const int Small = 1000;
const int Large = 100000;

// The table tests' agent with two running servers: `small` carries 1 000 method samples,
// `large` 100 000.
class MethodWorld : public TablesBenchWorld {
public:
    MethodWorld() : TablesBenchWorld(ZEVProfilerTables::group(), &ZEVProfilerSamples::registerSampleClasses) {}
    bool start() {
        return TablesBenchWorld::start("<MonitorAppServer Name=\"small\"/>\n<MonitorAppServer Name=\"large\"/>\n", 4,
                                       {Small, Large},
                                       [&](int s, int m) {
                                           return proftables::Frame{
                                               11,
                                               {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, 4711 + s},
                                                {2, m % 50}, {304, m % 13}, {310, 1000}, {321, (m * 7919) % 1000},
                                                {322, m % 1000}},
                                               {{10, "com/shop/Class" + std::to_string(m / 100)},
                                                {11, "method" + std::to_string(m)},
                                                {320, "()V"}}};
                                       }) &&
               rows(0, "") == Small && rows(1, "") == Large;
    }
    // The row count of one ZEVMETHD request on the server, with PARMA when given.
    int rows(int server, const std::string& parma) {
        RequestDetail detail = on(server);
        if (!parma.empty()) detail.AddParma(parma);
        return rowCount("ZEVMETHD", detail);
    }
};

void BM_MethodRequestGrowth(benchmark::State& state) {
    MethodWorld world;
    timePaired(
        state, world, world.start(), Large, [&] { benchmark::DoNotOptimize(world.rows(1, "")); },
        [&] {
            for (int i = 0; i < Large / Small; ++i) benchmark::DoNotOptimize(world.rows(0, ""));
        },
        {"large", "small", "ratio"});
}

BENCHMARK(BM_MethodRequestGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TopTenAgainstPlain(benchmark::State& state) {
    MethodWorld world;
    timePaired(
        state, world, world.start() && world.rows(1, "TOP;COLUMN;cpu_pct;ROWS;10") == 10, Large,
        [&] { benchmark::DoNotOptimize(world.rows(1, "TOP;COLUMN;cpu_pct;ROWS;10")); },
        [&] { benchmark::DoNotOptimize(world.rows(1, "")); }, {"top", "plain", "ratio_top"});
}

BENCHMARK(BM_TopTenAgainstPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SortedAgainstPlain(benchmark::State& state) {
    MethodWorld world;
    timePaired(
        state, world, world.start() && world.rows(1, "TOP;COLUMN;cpu_pct") == Large, Large,
        [&] { benchmark::DoNotOptimize(world.rows(1, "TOP;COLUMN;cpu_pct")); },
        [&] { benchmark::DoNotOptimize(world.rows(1, "")); }, {"sorted", "plain", "ratio_sorted"});
}

BENCHMARK(BM_SortedAgainstPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

ZEV_BENCHMARK_MAIN();
