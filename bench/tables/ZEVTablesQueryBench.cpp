// Times one ZEVEJBMTD request through the framework's test API over 10 000 EJB-method
// samples filed under one running server (each filed twice, an interval apart, so every
// row has its rates), against copying the request's 10 000 rows one by one into a buffer.
// The counter "ratio_to_copy" is the request's median time over the copy's; it is to stay
// at or below 50.
//
// And the road's options: a 10 000-row request of a table with a row-number column and a
// sample test against the same request of a table without them ("ratio_options", to stay
// at or below 1.2).
#include "ServerTablesKit.h"
#include "TestTables.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVServerTables.h"
#include "bench/support/PairedTiming.h"
#include "bench/support/QuietAgentLog.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

ZEV_TRACE_UNIT("ZEVTBNCH");

// Two tables alike but for the row-number column and the sample test of the second.
#define ZVBENCH_COLUMNS(X, numberSource)                                                           \
    ZEV_PREFIX_A(X)                                                                                \
    X(res_name, CHAR, 32, 660, zevcol::stringKey(6))                                               \
    X(calls, INT, 4, 692, zevcol::value(65))                                                       \
    X(rte_calls, INT, 4, 696, zevcol::rate(65))                                                    \
    X(size, INT, 4, 700, zevcol::value(62))                                                        \
    X(row_num, INT, 4, 704, numberSource)                                                          \
    ZEV_ILTYPE_RESERVED(X, 1, 708)
#define ZVBENCHP_COLUMNS(X) ZVBENCH_COLUMNS(X, zevcol::notWritten())
#define ZVBENCHO_COLUMNS(X) ZVBENCH_COLUMNS(X, zevcol::rowNumber(zevcol::PerPass))
ZEV_TABLE_CLASSES(zvbenchp, ZVBENCHP_COLUMNS, )
ZEV_TABLE_CLASSES(zvbencho, ZVBENCHO_COLUMNS, )

namespace {
// Keeps a sample only where its field 62 is non-negative; every sample filed at tick 2 carries 62
// = r, so all 10 000 pass, and ZVBENCHO can still answer one row per resource.
bool sized(vuaxo&, const ZEVSample& sample, const ZEVApplicationServerBase*) {
    return sample.getNumericData(62) >= 0;
}
constexpr ZEVTableDescription::Identity zvbenchpIdentity{
    "@(#) AXO: ZEV.ZVBENCHP, version: 0001 on 12/14/26 09:00:00", 10, 736, 20,
    ZEVTableDescription::SortOnKey};
// Same identity values as ZVBENCHP, with `sized` attached as the sample test, so only this table
// runs the test.
constexpr auto zvbenchoIdentity = ZEVTableDescription::Identity{
    "@(#) AXO: ZEV.ZVBENCHO, version: 0001 on 12/14/26 09:00:00", 10, 736, 20,
    ZEVTableDescription::SortOnKey}.withSampleTest(&sized);
// Both tables share these empty filter and keyword arrays, so no request option separates them
// beyond the row-number column and the sample test.
constexpr std::array<const char*, 0> zvbenchFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvbenchExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zvbenchp, ZVBENCHP, ZVBENCHP_COLUMNS, zvbenchpIdentity, zvbenchFilters,
                 zvbenchExtraKeywords)
ZEV_TABLE_DEFINE(zvbencho, ZVBENCHO, ZVBENCHO_COLUMNS, zvbenchoIdentity, zvbenchFilters,
                 zvbenchExtraKeywords)
ZEVResourceAnchor* zev_zvbenchp_agent::buildQueryAnchor(const ZEVTableFilterValues&) {
    // Both anchors ask for sample type 10, the type under which start() files the resource
    // samples.
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(10), "");
}
ZEVResourceAnchor* zev_zvbencho_agent::buildQueryAnchor(const ZEVTableFilterValues&) {
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(10), "");
}

