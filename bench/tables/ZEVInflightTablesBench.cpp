// Times a ZEVIFWSM request that names all six keys of one running request (process, type,
// both workload names, work id and thread) over the in-flight anchors of one server:
// 100 000 anchors against 100. The counter "ratio" is the request's cost over 100 000
// anchors against that over 100; near 1, since a query naming every key is one lookup, not
// a walk of the anchors (a walk would make it near 1000).
#include "InflightTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVInflightTables.h"
#include "bench/support/PairedTiming.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const int Small = 100;
const int Large = 100000;

// The agent of the table tests with two running servers: `small` carries 100 running
// requests, `large` 100 000, each under its own in-flight anchor.
class InflightWorld : public AppServerAgent {
public:
    void TestBody() override {}
    bool start() {
        SetUp();
        startAgent("<MonitorAppServer Name=\"small\" JVMProfilerSampleInterval=\"0\"/>\n"
                   "<MonitorAppServer Name=\"large\" JVMProfilerSampleInterval=\"0\"/>\n");
        if (!agent) return false;
        ZEVWorkloadSamples::registerSampleClasses();
        ZEVInflightTables::registerTables();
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
            for (int r = 0; r < counts[s]; ++r)
                frames.push_back(inflighttables::inflightSummary(
                    4711 + static_cast<unsigned>(s), clockNow,
                    {"WebContainer : " + std::to_string(r % 50), 1000 + r, 3, 2500, 1000}));
            if (proftables::filePoll(*server, frames, 1) != counts[s]) return false;
        }
        return rows(0) == 1 && rows(1) == 1;
    }
    void stop() {
        FrameworkTest::Reset();
        ZEVInflightTables::group().releaseManagers();
        ZEVTableLoader::reset();
        TearDown();
    }
    // The row count of a ZEVIFWSM request naming every key of the server's request 77.
    int rows(int server) {
        RequestDetail detail;
        detail.AddSubnode(subnodes[server])
            .AddIntegerPredicate("I6", INTF_EQ, 4711 + server)
            .AddIntegerPredicate("I7", INTF_EQ, 1)
            .AddTextPredicate("I8", INTF_EQ, "DefaultApplication")
            .AddTextPredicate("I9", INTF_EQ, "/shop/report")
            .AddIntegerPredicate("I13", INTF_EQ, 1077)
            .AddTextPredicate("I10", INTF_EQ, "WebContainer : 27");
        auto request = FrameworkTest::Open("ZEVIFWSM", detail);
        return request && request->TakeSample() ? request->RowCount() : -1;
    }

private:
    std::string subnodes[2];
};

void BM_DirectLookupOverGrowingAnchors(benchmark::State& state) {
    InflightWorld world;
    if (!world.start()) {
        state.SkipWithError("the agent, its tables or its samples did not start");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.batch([&] { benchmark::DoNotOptimize(world.rows(1)); },
                     [&] { benchmark::DoNotOptimize(world.rows(0)); });
    }
    timing.report(state, 1, "large", "small", "ratio");
    world.stop();
}

BENCHMARK(BM_DirectLookupOverGrowingAnchors)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
