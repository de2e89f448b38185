// The profiler tables of threads, methods, contention and method summaries over a real
// agent: collector frames from the test peer's own encoder, decoded and filed as polls file
// them (method summaries by the poll's summarising), and requests through the framework's
// test API: metadata, golden rows, the CPU figures of threads, the query anchors each
// filter builds, the sample kinds and new-sample flags asked for, sorts and row limits.
#include "ComponentTraceArguments.h"
#include "RowBytes.h"
#include "TableChecks.h"
#include "GoldenListing.h"
#include "ProfilerTablesKit.h"
#include "RoadRecorder.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVCONTNTable.h"
#include "agent/tables/ZEVMETHDTable.h"
#include "agent/tables/ZEVMETHSTable.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "agent/tables/ZEVTHREADTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace proftables;
using Server = ZEVApplicationServerBase;
using RoadServer = RoadRecorder<ProfilerTableServer>;

// The fixture's second poll, from int_time on, the pid zeroed (host byte order).
const char* const GoldenThread =
    "3c0000000000000003000000576562436f6e7461696e6572203a20332020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020206d61696e20202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202057656243"
    "6f6e7461696e657220202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020200c0000002c01000009000000c2010000b004000000800100fa0000006400000096000000"
    "204e0000e8030000fa0000001e0000002d0000002c010000881300005300000014000000ffffffffffffffffffffffff"
    "ffffffffffffffffffffffff";
// Hex image of the ZEVMETHD row of the same poll from int_time (row offset 656) on; the test
// zeroes the four bytes at row offset 660 before comparing, so one string serves both servers'
// pids.
const char* const GoldenMethod =
    "3c0000000000000003000000636f6d2f73686f702f636172742f4f726465725365727669636520202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020202020206164644c"
    "696e65202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020284c6a6176612f6c616e672f537472696e673b49"
    "295620202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020200500000096000000030000005a0000009001000000800000780000005000000096000000"
    "5a0000000a1a0000e803000078000000500000002c010000ffffffffffffffffffffffffffffffffffffffffffffffff";
// Hex image of the ZEVCONTN row of that poll, compared the same way as the method row, with the
// pid bytes at 660 zeroed first.
const char* const GoldenContention =
    "3c00000000000000030000006a6176612f7574696c2f486173687461626c652020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020202020202020202020202020202020202020202020202020202020202020202020636f6d2f"
    "73686f702f636172742f4f72646572536572766963652020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020206164644c696e6520202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020284c6a6176612f6c616e672f537472696e673b4929562020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202004000000"
    "b4000000b4000000020000004600000046000000ffffffffffffffffffffffffffffffffffffffffffffffff";
// Hex image of the ZEVMETHS row from int_time on; this table is checked with a pid offset of 0, so
// nothing is zeroed and both servers must produce exactly this image.
const char* const GoldenSummary =
    "0000000000000000636f6d2f73686f702f636172742f4f72646572536572766963652020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020206164644c696e6520"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020284c6a6176612f6c616e672f537472696e673b4929562020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020200500000096000000030000005a00000090010000008000007800000050000000960000005a000000"
    "00000000e80300007800000050000000ffffffffffffffffffffffffffffffffffffffffffffffff";

// Process ids that build() pairs with server1 and server2; the golden test reads them back at row
// offset 660 to tell the two servers' rows apart.
constexpr unsigned Pid1 = 4711;
constexpr unsigned Pid2 = 4712;

// Fixture over two application servers wrapped in RoadRecorder, which records each getSamples call
// (callsOfType) and counts on-demand polls (onDemandPolls); the road tests clear both before each
// case and read them after.
class ProfilerTables : public TwoServerTables<RoadServer> {
protected:
    // Registers the profiler sample classes once for the suite, before any test files a collector
    // frame that has to be decoded into them.
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    void SetUp() override {
        // The base set-up runs first; the trace variable is then removed so a value left in the
        // environment does not reach the test.
        AppServerAgent::SetUp();
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
    }
    void TearDown() override {
        // Profiler tables are released before the base tear-down runs, and the variable is cleared
        // again so a test that set it does not pass it on to the next one.
        releaseTables(ZEVProfilerTables::group());
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        AppServerAgent::TearDown();
    }

    // Two running servers that keep history and answer every query with a fresh poll when
    // the flag allows (so the recorder tells the flag), the tables loaded as the agent
    // loads them; with `fixture`, both polls of the fixture filed on each.
    void build(bool fixture = true) {
        // Both servers must start with the profiler group loaded; asserting the count stops the
        // test here rather than at a later lookup on a missing table.
        ASSERT_EQ(startOnTwo({"server1", "server2"}, ZEVProfilerTables::group()), 4);
        const unsigned pids[] = {Pid1, Pid2};
        // Pairs each server name with the pid at the same index, so server1's rows carry Pid1 and
        // server2's carry Pid2.
        addServers({"server1", "server2"}, pids);
        if (fixture)
            for (int i = 0; i < 2; ++i) {
                // Poll 1 is filed before poll 2 on each server; the golden rows and the PrintSelf
                // values are those of the later, second poll.
                filePoll(*servers[i], fixturePoll(pids[i], 1, clockNow), 1);
                filePoll(*servers[i], fixturePoll(pids[i], 2, clockNow), 2);
            }
    }
};

// ---- metadata ------------------------------------------------------------------------------

