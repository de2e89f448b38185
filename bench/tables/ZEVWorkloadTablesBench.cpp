// Times ZEVWKLDD requests through the framework's test API over the workload delays of one
// server: 100 000 detail anchors against 1 000 (run 100 times, so both batches build 100 000
// rows). The counter "ratio" is the per-row cost at 100 000 over that at 1 000; it is to
// stay near 1 (a walk that grew with the square of the anchors would make it 100). The timed
// requests carry a filter no row passes: each row is built and tested, but the framework
// keeps none, so a 124 MB answer in the framework's own row store is not counted as the
// table's cost.
#include "TablesBenchWorld.h"

#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVWorkloadTables.h"
#include "bench/support/QuietAgentLog.h"

#include <string>

namespace {

const int Small = 1000;
const int Large = 100000;

// The table tests' agent with two running servers: `small` carries 1 000 delays of its
// workloads, `large` 100 000, each an anchor of its own (its SQL text differs).
class DelayWorld : public TablesBenchWorld {
public:
    DelayWorld() : TablesBenchWorld(ZEVWorkloadTables::group(), &ZEVWorkloadSamples::registerSampleClasses) {}
    bool start() {
        return TablesBenchWorld::start(
                   "<MonitorAppServer Name=\"small\"/>\n<MonitorAppServer Name=\"large\"/>\n", 6, {Small, Large},
                   [&](int s, int d) {
                       return proftables::Frame{32,
                                                {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, 4711 + s},
                                                 {700, 1}, {750, 14}, {753, 1 + d % 7}, {754, 100 + d % 1000},
                                                 {755, 40}, {761, 6000}},
                                                {{701, "Shop"},
                                                 {702, "/shop/page" + std::to_string(d / 100)},
                                                 {751, "SELECT * FROM ORDERS WHERE ID = " + std::to_string(d)},
                                                 {752, "jdbc/ShopDB"}}};
                   }) &&
               rows(0, false) == Small && rows(1, false) == Large;
    }
    // The row count of one ZEVWKLDD request on the server; `built` asks only for a delay
    // that never occurred, so every row is built and none kept.
    int rows(int server, bool built = true) {
        RequestDetail detail = on(server);
        if (built) detail.AddTextPredicate("NUM_OCCUR", INTF_LT, "0");
        return rowCount("ZEVWKLDD", detail);
    }
};

void BM_DelayRequestGrowth(benchmark::State& state) {
    DelayWorld world;
    timePaired(
        state, world, world.start(), Large, [&] { benchmark::DoNotOptimize(world.rows(1)); },
        [&] {
            for (int i = 0; i < Large / Small; ++i) benchmark::DoNotOptimize(world.rows(0));
        },
        {"large", "small", "ratio"});
}

BENCHMARK(BM_DelayRequestGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

ZEV_BENCHMARK_MAIN();
