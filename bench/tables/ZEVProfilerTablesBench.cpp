// Times ZEVMETHD requests through the framework's test API over the method samples of one
// server: 100 000 samples against 1 000 (run 100 times, so both batches build 100 000
// rows). The counter "ratio" is the per-row cost at 100 000 over that at 1 000; it is to
// stay below 3 (a cost growing with the square of the samples would make it 100). And a
// "TOP;COLUMN;cpu_pct;ROWS;10" request against the plain one at 100 000 ("ratio_top", to
// stay below 5): the sort may cost, the ten rows it keeps save their building.
#include "ProfilerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "bench/support/PairedTiming.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const int Small = 1000;
const int Large = 100000;

// The agent of the table tests with two running servers: `small` carries 1 000 method
// samples, `large` 100 000.
class MethodWorld : public AppServerAgent {
public:
    void TestBody() override {}
    bool start() {
        SetUp();
        startAgent("<MonitorAppServer Name=\"small\"/>\n<MonitorAppServer Name=\"large\"/>\n");
        if (!agent) return false;
        ZEVProfilerSamples::registerSampleClasses();
        ZEVProfilerTables::registerTables();
        if (ZEVTableLoader::loadTables() < 4) return false;
        const char* names[] = {"small", "large"};
        const int counts[] = {Small, Large};
        for (int s = 0; s < 2; ++s) {
            auto* server = new proftables::ProfilerTableServer(names[s], ZEVApplicationServerBase::Running,
                                                               4711 + static_cast<unsigned>(s));
            server->init();
            agent->defineNewAppServer(server);
            subnodes[s] = server->getSubnodeName();
            std::vector<proftables::Frame> frames;
            frames.reserve(static_cast<std::size_t>(counts[s]));
            for (int m = 0; m < counts[s]; ++m)
                frames.push_back({11,
                                  {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, 4711 + s}, {2, m % 50},
                                   {304, m % 13}, {310, 1000}, {321, (m * 7919) % 1000}, {322, m % 1000}},
                                  {{10, "com/shop/Class" + std::to_string(m / 100)},
                                   {11, "method" + std::to_string(m)},
                                   {320, "()V"}}});
            if (proftables::filePoll(*server, frames, 1) != counts[s]) return false;
        }
        return rows(0, "") == Small && rows(1, "") == Large;
    }
    void stop() {
        FrameworkTest::Reset();
        ZEVProfilerTables::group().releaseManagers();
        ZEVTableLoader::reset();
        TearDown();
    }
    // The row count of one ZEVMETHD request on the server, with PARMA when given.
    int rows(int server, const std::string& parma) {
        RequestDetail detail;
        detail.AddSubnode(subnodes[server]);
        if (!parma.empty()) detail.AddParma(parma);
        auto request = FrameworkTest::Open("ZEVMETHD", detail);
        return request && request->TakeSample() ? request->RowCount() : -1;
    }

private:
    std::string subnodes[2];
};

void BM_MethodRequestGrowth(benchmark::State& state) {
    MethodWorld world;
    if (!world.start()) {
        state.SkipWithError("the agent, its tables or its samples did not start");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.batch([&] { benchmark::DoNotOptimize(world.rows(1, "")); },
                     [&] {
                         for (int i = 0; i < Large / Small; ++i) benchmark::DoNotOptimize(world.rows(0, ""));
                     });
    }
    timing.report(state, Large, "large", "small", "ratio");
    world.stop();
}

BENCHMARK(BM_MethodRequestGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TopTenAgainstPlain(benchmark::State& state) {
    MethodWorld world;
    if (!world.start() || world.rows(1, "TOP;COLUMN;cpu_pct;ROWS;10") != 10) {
        state.SkipWithError("the agent, its tables or its samples did not start");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.batch([&] { benchmark::DoNotOptimize(world.rows(1, "TOP;COLUMN;cpu_pct;ROWS;10")); },
                     [&] { benchmark::DoNotOptimize(world.rows(1, "")); });
    }
    timing.report(state, Large, "top", "plain", "ratio_top");
    world.stop();
}

BENCHMARK(BM_TopTenAgainstPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
