// Times a ZEVIFWSM request that names all six keys of one running request (process, type,
// both workload names, work id and thread) over the in-flight anchors of one server:
// 100 000 anchors against 100. The counter "ratio" is the request's cost over 100 000
// anchors against that over 100; near 1, since a query naming every key is one lookup, not
// a walk of the anchors (a walk would make it near 1000).
#include "InflightTablesKit.h"
#include "TablesBenchWorld.h"

#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVInflightTables.h"
#include "bench/support/QuietAgentLog.h"

#include <string>

namespace {

const int Small = 100;
const int Large = 100000;

// The table tests' agent with two running servers: `small` carries 100 running requests,
// `large` 100 000, each under its own in-flight anchor.
class InflightWorld : public TablesBenchWorld {
public:
    InflightWorld() : TablesBenchWorld(ZEVInflightTables::group(), &ZEVWorkloadSamples::registerSampleClasses) {}
    bool start() {
        return TablesBenchWorld::start("<MonitorAppServer Name=\"small\" JVMProfilerSampleInterval=\"0\"/>\n"
                                       "<MonitorAppServer Name=\"large\" JVMProfilerSampleInterval=\"0\"/>\n",
                                       4, {Small, Large},
                                       [&](int s, int r) {
                                           return inflighttables::inflightSummary(
                                               4711 + static_cast<unsigned>(s), clockNow,
                                               {"WebContainer : " + std::to_string(r % 50), 1000 + r, 3, 2500, 1000});
                                       }) &&
               rows(0) == 1 && rows(1) == 1;
    }
    // The row count of a ZEVIFWSM request naming every key of the server's request 77.
    int rows(int server) {
        RequestDetail detail = on(server);
        detail.AddIntegerPredicate("I6", INTF_EQ, 4711 + server)
            .AddIntegerPredicate("I7", INTF_EQ, 1)
            .AddTextPredicate("I8", INTF_EQ, "DefaultApplication")
            .AddTextPredicate("I9", INTF_EQ, "/shop/report")
            .AddIntegerPredicate("I13", INTF_EQ, 1077)
            .AddTextPredicate("I10", INTF_EQ, "WebContainer : 27");
        return rowCount("ZEVIFWSM", detail);
    }
};

void BM_DirectLookupOverGrowingAnchors(benchmark::State& state) {
    InflightWorld world;
    timePaired(
        state, world, world.start(), 1, [&] { benchmark::DoNotOptimize(world.rows(1)); },
        [&] { benchmark::DoNotOptimize(world.rows(0)); }, {"large", "small", "ratio"});
}

BENCHMARK(BM_DirectLookupOverGrowingAnchors)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

ZEV_BENCHMARK_MAIN();
