// Times one ZEVEJBMTD request through the framework's test API over 10 000 EJB-method
// samples filed under one running server (each filed twice, an interval apart, so every
// row has its rates), against copying the request's 10 000 rows one by one into a buffer.
// The counter "ratio_to_copy" is the request's median time over the copy's; it is to stay
// at or below 50.
#include "ServerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVServerTables.h"
#include "bench/support/PairedTiming.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const int Methods = 10000;

// The agent of the application-server tests, with one running server carrying the samples.
class QueryWorld : public AppServerAgent {
public:
    void TestBody() override {}
    bool start() {
        SetUp();
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n");
        if (!agent) return false;
        ZEVPMISamples::registerClasses();
        ZEVServerTables::registerTables();
        if (ZEVTableLoader::loadTables() < 9) return false;
        auto made = makeServer("server1", ZEVApplicationServerBase::Running);
        server = made.get();
        agent->defineNewAppServer(made.release());
        for (int m = 0; m < Methods; ++m) {
            const std::string names = "cont_name=Container" + std::to_string(m / 1000) + "\nbean_name=Bean" +
                                      std::to_string(m / 10) + "\nmthd_name=method" + std::to_string(m) +
                                      "\nbeanm_il=3\n";
            fileRecord(*server, 6, (names + "methodCalls=100\nmethodRt=500/100\n").c_str(), clockNow - 60, 1);
            fileRecord(*server, 6,
                       (names + "methodCalls=" + std::to_string(160 + m % 97) + "\nmethodRt=900/160\n").c_str(),
                       clockNow, 2);
        }
        return true;
    }
    void stop() {
        FrameworkTest::Reset();
        deleteServerTableManagers();
        ZEVTableLoader::reset();
        TearDown();
    }
    RequestDetail request() const {
        RequestDetail detail;
        detail.AddSubnode(server->getSubnodeName());
        return detail;
    }

private:
    ZEVApplicationServerBase* server = nullptr;
};

void BM_EJBMethodRequest(benchmark::State& state) {
    QueryWorld world;
    if (!world.start()) {
        state.SkipWithError("the agent or its tables did not start");
        world.stop();
        return;
    }
    const RequestDetail detail = world.request();
    std::vector<std::string> rows;
    {
        auto first = FrameworkTest::Open("ZEVEJBMTD", detail);
        if (first && first->TakeSample()) rows = first->Rows();
    }
    if (rows.size() != static_cast<std::size_t>(Methods)) {
        state.SkipWithError("the request did not answer one row per method");
        world.stop();
        return;
    }
    std::vector<char> copy(rows.size() * rows[0].size());
    PairedTiming timing;
    for (auto _ : state) {
        timing.batch(
            [&] {
                auto request = FrameworkTest::Open("ZEVEJBMTD", detail);
                benchmark::DoNotOptimize(request->TakeSample());
                benchmark::DoNotOptimize(request->RowCount());
            },
            [&] {
                char* out = copy.data();
                for (const std::string& row : rows) {
                    std::memcpy(out, row.data(), row.size());
                    out += row.size();
                }
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
    }
    timing.report(state, Methods, "request", "copy", "ratio_to_copy");
    world.stop();
}

BENCHMARK(BM_EJBMethodRequest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