// Columns, row sizes, allocation defaults and keyword tables, as the golden listing in
// tests/agent/tables/golden/profiler_tables.txt transcribes them from the catalogues.
TEST_F(ProfilerTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    // No fixture polls: the listing covers metadata only, so no rows are needed.
    build(false);
    expectGoldenListing(ZEVProfilerTables::group());
}

TEST_F(ProfilerTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build(false);
    // Each entry gives table, column index, name, byte offset, width and type; an index one past
    // the last column (34, 31, 23, 29) and -1 must answer no name and offset 0.
    tablechecks::expectColumnInfo({
        {"ZEVTHREAD", 7, "thread_nam", 668, 64, COLUMNINFO_TYPE_CHAR},
        {"ZEVTHREAD", 33, "dummy_6", 952, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVTHREAD", 34, nullptr, 0},
        {"ZEVMETHD", 7, "clas_name", 668, 128, COLUMNINFO_TYPE_CHAR},
        {"ZEVMETHD", 30, "dummy_6", 1132, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVMETHD", 31, nullptr, 0},
        {"ZEVCONTN", 7, "mclas_name", 668, 128, COLUMNINFO_TYPE_CHAR},
        {"ZEVCONTN", 22, "dummy_6", 1224, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVCONTN", 23, nullptr, 0},
        {"ZEVMETHS", 6, "clas_name", 664, 128, COLUMNINFO_TYPE_CHAR},
        {"ZEVMETHS", 28, "dummy_6", 1124, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVMETHS", 29, nullptr, 0},
        {"ZEVMETHS", -1, nullptr, 0},
    });
}

// A predicate reads its own column's bytes; a name the table lacks, or one in lower case,
// never holds.
TEST_F(ProfilerTables, PredicatesCompareTheirOwnColumnsAndNoOther) {
    build(false);
    // Each entry names a table, a predicate column, the byte offset tested and whether it holds
    // there: CLAS_NAME holds at 668 in ZEVMETHD, but in ZEVCONTN only at 796 because MCLAS_NAME
    // takes 668, and in ZEVMETHS at 664.
    tablechecks::expectPredicates({
        {"ZEVMETHD", "pid", 660, 0},
        {"ZEVMETHD", "THREAD_NAM", 668, 0},
        {"ZEVMETHD", "CLAS_NAME", 668, 1},
        {"ZEVCONTN", "MCLAS_NAME", 668, 1},
        {"ZEVCONTN", "MCLAS_NAME", 796, 0},
        {"ZEVCONTN", "CLAS_NAME", 796, 1},
        {"ZEVCONTN", "CLAS_NAME", 668, 0},
        {"ZEVMETHS", "CLAS_NAME", 664, 1},
        {"ZEVMETHS", "THREAD_ID", 664, 0},
        {"ZEVMETHS", "NUM_CYCLE", 664, 0},
        {"ZEVTHREAD", "THREAD_NAM", 668, 1},
    });
}

// PrintSelf's traced lines for the single ZEVMETHS row must equal a listing built from the live
// table and row: header, sample identity, then a data block with count, allocation and every
// column.
TEST_F(ProfilerTables, PrintSelfListsEveryColumnOfEveryRowWithTheTablesAllocationSize) {
    // The fixture is filed so ZEVMETHS holds one summarised row of server1 to print.
    build();
    RequestDetail detail = one();
    auto request = FrameworkTest::Open("ZEVMETHS", detail);
    // TakeSample has to succeed before get() is cast to the ZEVMETHS agent class and its rows are
    // read.
    ASSERT_TRUE(request && request->TakeSample());
    auto* table = static_cast<zev_zevmeths_agent*>(request->get());
    ASSERT_EQ(table->NumDataItems(), 1);
    // The raw row is kept so the printed sdate_time can be compared with the row's own stamp,
    // which follows the clock.
    const std::string row = request->Rows()[0];

    // Flags are set before the capture is made and the configuration is reset after PrintSelf;
    // only lines from zev_zevmeths_base::PrintSelf are kept, so no other traced output enters the
    // comparison.
    TAV6_SetFlags("ZEV28AGT", 0x10);
    TAV6_Capture capture;
    table->PrintSelf();
    TAV6_Configure(nullptr);
    std::vector<std::string> printed;
    for (const TAV6_CapturedLine& line : capture.lines())
        if (line.function == "zev_zevmeths_base::PrintSelf") printed.push_back(line.text);

    char head[128];
    // The first printed line names the table's address, sequence number and handle, so it is built
    // from the live object rather than written as a literal.
    std::snprintf(head, sizeof head, "zev_zevmeths_base @%p <%u,%u>", static_cast<void*>(table),
                  table->SequenceNumber(), table->Handle());
    const zev_zevmeths_data_t* r = table->GetRow(0);
    // Character columns print blank-padded to their widths, 128 for the origin node and the three
    // names and 256 for server and node; int_time and pid print 0 for this row.
    std::vector<std::string> expected = {
        head,
        "\t::appl=ZEV,table=ZEVMETHS,interval=0,samptype=0",
        "\t_data {",
        "\t\tcount=1, allocated=" + std::to_string(table->NumRowsAllocated()) + ", allocSize=6",
        "\t\t{",
        "\t\toriginnode=\"" + padded(subnode(0), 128) + "\"",
        "\t\tserver_nam=\"" + padded("server1", 256) + "\"",
        "\t\tnode_name=\"" + padded(systemName, 256) + "\"",
        "\t\tsdate_time=\"" + row.substr(640, 16) + "\"",
        "\t\tint_time=0",
        "\t\tpid=0",
        "\t\tclas_name=\"" + padded(ClassName, 128) + "\"",
        "\t\tmeth_name=\"" + padded(MethodName, 128) + "\"",
        "\t\tmeth_sign=\"" + padded(MethodSignature, 128) + "\"",
    };
    // Integer lines take their values from the row itself in column order, the six dummies fixed
    // at -1; the two checks after the comparison pin those values to the poll, so the comparison
    // does not just echo the row.
    const std::pair<const char*, int> integers[] = {
        {"cont_evnt", r->cont_evnt}, {"monc_time", r->monc_time}, {"wait_evnt", r->wait_evnt},
        {"wait_time", r->wait_time}, {"heap_evnt", r->heap_evnt}, {"heap_byte", r->heap_byte},
        {"cpu_pct", r->cpu_pct},     {"cpui_pct", r->cpui_pct},   {"monc_pct", r->monc_pct},
        {"wait_pct", r->wait_pct},   {"rte_heap", r->rte_heap},   {"num_csamp", r->num_csamp},
        {"num_dbusy", r->num_dbusy}, {"num_ibusy", r->num_ibusy}, {"dummy_1", -1},
        {"dummy_2", -1},             {"dummy_3", -1},             {"dummy_4", -1},
        {"dummy_5", -1},             {"dummy_6", -1}};
    for (const auto& [name, value] : integers)
        expected.push_back(std::string("\t\t") + name + "=" + std::to_string(value));
    expected.push_back("\t\t}");
    expected.push_back("}");
    EXPECT_EQ(printed, expected);
    // The values the lines show are the poll's: 5 contentions, 400 heap events.
    EXPECT_EQ(r->cont_evnt, 5);
    EXPECT_EQ(r->heap_evnt, 400);
}

// ---- golden rows ---------------------------------------------------------------------------

// The second poll of the fixture, on both servers: each table's one row after the prefix's
// names and stamp (from int_time on), hex of the row bytes in host (little-endian) order.
TEST_F(ProfilerTables, EveryTableAnswersWithGoldenRowsOfBothServers) {
    // Both fixture polls are filed on each server, so each table answers with the second poll's
    // row per server.
    build();
    struct Golden {
        const char* table;
        std::size_t pidOffset;  // 0: no process id
        std::string image;      // from int_time on, the pid as 0
    };
    // ZEVMETHS has no pid column, so its image is compared whole; the other three carry the pid at
    // byte 660, four bytes into the image.
    const Golden goldens[] = {
        {"ZEVTHREAD", 660, GoldenThread},
        {"ZEVMETHD", 660, GoldenMethod},
        {"ZEVCONTN", 660, GoldenContention},
        {"ZEVMETHS", 0, GoldenSummary},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.table);
        // both() asks both subnodes; the index i assumes server1's row comes first when it checks
        // names and pids.
        const std::vector<std::string> rows = rowsOf(g.table, both());
        ASSERT_EQ(rows.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const std::string& row = rows[static_cast<std::size_t>(i)];
            // Prefix layout shared by all four tables: origin node 0–127, server name 128–383,
            // node name 384–639, then a 16-digit stamp at 640–655, checked only for digits because
            // it follows the clock.
            EXPECT_EQ(row.substr(0, 128), padded(subnode(i), 128));
            EXPECT_EQ(row.substr(128, 256), padded("server" + std::to_string(i + 1), 256));
            EXPECT_EQ(row.substr(384, 256), padded(systemName, 256));
            EXPECT_EQ(row.substr(640, 16).find_first_not_of("0123456789"), std::string::npos);
            // Everything from int_time (offset 656) on; where there is a pid, it is checked
            // against the server's own and then zeroed in the copy so one golden string fits both
            // servers.
            std::string image = row.substr(656);
            if (g.pidOffset) {
                EXPECT_EQ(integerAt(row, g.pidOffset), static_cast<int>(i == 0 ? Pid1 : Pid2));
                std::memset(&image[g.pidOffset - 656], 0, 4);
            }
            EXPECT_EQ(hex(image), g.image) << "server" << i + 1;
        }
    }
}

// ---- the thread table's figures --------------------------------------------------------------

// One thread per case, filed in one poll: the interval, the process's CPU time (key 316),
// the CPU sample counts (310, 311), and the heap and contention keys decide the row.
TEST_F(ProfilerTables, ThreadRowsComputeTheirCpuFiguresAndShowNoHeapValueAsZero) {
    // The test files its own poll, so server1 holds only the cases' frames.
    build(false);
    struct Case {
        const char* name;
        long long interval;
        std::map<int, long long> numbers;  // besides time, interval, pid and thread
        std::map<std::string, int> expected;
        std::string threadName = "worker";
    };
    // Figures are per mille. In the first case cpu_pct 250 is 250 of 1000 samples, as_cpup 83 is
    // 5000 ms over a 60 000 ms interval times 1000, rounded down, and as_th_cpup 20 is 83 × 250 /
    // 1000. With interval 1 and 100 000 000 ms, as_cpup is 100 000 000; times 500 gives 5 × 10^10,
    // whose low 32 bits read as −1 539 607 552, and /1000 gives −1 539 607.
    const std::vector<Case> cases = {
        {"60 s, 5000 ms of CPU, 25.0 %", 60, {{316, 5000}, {310, 1000}, {311, 250}},
         {{"int_time", 60}, {"as_cpu", 5000}, {"cpu_pct", 250}, {"as_cpup", 83}, {"as_th_cpup", 20}}},
        {"an interval of 0", 0, {{316, 5000}, {310, 1000}, {311, 250}},
         {{"int_time", 0}, {"cpu_pct", 250}, {"as_cpup", -1}, {"as_th_cpup", -1}}},
        {"no process CPU time", 60, {{310, 1000}, {311, 250}},
         {{"as_cpu", -1}, {"cpu_pct", 250}, {"as_cpup", -1}, {"as_th_cpup", -1}}},
        {"no CPU percentage", 60, {{316, 5000}},
         {{"cpu_pct", -1}, {"as_cpup", 83}, {"as_th_cpup", -1}}},
        {"the product wraps in 32 bits", 1, {{316, 100000000}, {310, 1000}, {311, 500}},
         {{"as_cpup", 100000000}, {"cpu_pct", 500}, {"as_th_cpup", -1539607}}},
        {"no heap keys", 60, {{316, 60}},
         {{"heap_evnt", 0}, {"heap_byte", 0}, {"rte_heap", 0}, {"cont_evnt", -1}, {"as_cpup", 1}}},
        {"heap keys", 60, {{308, 120}, {309, 4096}, {304, 3}},
         {{"heap_evnt", 120}, {"heap_byte", 4096}, {"rte_heap", 2000}, {"cont_evnt", 3}}},
        {"2^32 keeps its low 32 bits", 60, {{309, 4294967296LL}}, {{"heap_byte", 0}}},
        {"2^31 wraps", 60, {{309, 2147483648LL}}, {{"heap_byte", -2147483647 - 1}}},
        {"a 65-character name keeps 64", 60, {}, {}, std::string(64, 'n') + "X"},
    };
    // In the heap case rte_heap 2000 matches 120 events over 60 s times 1000; key 304 feeds
    // cont_evnt, so without it cont_evnt shows -1, while missing heap keys show 0. Each case
    // becomes one type-10 frame.
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Every frame gets the same time, the interval of its case, pid 500 and a thread id of its
        // index plus one, so each row can be matched back to its case by thread id alone.
        Frame f{10, cases[i].numbers, {{301, cases[i].threadName}}};
        f.numbers[20] = static_cast<long long>(clockNow);
        f.numbers[21] = cases[i].interval;
        f.numbers[4] = 500;
        f.numbers[2] = static_cast<long long>(i + 1);
        frames.push_back(f);
    }
    // filePoll answers how many frames it filed; all cases go into a single poll and each must
    // give one row.
    ASSERT_EQ(filePoll(*servers[0], frames, 1), static_cast<int>(cases.size()));
    auto request = FrameworkTest::Open("ZEVTHREAD", one());
    ASSERT_TRUE(request && request->TakeSample());
    std::map<int, std::string> byThread;
    // Rows are keyed by the thread id at offset 664, so their order does not matter; the size
    // check catches two rows sharing an id.
    for (const std::string& row : request->Rows()) byThread[integerAt(row, 664)] = row;
    ASSERT_EQ(byThread.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string& row = byThread[static_cast<int>(i + 1)];
        for (const auto& [column, value] : c.expected)
            EXPECT_EQ(integerAt(row, offsetOf(*request->get(), column)), value) << column;
        // The 64-byte thread_nam at 668 holds the name blank-padded; the 65-character case shows
        // the trailing X dropped.
        EXPECT_EQ(row.substr(668, 64), padded(c.threadName, 64));
        // Bytes 932 to 955 are the six four-byte dummy columns, dummy_6 at 952, each expected to
        // be -1 in every case's row.
        for (std::size_t d = 932; d < 956; d += 4) EXPECT_EQ(integerAt(row, d), -1);
    }
}

// The record layer keeps a collector string up to its first zero byte; the row shows that
// name blank-padded and nothing of the bytes after it.
TEST_F(ProfilerTables, AZeroByteInACollectorNameEndsTheNameTheRowShows) {
    build(false);
    // The length argument keeps the bytes after the zero in the std::string, so the frame carries
    // all 17 and only the record layer can end the name.
    const std::string name("Web\0Container : 3", 17);
    Frame f{10, {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, 500}, {2, 9}}, {{301, name}}};
    ASSERT_EQ(filePoll(*servers[0], {f}, 1), 1);
    const std::vector<std::string> rows = rowsOf("ZEVTHREAD", one());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(668, 64), padded("Web", 64));
}

