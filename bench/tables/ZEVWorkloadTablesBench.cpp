// Times ZEVWKLDD requests through the framework's test API over the workload delays of one
// server: 100 000 detail anchors against 1 000 (run 100 times, so both batches build 100 000
// rows). The counter "ratio" is the per-row cost at 100 000 over that at 1 000; it is to
// stay near 1 (a walk that grew with the square of the anchors would make it 100). The timed
// requests carry a filter no row passes: each row is built and tested, but the framework
// keeps none, so a 124 MB answer in the framework's own row store is not counted as the
// table's cost.
#include "ProfilerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVWorkloadTables.h"
#include "bench/support/PairedTiming.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const int Small = 1000;
const int Large = 100000;

// The agent of the table tests with two running servers: `small` carries 1 000 delays of
// its workloads, `large` 100 000, each an anchor of its own (its SQL text differs).
class DelayWorld : public AppServerAgent {
public:
    void TestBody() override {}
    bool start() {
        SetUp();
        startAgent("<MonitorAppServer Name=\"small\"/>\n<MonitorAppServer Name=\"large\"/>\n");
        if (!agent) return false;
        ZEVWorkloadSamples::registerSampleClasses();
        ZEVWorkloadTables::registerTables();
        if (ZEVTableLoader::loadTables() < 6) return false;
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
            for (int d = 0; d < counts[s]; ++d)
                frames.push_back({32,
                                  {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, 4711 + s}, {700, 1},
                                   {750, 14}, {753, 1 + d % 7}, {754, 100 + d % 1000}, {755, 40},
                                   {761, 6000}},
                                  {{701, "Shop"},
                                   {702, "/shop/page" + std::to_string(d / 100)},
                                   {751, "SELECT * FROM ORDERS WHERE ID = " + std::to_string(d)},
                                   {752, "jdbc/ShopDB"}}});
            if (proftables::filePoll(*server, frames, 1) != counts[s]) return false;
        }
        return rows(0, false) == Small && rows(1, false) == Large;
    }
    void stop() {
        FrameworkTest::Reset();
        ZEVWorkloadTables::group().releaseManagers();
        ZEVTableLoader::reset();
        TearDown();
    }
    // The row count of one ZEVWKLDD request on the server; `built` asks only for a delay
    // that never occurred, so every row is built and none kept.
    int rows(int server, bool built = true) {
        RequestDetail detail;
        detail.AddSubnode(subnodes[server]);
        if (built) detail.AddTextPredicate("NUM_OCCUR", INTF_LT, "0");
        auto request = FrameworkTest::Open("ZEVWKLDD", detail);
        return request && request->TakeSample() ? request->RowCount() : -1;
    }

private:
    std::string subnodes[2];
};

void BM_DelayRequestGrowth(benchmark::State& state) {
    DelayWorld world;
    if (!world.start()) {
        state.SkipWithError("the agent, its tables or its samples did not start");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.batch([&] { benchmark::DoNotOptimize(world.rows(1)); },
                     [&] {
                         for (int i = 0; i < Large / Small; ++i) benchmark::DoNotOptimize(world.rows(0));
                     });
    }
    timing.report(state, Large, "large", "small", "ratio");
    world.stop();
}

BENCHMARK(BM_DelayRequestGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