namespace {

// The skip checks in both benchmarks require exactly these row counts, and `report` divides the
// batch medians by them.
const int Methods = 10000;
const int Resources = 10000;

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
        // Start fails unless the loader reports at least 9 loaded tables after the PMI sample
        // classes and server tables are registered just above.
        if (ZEVTableLoader::loadTables() < 9) return false;
        auto made = makeServer("server1", ZEVApplicationServerBase::Running);
        // The agent is handed ownership through release(); the world keeps only this pointer for
        // filing samples and for request().
        server = made.get();
        agent->defineNewAppServer(made.release());
        // The two bench tables are initialised only after the server is defined; a non-zero result
        // from either stops start.
        if (zev_zvbenchp_init() != 0 || zev_zvbencho_init() != 0) return false;
        // Each resource is filed twice, 60 seconds apart, at ticks 1 and 2, so rte_calls has two
        // points. For r = 200: calls go from 100 to 100 + 200 % 97 = 106, and size is 200.
        for (int r = 0; r < Resources; ++r) {
            const std::string name = "resource" + std::to_string(r);
            TableSample* before = new TableSample(10, name.c_str(), clockNow - 60);
            before->saveNumericData(65, 100);
            server->saveSample(before, ZEVResourceAnchor::NormalSample, 1);
            TableSample* now = new TableSample(10, name.c_str(), clockNow);
            now->saveNumericData(65, 100 + r % 97);
            now->saveNumericData(62, r);
            server->saveSample(now, ZEVResourceAnchor::NormalSample, 2);
        }
        // The EJB method records share container, bean and method names across both ticks. For m =
        // 1234 they name Container1, Bean123 and method1234, and calls rise from 100 to 160 + 1234
        // % 97 = 230.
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
    // Called after a failed start as well. exchange(nullptr) leaves the managers null, so deleting
    // them again later deletes nothing.
    void stop() {
        FrameworkTest::Reset();
        deleteServerTableManagers();
        delete zev_zvbenchp_static_manager.exchange(nullptr);
        delete zev_zvbencho_static_manager.exchange(nullptr);
        ZEVTableLoader::reset();
        TearDown();
    }
    // Used only after start succeeded, when `server` has been set.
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
        // One untimed request supplies the rows the copy baseline moves and proves the table
        // answers before the loop.
        if (first && first->TakeSample()) rows = first->Rows();
    }
    if (rows.size() != static_cast<std::size_t>(Methods)) {
        state.SkipWithError("the request did not answer one row per method");
        world.stop();
        return;
    }
    // Allocated once, outside the timed loop, so the baseline batch times only the memcpy of the
    // rows.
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
                // Both calls keep the compiler from dropping the copy, whose result is never read.
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
    }
    // Each median is divided by 10 000, giving nanoseconds per row; the ratio is the request
    // median over the copy median.
    timing.report(state, Methods, "request", "copy", "ratio_to_copy");
    world.stop();
}

BENCHMARK(BM_EJBMethodRequest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RowNumbersAndSampleTest(benchmark::State& state) {
    QueryWorld world;
    if (!world.start()) {
        state.SkipWithError("the agent or its tables did not start");
        world.stop();
        return;
    }
    const RequestDetail detail = world.request();
    // Gives -1 for a refused or failed request, so the checks below can never match it.
    auto rowsOf = [&](const char* table) {
        auto request = FrameworkTest::Open(table, detail);
        return request && request->TakeSample() ? request->RowCount() : -1;
    };
    // A row count below 10 000 on ZVBENCHO would mean the sample test dropped samples, and the
    // comparison would no longer time the same rows.
    if (rowsOf("ZVBENCHO") != Resources || rowsOf("ZVBENCHP") != Resources) {
        state.SkipWithError("a request did not answer one row per resource");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        // Each batch times the table with the row-number column and the sample test first, then
        // the plain table.
        timing.batch([&] { benchmark::DoNotOptimize(rowsOf("ZVBENCHO")); },
                     [&] { benchmark::DoNotOptimize(rowsOf("ZVBENCHP")); });
    }
    // Per-row medians of both tables; ratio_options is the ZVBENCHO median over the ZVBENCHP
    // median.
    timing.report(state, Resources, "options", "plain", "ratio_options");
    world.stop();
}

BENCHMARK(BM_RowNumbersAndSampleTest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

ZEV_BENCHMARK_MAIN();