// ---- the road: query anchors, sample kinds, new-sample flags -----------------------------

std::string threadLabel(const std::string& row) {
    // Formats a ZEVTHREAD row as pid/thread from offsets 660 and 664, e.g. "1234/7"; labels sort
    // as strings, so "1234/…" comes before "99/7".
    return std::to_string(integerAt(row, 660)) + "/" + std::to_string(integerAt(row, 664));
}

// Only an equality narrows the query; any other operator is the framework's to check.
TEST_F(ProfilerTables, PidAndThreadIdEqualitiesNarrowTheQueryAndOtherOperatorsFilterRows) {
    build(false);
    std::vector<Frame> frames;
    // Two threads of process 1234 and one of process 99 that shares thread id 7, so a pid filter
    // and a thread filter each match a different pair.
    const std::pair<int, int> threads[] = {{1234, 7}, {1234, 8}, {99, 7}};
    for (auto [pid, thread] : threads)
        frames.push_back({10, {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, pid}, {2, thread}},
                          {{301, "t"}}});
    // Filed on server1 alone, the server one() asks.
    filePoll(*servers[0], frames, 1);
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::vector<std::string> rows;  // sorted
    };
    // The GT and NE cases must end with the same rows an equality would give, reached through the
    // framework's check of each row rather than a narrower query.
    const std::vector<Case> cases = {
        {"no filter", [](RequestDetail&) {}, {"1234/7", "1234/8", "99/7"}},
        {"PID 1234: every thread of 1234", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_EQ, 1234); },
         {"1234/7", "1234/8"}},
        {"THREAD_ID 7: thread 7 of every process",
         [](RequestDetail& d) { d.AddIntegerPredicate("THREAD_ID", INTF_EQ, 7); }, {"1234/7", "99/7"}},
        {"both", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_EQ, 1234).AddIntegerPredicate("THREAD_ID", INTF_EQ, 8); },
         {"1234/8"}},
        {"PID GT 100: the threads of processes above 100",
         [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_GT, 100); }, {"1234/7", "1234/8"}},
        {"THREAD_ID NE 7", [](RequestDetail& d) { d.AddIntegerPredicate("THREAD_ID", INTF_NE, 7); }, {"1234/8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh detail per case, so one case's predicates do not carry into the next.
        RequestDetail detail = one();
        c.ask(detail);
        std::vector<std::string> labels;
        for (const std::string& row : rowsOf("ZEVTHREAD", detail)) labels.push_back(threadLabel(row));
        // Sorted because only which rows come back is checked, not their order.
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, c.rows);
    }
}

