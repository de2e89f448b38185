// Times a console QUERY of the framework's sample table, from the request line to the last
// line written, with a writer that only counts what it is given: the answer's making and
// layout without a client's socket. The figures are the time per answer and per row, and the
// answer's bytes ("answer_bytes"), for 100 and 60 000 rows whose widest name comes last, laid
// out in columns and as the table's own print (FORMAT=PRINTSELF).
#include "platform/framework/AXO.h"
#include "platform/framework/ConsoleSession.h"
#include "platform/framework/FrameworkTest.h"
#include "tests/platform/framework/SampleTables.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Times one console request of `line` against `count` rows of the sample table.
static void consoleAnswer(benchmark::State& state, const char* line) {
    const int count = static_cast<int>(state.range(0));
    FrameworkTest::Reset();
    SampleTables::Register();
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    std::vector<SampleTables::Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({"n1", "method" + std::to_string(i % 100000), i * 37 % 100000});
    rows.back().name = "the-widest-name";
    SampleTables::SetRows(rows);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        ConsoleSession::Run(
            line,
            [&](const std::string& line) {
                bytes += line.size() + 1;
                return true;
            },
            [] { return false; }, ConsoleIdentity{0, "root"});
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * count);
    SampleTables::Unregister();
    FrameworkTest::Reset();
}
static void BM_ConsoleQuery(benchmark::State& state) { consoleAnswer(state, "QUERY SAMPLE"); }
BENCHMARK(BM_ConsoleQuery)->Arg(100)->Arg(60000)->Unit(benchmark::kMillisecond);

// The table's own print of the same rows, a line for each, as a table prints its result buffer.
static void BM_ConsolePrintSelf(benchmark::State& state) { consoleAnswer(state, "QUERY SAMPLE FORMAT=PRINTSELF"); }
BENCHMARK(BM_ConsolePrintSelf)->Arg(100)->Arg(60000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