// The sample type, kind and new-sample flag of each getSamples call (the query's name left
// out): ZEVMETHD and ZEVMETHS always ask for current samples with a fresh poll first.
TEST_F(ProfilerTables, EachTableAsksForItsSampleKindAndNewSampleFlag) {
    // The fixture is filed so history and current requests find samples; 10, 11, 12 and 37 are the
    // sample types each table's getSamples calls are recorded under.
    build();
    struct Case {
        const char* name;
        const char* table;
        int type;
        std::function<void(RequestDetail&, const std::vector<std::string>&)> ask;
        std::vector<std::pair<int, int>> server1, server2;  // kind, new sample
        int rows;  // -1: not counted (a history handed out before is gone)
    };
    // none adds no subnode, so the request names no server and neither server is expected to be
    // called.
    const auto none = [](RequestDetail&, const std::vector<std::string>&) {};
    // history1 picks server1 through an ORIGINNODE equality on a history request rather than
    // through a subnode.
    const auto history1 = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[0]);
    };
    // newSample1 asks server1's subnode with NEW_SAMP 1 in its PARMA; among the cases, only
    // ZEVTHREAD answers with new sample 1.
    const auto newSample1 = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).AddParma("TOP;NEW_SAMP;1");
    };
    // historyAll names no server, so both servers are asked.
    const auto historyAll = [](RequestDetail& d, const std::vector<std::string>&) { d.SetHistory(true); };
    const std::vector<Case> cases = {
        {"no subnode: no call", "ZEVTHREAD", 10, none, {}, {}, 0},
        {"no subnode: no call", "ZEVMETHD", 11, none, {}, {}, 0},
        {"no subnode: no call", "ZEVCONTN", 12, none, {}, {}, 0},
        {"no subnode: no call", "ZEVMETHS", 37, none, {}, {}, 0},
        {"history of server1", "ZEVTHREAD", 10, history1, {{1, 0}}, {}, 1},
        {"history of server1: current samples", "ZEVMETHD", 11, history1, {{0, 0}}, {}, 1},
        {"history of server1", "ZEVCONTN", 12, history1, {{1, 0}}, {}, 1},
        {"history of server1: current samples", "ZEVMETHS", 37, history1, {{0, 0}}, {}, 1},
        {"history of every server", "ZEVCONTN", 12, historyAll, {{1, 0}}, {{1, 0}}, -1},
        {"history of every server: current samples", "ZEVMETHD", 11, historyAll, {{0, 0}}, {{0, 0}}, 2},
        {"NEW_SAMP 1", "ZEVTHREAD", 10, newSample1, {{0, 1}}, {}, 1},
        {"NEW_SAMP 1 changes nothing", "ZEVMETHD", 11, newSample1, {{0, 0}}, {}, 1},
        {"NEW_SAMP 1 changes nothing", "ZEVMETHS", 37, newSample1, {{0, 0}}, {}, 1},
    };
    const std::vector<std::string> s = {subnode(0), subnode(1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.name);
        // Calls recorded by earlier cases are cleared, so each case sees only its own.
        clearCalls();
        // A default detail has no subnode until the case's ask adds one.
        RequestDetail detail;
        c.ask(detail, s);
        const std::size_t rows = rowsOf(c.table, detail).size();
        // A row count of -1 skips the check; the ZEVCONTN history of every server is the case
        // marked so.
        if (c.rows >= 0) {
            EXPECT_EQ(rows, static_cast<std::size_t>(c.rows));
        }
        for (int i = 0; i < 2; ++i) {
            std::vector<std::pair<int, int>> seen;
            // Each recorded call becomes a (kind, new sample) pair in call order and is compared
            // with the case's list for that server; an empty list means no call of this type.
            for (const GetSamplesCall& call : servers[i]->callsOfType(c.type))
                seen.emplace_back(call.kind, call.newSample);
            EXPECT_EQ(seen, i == 0 ? c.server1 : c.server2) << "server" << i + 1;
        }
    }
}

// A request whose SERVER_NAM is one equality asks only the server of that name, also when it
// is for every subnode: another server's fresh poll would only bring rows the filter drops.
// Any other SERVER_NAM filter leaves the servers to the subnodes, as without one. The rows are
// the same either way.
TEST_F(ProfilerTables, AServerNameEqualityAsksThatServerAlone) {
    build();
    struct Case {
        const char* name;
        const char* table;
        int type;
        std::function<void(RequestDetail&)> ask;
        int server1, server2;  // polls asked of each
        std::size_t rows;
        bool walk = false;  // a history request without ORIGINNODE: every server, no subnode
    };
    // Builds a case's ask that adds one SERVER_NAM predicate with the given operator and name.
    const auto named = [](_IntfOper oper, const char* name) {
        return [oper, name](RequestDetail& d) { d.AddTextPredicate("SERVER_NAM", oper, name); };
    };
    // Rows and poll counts differ on purpose: NE server1 polls both servers yet keeps only
    // server2's row, two equalities poll both and no row equals both names, and trailing blanks
    // still select server1 alone.
    const std::vector<Case> cases = {
        {"no server name: both", "ZEVMETHS", 37, [](RequestDetail&) {}, 1, 1, 2},
        {"server1", "ZEVMETHS", 37, named(INTF_EQ, "server1"), 1, 0, 1},
        {"server2", "ZEVMETHS", 37, named(INTF_EQ, "server2"), 0, 1, 1},
        {"server1 with trailing blanks", "ZEVMETHS", 37, named(INTF_EQ, "server1   "), 1, 0, 1},
        {"no such server: none", "ZEVMETHS", 37, named(INTF_EQ, "server3"), 0, 0, 0},
        {"a prefix names no server", "ZEVMETHS", 37, named(INTF_EQ, "server"), 0, 0, 0},
        {"NE server1: both", "ZEVMETHS", 37, named(INTF_NE, "server1"), 1, 1, 1},
        {"GT server1: both", "ZEVMETHS", 37, named(INTF_GT, "server1"), 1, 1, 1},
        {"two equalities: both", "ZEVMETHS", 37,
         [](RequestDetail& d) {
             d.AddTextPredicate("SERVER_NAM", INTF_EQ, "server1").AddTextPredicate("SERVER_NAM", INTF_EQ, "server2");
         },
         1, 1, 0},
        {"server2", "ZEVMETHD", 11, named(INTF_EQ, "server2"), 0, 1, 1},
        {"server1", "ZEVTHREAD", 10, named(INTF_EQ, "server1"), 1, 0, 1},
        {"history of every server, server2: the walk asks server2 alone", "ZEVMETHS", 37,
         [](RequestDetail& d) { d.SetHistory(true).AddTextPredicate("SERVER_NAM", INTF_EQ, "server2"); }, 0, 1, 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.name);
        clearCalls();
        // onDemandPolls is reset together with the calls, so each count covers this case alone.
        for (RoadServer* server : servers) server->onDemandPolls = 0;
        // A walk case starts from a detail without subnodes; the others start from both().
        RequestDetail detail = c.walk ? RequestDetail() : both();
        c.ask(detail);
        EXPECT_EQ(rowsOf(c.table, detail).size(), c.rows);
        EXPECT_EQ(servers[0]->onDemandPolls, c.server1);
        EXPECT_EQ(servers[1]->onDemandPolls, c.server2);
    }
}

// A history request of the method tables answers the latest samples: the same row as a
// plain request.
TEST_F(ProfilerTables, AHistoryRequestOfTheMethodTablesAnswersTheLatestSamples) {
    build();
    // A history request for server1 through ORIGINNODE must return rows byte-identical to the
    // plain one() request on each method table.
    for (const char* table : {"ZEVMETHD", "ZEVMETHS"}) {
        SCOPED_TRACE(table);
        RequestDetail history;
        history.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnode(0));
        EXPECT_EQ(rowsOf(table, history), rowsOf(table, one()));
    }
}

// The names of a query are compared whole, the rows cut them to 128; a non-equality on a
// name is left to the framework's check of each row. The framework compares a predicate's
// whole text with the column, so a name longer than the column never equals a row.
TEST_F(ProfilerTables, ClassNamesNarrowWholeAndShowCut) {
    build();
    // 200 characters, longer than the 128-byte clas_name column.
    const std::string longClass = "com/shop/" + std::string(191, 'c');
    ASSERT_EQ(longClass.size(), 200u);
    // A method frame (type 11) and a contention frame (type 12) for the long class; key 330 gives
    // the contention row's monitor class.
    Frame method{11,
                 {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, Pid1}, {2, 3}, {310, 100}, {321, 10}},
                 {{10, longClass}, {11, MethodName}, {320, "()V"}}};
    Frame contention{12, {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, Pid1}, {2, 3}},
                     {{10, longClass}, {11, MethodName}, {320, "()V"}, {330, MonitorClass}}};
    // Filed as poll 3, after the fixture's polls 1 and 2, so server1 answers with the fixture's
    // method and this one.
    filePoll(*servers[0], {method, contention}, 3);
    struct Case {
        const char* name;
        _IntfOper oper;
        std::string value;
        std::size_t rows;
        std::string shown;  // clas_name of the rows (cut to 128)
    };
    const Case cases[] = {
        {"EQ the whole name: the query finds it, the framework's check of the row does not",
         INTF_EQ, longClass, 0, ""},
        {"EQ its first 128 characters: the query finds nothing", INTF_EQ, longClass.substr(0, 128), 0, ""},
        {"no name: every method, the long one cut", INTF_NE, "", 2, ""},
        {"EQ the fixture's class", INTF_EQ, ClassName, 1, ClassName},
        {"NE the fixture's class", INTF_NE, ClassName, 1, longClass.substr(0, 128)},
    };
    // Offset of clas_name in each table: ZEVCONTN has its monitor class at 668 first, and ZEVMETHS
    // starts its names four bytes earlier.
    const std::pair<const char*, std::size_t> tables[] = {
        {"ZEVMETHD", 668}, {"ZEVCONTN", 796}, {"ZEVMETHS", 664}};
    for (const auto& [table, offset] : tables)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.name);
            RequestDetail detail = one();
            detail.AddTextPredicate("CLAS_NAME", c.oper, c.value);
            const std::vector<std::string> rows = rowsOf(table, detail);
            ASSERT_EQ(rows.size(), c.rows);
            for (const std::string& row : rows) {
                const std::string shown = row.substr(offset, 128);
                // Two rows arrive in no fixed order, so each may be either the padded fixture
                // class or the long name cut to 128, which fills the column with no padding.
                if (c.rows == 2)
                    EXPECT_TRUE(shown == padded(ClassName, 128) || shown == longClass.substr(0, 128)) << shown;
                else
                    EXPECT_EQ(shown, padded(c.shown, 128));
            }
        }
}

// Contention rows are one per monitor class of the same method, and a method without heap keys
// shows its heap figures as each table defines them.
TEST_F(ProfilerTables, MonitorClassesMakeOneRowEachAndNoHeapValueShowsAsTheTableSays) {
    // No fixture here, so server1 holds only these three frames.
    build(false);
    std::vector<Frame> frames;
    // Two contention frames for the same method, differing only in monitor class (key 330).
    for (const char* monitor : {"java/util/Hashtable", "java/util/Vector"})
        frames.push_back({12, {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, Pid1}, {2, 3}, {304, 2}},
                          {{10, ClassName}, {11, MethodName}, {320, MethodSignature}, {330, monitor}}});
    // A method without heap keys (308, 309).
    frames.push_back({11, {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, Pid1}, {2, 3}, {304, 1}},
                      {{10, ClassName}, {11, MethodName}, {320, MethodSignature}}});
    filePoll(*servers[0], frames, 1);

    std::vector<std::string> monitors;
    for (const std::string& row : rowsOf("ZEVCONTN", one())) {
        // mclas_name at 668 holds the monitor; the method signature at 1052 is the same on both
        // rows.
        monitors.push_back(trimmed(row.substr(668, 128)));
        EXPECT_EQ(row.substr(1052, 128), padded(MethodSignature, 128));
    }
    std::sort(monitors.begin(), monitors.end());
    EXPECT_EQ(monitors, (std::vector<std::string>{"java/util/Hashtable", "java/util/Vector"}));

    struct Case {
        const char* table;
        std::size_t heapEvents, heapBytes, heapRate;
        int none;
    };
    // Offsets of heap_evnt, heap_byte and rte_heap in each table, with the value a method without
    // heap keys shows: -1 in ZEVMETHD, 0 in ZEVMETHS.
    const Case cases[] = {{"ZEVMETHD", 1068, 1072, 1092, -1}, {"ZEVMETHS", 1064, 1068, 1088, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::vector<std::string> rows = rowsOf(c.table, one());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(integerAt(rows[0], c.heapEvents), c.none);
        EXPECT_EQ(integerAt(rows[0], c.heapBytes), c.none);
        EXPECT_EQ(integerAt(rows[0], c.heapRate), c.none);
    }
}

// ---- sorts and row limits ----------------------------------------------------------------

// Seven threads, methods and monitors on each server, their percentages in another order
// than their arrival; PARMA on a keyword column sorts each pass and keeps its first five,
// on a column without a keyword row it changes nothing. The request's trace entry names what
// the reading passed over, and only that: a column a later COLUMN replaced did not stop the
// sorting.
TEST_F(ProfilerTables, ParmaSortsAndLimitsEachPassOnlyOnKeywordColumns) {
    build(false);
    // Shares in per mille; the five largest, in order, are 990, 700, 550, 300 and 120, so 40 and
    // 10 fall off.
    const int shares[] = {40, 700, 10, 990, 300, 550, 120};  // per mille
    for (int s = 0; s < 2; ++s) {
        std::vector<Frame> frames;
        for (int i = 0; i < 7; ++i) {
            const long long time = static_cast<long long>(clockNow);
            const long long pid = s == 0 ? Pid1 : Pid2;
            const std::string name = "m" + std::to_string(i);
            // Thread frames with 310 at 1000 and the share at 311, so cpu_pct comes out equal to
            // the share, as in the 25 % thread case.
            frames.push_back({10, {{20, time}, {21, 60}, {4, pid}, {2, i + 1}, {310, 1000}, {311, shares[i]}, {316, 60}},
                              {{301, name}}});
            // Method frames, all on thread 1 with one method name each; the share at key 322 is
            // what the sort column reads back (offset 1080 in ZEVMETHD, 1076 in ZEVMETHS).
            frames.push_back({11, {{20, time}, {21, 60}, {4, pid}, {2, 1}, {310, 1000}, {321, 5}, {322, shares[i]}},
                              {{10, ClassName}, {11, name}, {320, "()V"}}});
            // Contention frames whose share at key 305, with 314 at 1000, is read back as cont_pct
            // at 1188.
            frames.push_back({12, {{20, time}, {21, 60}, {4, pid}, {2, 1}, {314, 1000}, {305, shares[i]}},
                              {{10, ClassName}, {11, name}, {320, "()V"}, {330, MonitorClass}}});
        }
        // Each server gets its own seven threads, methods and monitors, filed as poll 1.
        filePoll(*servers[s], frames, 1);
    }
    struct Case {
        const char* table;
        const char* column;
        std::size_t offset;  // of the sorted percentage
        bool sorts;
        const char* passedOver;  // the trace entry's "PARMA ignored", "" for none
    };
    const Case cases[] = {
        {"ZEVTHREAD", "cpu_pct", 884, true, ""},
        {"ZEVMETHD", "cpui_pct", 1080, true, ""},
        {"ZEVCONTN", "cont_pct", 1188, true, ""},
        {"ZEVMETHS", "cpui_pct", 1076, true, ""},
        {"ZEVTHREAD", "nosuch;COLUMN;cpu_pct", 884, true, "COLUMN nosuch (replaced by cpu_pct)"},
        {"ZEVTHREAD", "as_cpu", 884, false, "COLUMN as_cpu (no sort column of the table: no sorting)"},
        {"ZEVMETHD", "meth_sign", 1080, false, "COLUMN meth_sign (no sort column of the table: no sorting)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " on " + c.column);
        const std::vector<std::string> plain = rowsOf(c.table, both());
        ASSERT_EQ(plain.size(), 14u);
        RequestDetail detail = both();
        // The PARMA reads TOP;COLUMN;<column>;ROWS;5; in the replaced case it becomes
        // TOP;COLUMN;nosuch;COLUMN;cpu_pct;ROWS;5, where the later COLUMN decides the sort.
        detail.AddParma(std::string("TOP;COLUMN;") + c.column + ";ROWS;5");
        const std::vector<std::string> rows = rowsOf(c.table, detail);
        // The component trace's last "PARMA ignored" arguments must name exactly the case's
        // passed-over text, or be empty when nothing was passed over.
        EXPECT_EQ(lastEntryArguments(*agent, "PARMA ignored"),
                  *c.passedOver ? std::vector<std::string>{c.passedOver} : std::vector<std::string>{});
        // A column that is not a sort column leaves the answer untouched: all 14 rows in the plain
        // order, with no row limit either.
        if (!c.sorts) {
            EXPECT_EQ(rows, plain);
            continue;
        }
        // Five rows per server: the limit applies to each server's pass, not to the whole answer,
        // so 10 rows in all.
        ASSERT_EQ(rows.size(), 10u);
        for (int s = 0; s < 2; ++s) {
            std::vector<int> seen;
            for (int i = 0; i < 5; ++i) {
                const std::string& row = rows[static_cast<std::size_t>(s * 5 + i)];
                // Rows 0–4 must be server1's and rows 5–9 server2's, each block sorted in
                // descending order of the share.
                EXPECT_EQ(trimmed(row.substr(128, 256)), "server" + std::to_string(s + 1));
                seen.push_back(integerAt(row, c.offset));
            }
            EXPECT_EQ(seen, (std::vector<int>{990, 700, 550, 300, 120})) << "server" << s + 1;
        }
    }
}

// ---- growth ----------------------------------------------------------------------------------

// A big answer's component-trace entry keeps at most its cap of row data.
TEST_F(ProfilerTables, ABigAnswersTraceEntryKeepsAtMostItsCap) {
    // 2000 method frames with distinct names on server1 give 2000 ZEVMETHD rows, a large answer
    // for the trace entry.
    build(false);
    std::vector<Frame> frames;
    for (int i = 0; i < 2000; ++i)
        frames.push_back({11, {{20, static_cast<long long>(clockNow)}, {21, 60}, {4, Pid1}, {2, 1}, {304, i}},
                          {{10, ClassName}, {11, "m" + std::to_string(i)}, {320, "()V"}}});
    filePoll(*servers[0], frames, 1);
    EXPECT_EQ(rowsOf("ZEVMETHD", one()).size(), 2000u);
    ASSERT_TRUE(agent->getComponentTrace());
    const ZEVAgentFrameworkComponentTraceEntry* last = nullptr;
    // Walks the whole component trace and keeps the last ZEVMETHD entry the iterator yields;
    // entries of other tables are skipped.
    RWSlistCollectablesIterator next(*agent->getComponentTrace());
    while (RWCollectable* item = next()) {
        auto* entry = static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item);
        if (entry->getName() == "ZEVMETHD") last = entry;
    }
    ASSERT_TRUE(last);
    // More than 60 000 bytes shows the entry kept a large part of the answer; no more than
    // MaxDataBytes shows the cap held.
    EXPECT_GT(last->getDataBytes(), 60000u);
    EXPECT_LE(last->getDataBytes(), ZEVComponentTraceEntry::MaxDataBytes);
}

}  // namespace
