// The in-flight tables (ZEVIFWSM, ZEVIFWDT, ZEVIFML) and the HTTP session table (ZEVHTTPS)
// over a real agent: collector frames from the test peer's own encoder, decoded and filed as
// polls file them, and requests through the framework's test API: metadata, golden rows,
// the CPU shares and the joined thread names, the query anchors each filter builds, the
// sample kinds and new-sample flags asked for, the selection of ZEVIFML, row numbers, sorts,
// and what the traces copy of call arguments and session ids.
#include "ComponentTraceArguments.h"
#include "GoldenListing.h"
#include "InflightTablesKit.h"
#include "RoadRecorder.h"
#include "RowBytes.h"
#include "TableChecks.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/tables/ZEVTableFilterValues.h"
#include "agent/runtime/ZEVTime.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVHTTPSTable.h"
#include "agent/tables/ZEVIFMLTable.h"
#include "agent/tables/ZEVIFWDTTable.h"
#include "agent/tables/ZEVIFWSMTable.h"
#include "agent/tables/ZEVInflightColumns.h"
#include "agent/tables/ZEVInflightTables.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace inflighttables;
using Server = ZEVApplicationServerBase;
using RoadServer = RoadRecorder<proftables::ProfilerTableServer>;

// Process ids that build() gives server1 and server2 in this order. The fixture's frames, the I6
// and PID filters and the session frames use them to aim a poll or a query at one server's
// process.
constexpr unsigned Pid1 = 4711;
constexpr unsigned Pid2 = 4712;

// Where each table keeps the columns the tests read.
struct Layout {
    // Table name handed to rowsOf and shown in SCOPED_TRACE; every offset below is a byte offset
    // into that table's row string, as substr and integerAt read it.
    const char* table;
    // Sample type passed to callsOfType when the sample-kind test picks out this table's
    // getSamples calls from the recorder.
    int sampleType;
    std::size_t interval;  // the first column after the prefix's names and stamp
    // Byte offset of the server name; the golden test reads 256 bytes from here, after the
    // 128-byte subnode name at offset 0.
    std::size_t serverName;
    std::size_t thread;    // thread name (0: none)
    std::size_t workId;    // (0: none)
};
// ZEVIFWSM and ZEVIFML share sample type 64: ZEVIFML reads the same summary samples and shows only
// a selection of them, as the selection test shows by filing summaries alone and reading both
// tables.
const Layout IFWSM{"ZEVIFWSM", 64, 656, 128, 924, 1308};
const Layout IFWDT{"ZEVIFWDT", 65, 656, 128, 924, 1052};
const Layout IFML{"ZEVIFML", 64, 656, 128, 1836, 1828};
// The session table has no thread or work id column, so byThread is never used with it and the
// golden test accepts any of its rows.
const Layout HTTPS{"ZEVHTTPS", 33, 528, 128, 0, 0};

// The fixture's rows on server1 from the interval column on, host byte order; the CPU shares
// (ZEVIFWSM i18, ZEVIFWDT cpu_timep) zeroed, the test puts in this host's.
const char* const GoldenSummary =
    "0a000000671200000100000044656661756c744170706c69636174696f6e202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020202020202f73686f"
    "702f7265706f727420202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020576562436f6e7461696e6572203a203520202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020504f53542020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202031302e31"
    "2e342e323120202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020d204000031323531323036303534363430303030"
    "e457000028230000a00f000000000000504f5354202f73686f702f7265706f72743f796561723d323032362020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "00000000636f6d2f73686f702f5265706f7274536572766c65742e646f506f7374202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020030000000200000000000000"
    "88130000f401000000000000c4090000fa000000ffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffff00000000e20400007d000000ffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffff00000000640000000a00000000000000000000000000000000000000320000000500000057656243"
    "6f6e7461696e6572203a20352c3132333420202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020000000001900000002000000000000000a000000"
    "0100000007000000ffffffffffffffffffffffffffffffffffffffff";
const char* const GoldenDetail =
    "0a000000671200000100000044656661756c744170706c69636174696f6e202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020202020202f73686f"
    "702f7265706f727420202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020576562436f6e7461696e6572203a203520202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020d20400000c000000636f6d2f73686f702f5265706f7274536572766c65742e646f506f73"
    "742020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202031323531323036303534363430303030e457000028230000a00f000000000000636f6d2f73686f702f64622f"
    "4c65646765722e7175657279202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202000000100757365723d616c6963652c746f6b656e3d5871375277547a"
    "4b2020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202000000000ffffffffffffffffffffffffffffffffffffffffffffffff";
const char* const GoldenSelected =
    "0a000000671200000100000044656661756c744170706c69636174696f6e202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020202020202f73686f"
    "702f7265706f727420202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020207465787431333233202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020746578743133323420202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202074657874"
    "313332352020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020200b00000074657874313332382020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020207465787431333239202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "746578743133323620202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202074657874313332372020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020202020202007000000d20400000d000000576562436f6e7461696e6572203a203520202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020205265706f7274517565756520202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202057656243"
    "6f6e7461696e6572203a20352c3132333420202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020";
const char* const GoldenSession =
    "0a0000005a6b33765139704c6d5861423763443a4a613262633464572020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020202020202020202020202020202020202020202020202020200100000044656661756c7441"
    "70706c69636174696f6e2020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020202020202020202020202020202f73686f702f636172742020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202031323531323036303534363430303030616c69636520202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020203139322e3136382e3130302e3230303a0500000053686f7057656220202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020313235313230363035343730303030300807000067120000000a00000100000001000000";

// Turns a Java time in milliseconds into the agent's 16-character stamp through ZEVTime, so
// expectations use the same conversion as the tables. For example, stampOf(0) must equal
// "1700101000000000", which the session test asserts.
std::string stampOf(long long javaMillis) {
    // One byte more than the stamp for the terminator getVUTime may write; the zero fill means any
    // unwritten byte reads as NUL in the returned 16 characters.
    char stamp[17] = {0};
    ZEVTime time;
    time.convertFromJavaTime(javaMillis);
    time.getVUTime(stamp, sizeof stamp);
    return std::string(stamp, 16);
}

// Fixture over two servers wrapped in RoadRecorder, whose recorded getSamples calls (callsOfType,
// clearCalls) let tests check what each table asked of each server.
class InflightTables : public proftables::TwoServerTables<RoadServer> {
protected:
    // Registers the workload sample classes once for the suite, before any frame is decoded into a
    // sample.
    static void SetUpTestSuite() { ZEVWorkloadSamples::registerSampleClasses(); }
    void SetUp() override {
        AppServerAgent::SetUp();
        // Clears the component trace variable so a value from the environment cannot turn tracing
        // on for a test that does not expect it.
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
    }
    void TearDown() override {
        // Drops any trace flags a test set, then releases the in-flight tables before the base
        // teardown stops the agent, so no table outlives its agent.
        TAV6_Configure(nullptr);
        releaseTables(ZEVInflightTables::group());
        unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        AppServerAgent::TearDown();
    }

    // Two running servers that keep history, run no background collection and take a fresh
    // one whenever a request lets them (so the recorder tells the new-sample flag), the tables loaded as the agent
    // loads them; with `fixture`, the fixture's polls filed on each.
    void build(bool fixture = true) {
        // ASSERT_EQ inside this void helper ends only build() on failure, not the test; gtest
        // still marks the test failed, but the caller's statements after build() keep running.
        ASSERT_EQ(startOnTwo({"server1", "server2"}, ZEVInflightTables::group()), 4);
        // Same order as the names below, so server1 gets Pid1 and server2 gets Pid2.
        const unsigned pids[] = {Pid1, Pid2};
        addServers({"server1", "server2"}, pids);
        // Files the fixture's polls on each server with its own pid, stamped at clockNow, so both
        // servers hold the same requests.
        if (fixture)
            for (int i = 0; i < 2; ++i) fileFixture(*servers[i], pids[i], clockNow);
    }
    // The rows of one server's fixture request, by its thread name.
    std::map<std::string, std::string> byThread(const Layout& t, RequestDetail detail) {
        // std::map keys each row by its trimmed 128-byte thread name. Rows with the same name
        // overwrite one another, and the keys come back sorted, which is why filter cases list
        // their expected threads in sorted order.
        std::map<std::string, std::string> rows;
        for (const std::string& row : rowsOf(t.table, std::move(detail)))
            rows[trimmed(row.substr(t.thread, 128))] = row;
        return rows;
    }
    // Files one poll of frames on the chosen server (0 or 1) under the given interval id.
    void file(int server, const std::vector<Frame>& frames, unsigned intervalId) {
        // The index is cast to size_t to index the servers vector.
        proftables::filePoll(*servers[static_cast<std::size_t>(server)], frames, intervalId);
    }
};

// ---- metadata ------------------------------------------------------------------------------

// Columns, row sizes, allocation defaults and keyword tables, as the golden listing in
// tests/agent/tables/golden/inflight_tables.txt transcribes them from the catalogues.
TEST_F(InflightTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    // No fixture polls are needed; the listing depends only on the loaded tables' metadata.
    build(false);
    expectGoldenListing(ZEVInflightTables::group());
}

// A predicate reads its own column's bytes (ZEVIFWSM's i78 stands before i72); a name the
// table lacks never holds.
TEST_F(InflightTables, PredicatesCompareTheirOwnColumnsAndNoOther) {
    // Each entry is a table, a column name, a byte offset and whether the predicate should hold at
    // that offset. For example, ZEVIFWSM's I78 holds at 1804 (its joined thread and work id
    // column) while I10 does not, and SERVER_NAM does not hold at 128.
    build(false);
    tablechecks::expectPredicates({
        {"ZEVIFWSM", "I78", 1804, 1},
        {"ZEVIFWSM", "I10", 1804, 0},
        {"ZEVIFWSM", "I2", 128, 1},
        {"ZEVIFWSM", "SERVER_NAM", 128, 0},
        {"ZEVIFML", "I23", 2092, 1},
        {"ZEVIFML", "I21", 1836, 1},
        {"ZEVIFWDT", "CALL_ARGS", 1352, 1},
        {"ZEVHTTPS", "SESS_ID", 532, 1},
        {"ZEVHTTPS", "IP_ADDR", 1064, 1},
        {"ZEVHTTPS", "I2", 128, 0},
    });
}

// ---- golden rows ---------------------------------------------------------------------------

// The fixture on server1: each table's row of the running request (and of the session)
// from the interval on, hex of the row bytes in host (little-endian) order; the CPU share
// is the one for this host's processors, patched in.
TEST_F(InflightTables, EveryTableAnswersWithGoldenRowsOfTheRunningRequest) {
    // With the fixture filed, so server1 has the running request, the other request and a session.
    build();
    // The processor count comes from the agent's own call, so the patched share matches what this
    // host's agent computes.
    const long long processors = ZEVAppServerSample::getNumProcessors();
    struct Golden {
        const Layout* layout;
        std::size_t cpuShare;  // 0: none
        // Whole percent through integer division: with 4 processors, 4000 / 400 = 10; with 8, 4000
        // / 800 = 5.
        long long share;       // for 4000 ms of CPU in 10 s
        const char* hex;
    };
    const Golden goldens[] = {
        {&IFWSM, 1340, 4000 / (100 * processors), GoldenSummary},
        {&IFWDT, 1216, 4000 / (100 * processors), GoldenDetail},
        {&IFML, 0, 0, GoldenSelected},
        {&HTTPS, 0, 0, GoldenSession},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.layout->table);
        const std::vector<std::string> rows = rowsOf(g.layout->table, one());
        const std::string* found = nullptr;
        // A layout with no work id column accepts every row, so the last row wins; otherwise only
        // the row whose work id column equals RunningWorkId is taken.
        for (const std::string& row : rows)
            if (g.layout->workId == 0 || integerAt(row, g.layout->workId) == RunningWorkId) found = &row;
        ASSERT_TRUE(found) << rows.size() << " rows";
        const std::string& row = *found;
        // The first 128 bytes of each row hold the originating subnode name.
        EXPECT_EQ(trimmed(row.substr(0, 128)), subnode(0));
        EXPECT_EQ(trimmed(row.substr(g.layout->serverName, 256)), "server1");
        std::string expected = g.hex;
        // The golden hex holds zeros where the share goes; they are replaced by this host's value
        // before the comparison.
        if (g.cpuShare) {
            std::string share(4, '\0');
            const int value = static_cast<int>(g.share);
            // memcpy writes the int in host byte order, the same order the golden hex is written
            // in.
            std::memcpy(&share[0], &value, 4);
            // The share's byte offset counts from the interval column, and each byte is two hex
            // digits. For ZEVIFWSM, 1340 - 656 = 684 bytes gives hex position 1368; 8 digits cover
            // the 4 bytes.
            expected.replace(2 * (g.cpuShare - g.layout->interval), 8, hex(share));
        }
        // Compares every byte from the interval column to the end, so any change in layout or
        // content past the prefix shows here.
        EXPECT_EQ(hex(row.substr(g.layout->interval)), expected);
    }
}

// The fixture's figures in the rows: the running request at its third poll (10 s since the
// second, 4 s of CPU in them), the other request at its first (no interval, 0.5 s run); the
// delay groups in the catalogue's order, category 16 (not carried) 0, the reserved columns -1.
TEST_F(InflightTables, RowsShowTheIntervalTheCpuAndTheDelayGroupsOfEachRequest) {
    // Two rows per table come from the fixture: the running request and the other one.
    build();
    const long long p = ZEVAppServerSample::getNumProcessors();
    std::map<std::string, std::string> summary = byThread(IFWSM, one());
    ASSERT_EQ(summary.size(), 2u);
    // The row string's bytes are read as the table's row struct, so the fields below are checked
    // by name rather than by offset.
    const zev_zevifwsm_data_t* run = reinterpret_cast<const zev_zevifwsm_data_t*>(summary[RunningThread].data());
    const zev_zevifwsm_data_t* other = reinterpret_cast<const zev_zevifwsm_data_t*>(summary[OtherThread].data());
    // i5 is the interval in seconds, 10 here; i17 is the CPU in it, 4000 ms.
    EXPECT_EQ(run->i5, 10);
    EXPECT_EQ(run->i15, 22500);
    EXPECT_EQ(run->i16, 9000);
    EXPECT_EQ(run->i17, 4000);
    EXPECT_EQ(run->i18, 4000 / (100 * p));
    EXPECT_EQ(other->i5, 0);
    EXPECT_EQ(other->i17, 100);  // the first sample's CPU total
    // First sample, so the run time counts: 100 / (10 × 0.5 × p); with one processor that is 20,
    // with four it is 5. The cast truncates as the agent's integer result does.
    EXPECT_EQ(other->i18, static_cast<int>(100 / (10.0 * 0.5 * static_cast<double>(p))));
    EXPECT_EQ(std::string(run->i14, 16), stampOf(StartMillis));
    EXPECT_EQ(run->i13, RunningWorkId);
    EXPECT_EQ(run->i22, 3);
    EXPECT_EQ(run->i72, 7);
    // Category 16 is not carried, so its three columns read 0.
    const int zeroes[] = {run->i66, run->i67, run->i68};
    for (int v : zeroes) EXPECT_EQ(v, 0);
    // The reserved columns are filled with -1.
    const int reserved[] = {run->i73, run->i74, run->i75, run->i76, run->i77};
    for (int v : reserved) EXPECT_EQ(v, -1);
    // Category 15 (736/737) in i63..i65, 14 (734/735) in i69..i71, 17 and 18 after i78.
    EXPECT_EQ(run->i64, 100);
    EXPECT_EQ(run->i70, 50);
    EXPECT_EQ(run->i80, 25);
    EXPECT_EQ(run->i83, 10);
    // The joined column carries the thread name, a comma and the work id.
    EXPECT_EQ(trimmed(std::string(run->i78, 128)), std::string(RunningThread) + ",1234");

    std::map<std::string, std::string> detail = byThread(IFWDT, one());
    ASSERT_EQ(detail.size(), 2u);
    const zev_zevifwdt_data_t* d = reinterpret_cast<const zev_zevifwdt_data_t*>(detail[RunningThread].data());
    // The detail row repeats the interval, CPU time and share of the summary.
    EXPECT_EQ(d->int_time, 10);
    EXPECT_EQ(d->cpu_timei, 4000);
    EXPECT_EQ(d->cpu_timep, 4000 / (100 * p));
    EXPECT_EQ(std::string(d->time_start, 16), stampOf(StartMillis));
    EXPECT_EQ(trimmed(std::string(d->call_args, 128)), CallArguments);
    // The detail row also carries the stack level, 12 for the running request in the fixture.
    EXPECT_EQ(d->stack_lvl, 12);
    EXPECT_EQ(d->dummy_1, -1);
    EXPECT_EQ(d->dummy_6, -1);
    // Half a second of run on the first sample: no whole second, no share.
    EXPECT_EQ(reinterpret_cast<const zev_zevifwdt_data_t*>(detail[OtherThread].data())->cpu_timep, -1);
}

// The two formulas of the CPU share, with the processor count passed in.
TEST(InflightCpuShare, TheSummaryAndTheDetailComputeTheirSharesAsSpecified) {
    // Each case gives interval seconds, run milliseconds, CPU milliseconds and processors, and the
    // expected summary and detail shares.
    struct Case {
        const char* name;
        int interval, run, cpu;
        long long processors;
        long long summary, detail;
    };
    // The cases show the shape: share = cpu / (10 × seconds × processors), with seconds the
    // interval, or the run when there is no interval or the run is shorter. Case 2 gives 8000 /
    // (10 × 10 × 4) = 20. In case 1 the detail uses whole run seconds: 1000 / (10 × 2 × 2) = 25
    // against the summary's 1000 / (10 × 2.5 × 2) = 20.
    const Case cases[] = {
        {"first sample, 2.5 s run, 1 s CPU, 2 processors", 0, 2500, 1000, 2, 20, 25},
        {"10 s interval of a 60 s run, 8 s CPU, 4 processors", 10, 60000, 8000, 4, 20, 20},
        {"60 s interval of a 30.5 s run: the run's 30.5 s (30 s in whole seconds)", 60, 30500, 30500, 1, 100, 101},
        {"first sample, 0.5 s run, 0.1 s CPU, 1 processor", 0, 500, 100, 1, 20, -1},
        {"first sample, 3 s run, 1.5 s CPU, 1 processor", 0, 3000, 1500, 1, 50, 50},
        {"60 s interval of a 30 s run", 60, 30000, 30000, 1, 100, 100},
        {"no run", 0, 0, 100, 1, -1, -1},
        {"no CPU value", 10, 60000, -1, 4, -1, -1},
        {"a 1 ms run with a large CPU time: held to 32 bits", 0, 1, INT_MAX, 1, INT_MAX, -1},
        {"a negative CPU time beyond the range", 0, 1, INT_MIN, 1, INT_MIN, -1},
        {"no processors counted reads as one", 10, 60000, 8000, 0, 80, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions take the same inputs; the cases differ only where the detail rounds the
        // run down to whole seconds or gives -1.
        EXPECT_EQ(zevinflight::summaryCpuPercent(c.interval, c.run, c.cpu, c.processors), c.summary);
        EXPECT_EQ(zevinflight::detailCpuPercent(c.interval, c.run, c.cpu, c.processors), c.detail);
    }
}

// The thread name loses its front so that the work id stays whole, in one cut.
TEST(InflightThreadAndWorkId, TheNameKeepsItsEndAndTheWorkIdStaysWhole) {
    // 13 + 174 + 12 = 199 characters; the cases add one more to reach 200.
    const std::string longName = "WebContainer-" + std::string(174, 'x') + "-end-of-name";
    ASSERT_EQ(longName.size(), 199u);
    struct Case {
        const char* name;
        std::string thread;
        long long workId;
        std::string expected;
    };
    // The 200-character case keeps characters 77 to 199, that is 123, plus ",1234" (5 characters),
    // filling exactly 128. A work id of 2^32 + 1234 keeps its low 32 bits, 1234.
    const Case cases[] = {
        {"16 characters", "WebContainer : 5", 1234, "WebContainer : 5,1234"},
        {"200 characters keep their last 123", longName + "!", 1234, (longName + "!").substr(77) + ",1234"},
        {"a negative work id keeps its sign", "t", -42, "t,-42"},
        {"a work id beyond 32 bits shows its low ones", "t", 4294967296LL + 1234, "t,1234"},
        {"an empty name", "", 7, ",7"},
        {"the name that just fits", std::string(123, 'n'), 1234, std::string(123, 'n') + ",1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 128 is the width of the joined column in ZEVIFWSM and ZEVIFML.
        const std::string joined = zevinflight::threadAndWorkId(c.thread, c.workId, 128);
        EXPECT_EQ(joined, c.expected);
        // No case may produce more than the column holds.
        EXPECT_LE(joined.size(), 128u);
    }
}

// The joined column in the rows of ZEVIFWSM and ZEVIFML, and the thread name's own column.
TEST_F(InflightTables, LongThreadNamesAndWideWorkIdsShowAsTheColumnsSay) {
    build(false);
    // 13 + 175 + 12 = 200 characters, longer than the 128-byte thread column.
    const std::string name200 = "WebContainer-" + std::string(175, 'y') + "-end-of-name";
    ASSERT_EQ(name200.size(), 200u);
    // All frames share one stamp, so they fall in one poll.
    const unsigned long t = clockNow;
    file(0,
         {inflightSummary(Pid1, t, {name200, 1234, 3, 2000, 100}),
          inflightSummary(Pid1, t, {"negative", -42, 3, 2000, 100}),
          inflightSummary(Pid1, t, {"wide", 4294967296LL + 1234, 3, 2000, 100}),
          inflightDetail(Pid1, t, {name200, 1234, 3, 2000, 100})},
         1);
    for (const Layout* l : {&IFWSM, &IFML}) {
        SCOPED_TRACE(l->table);
        // Byte offset of the joined thread and work id column in each table.
        const std::size_t joined = l == &IFWSM ? 1804 : 2092;
        std::map<std::string, std::string> rows = byThread(*l, one());
        ASSERT_EQ(rows.size(), 3u);
        // The thread column holds only the name's first 128 characters, and byThread keys on that,
        // so the long row is found under the cut name.
        const std::string& longRow = rows[name200.substr(0, 128)];
        ASSERT_FALSE(longRow.empty());
        // The joined column keeps the name's end, characters 77 to 199, so that ",1234" fits
        // whole.
        EXPECT_EQ(longRow.substr(joined, 128), name200.substr(77) + ",1234");
        EXPECT_EQ(longRow.substr(l->thread, 128), name200.substr(0, 128));
        // The work id column shows a negative id as is and a wide one by its low 32 bits, 1234.
        EXPECT_EQ(integerAt(rows["negative"], l->workId), -42);
        EXPECT_EQ(trimmed(rows["negative"].substr(joined, 128)), "negative,-42");
        EXPECT_EQ(integerAt(rows["wide"], l->workId), 1234);
        EXPECT_EQ(trimmed(rows["wide"].substr(joined, 128)), "wide,1234");
    }
    const std::vector<std::string> detail = rowsOf("ZEVIFWDT", one());
    ASSERT_EQ(detail.size(), 1u);
    // ZEVIFWDT has no joined column; its thread column keeps the name's front like the others.
    EXPECT_EQ(detail[0].substr(924, 128), name200.substr(0, 128));
}

// A start time of -1 (none) leaves the start columns blank rather than showing 1970; 0 is
// the instant 1970-01-01 00:00:00 UTC.
TEST_F(InflightTables, StartTimesOfNoneAreBlankAndZeroIsTheEpoch) {
    build(false);
    std::vector<Frame> frames;
    for (long long start : {-1LL, 0LL}) {
        // The thread name holds the start value, and the work ids 49 and 50 keep the two requests
        // apart.
        const InflightRequest r{"start" + std::to_string(start), 50 + start, 3, 2000, 100};
        for (Frame f : {inflightSummary(Pid1, clockNow, r), inflightDetail(Pid1, clockNow, r)}) {
            // Key 1154 carries the request's start time in both the summary and the detail frame.
            f.numbers[1154] = start;
            frames.push_back(f);
        }
    }
    file(0, frames, 1);
    // Byte offsets of the start stamp in ZEVIFWSM and ZEVIFWDT rows.
    const std::pair<const Layout*, std::size_t> columns[] = {{&IFWSM, 1312}, {&IFWDT, 1188}};
    for (const auto& [layout, offset] : columns) {
        SCOPED_TRACE(layout->table);
        std::map<std::string, std::string> rows = byThread(*layout, one());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows["start-1"].substr(offset, 16), std::string(16, ' '));
        // The epoch's stamp, the same value stampOf(0) gives in the session test.
        EXPECT_EQ(rows["start0"].substr(offset, 16), "1700101000000000");
    }
}

// ---- the road: query anchors, selection, sample kinds, new-sample flags ------------------

// What each filter finds: an equality narrows the query (a direct lookup only with every
// key), a value that is no number matches everything, a work id beyond 32 bits is found by
// none, and the framework's check of the row does the rest.
TEST_F(InflightTables, FiltersFindTheRequestsTheirKeysName) {
    // Adds a third request whose work id exceeds 32 bits, on top of the fixture's two, under
    // interval id 3.
    build();
    file(0, {inflightSummary(Pid1, clockNow, {"wide", 4294967296LL + 1234, 3, 2000, 100}),
             inflightDetail(Pid1, clockNow, {"wide", 4294967296LL + 1234, 3, 2000, 100})},
         3);
    using Ask = std::function<void(RequestDetail&)>;
    struct Case {
        const char* name;
        const Layout* layout;
        Ask ask;
        std::vector<std::string> threads;  // sorted
    };
    const std::string running = RunningThread, other = OtherThread;
    // Expected lists must be in sorted order, because the threads come back from byThread's
    // std::map.
    const auto all = std::vector<std::string>{running, other, "wide"};
    // Here the running request's work id is 1234 and the other's is 1240. The wide request's
    // columns show 1234 too, so I13 NE 1234 drops both it and the running request, leaving only
    // the other one.
    const std::vector<Case> cases = {
        {"no filter", &IFWSM, [](RequestDetail&) {}, all},
        {"I6 of the server", &IFWSM, [](RequestDetail& d) { d.AddIntegerPredicate("I6", INTF_EQ, Pid1); }, all},
        {"I10 a thread", &IFWSM, [](RequestDetail& d) { d.AddTextPredicate("I10", INTF_EQ, RunningThread); },
         {running}},
        {"I6, I8, I10 and I13 without I7 or I9", &IFWSM,
         [](RequestDetail& d) {
             d.AddIntegerPredicate("I6", INTF_EQ, Pid1)
                 .AddTextPredicate("I8", INTF_EQ, "DefaultApplication")
                 .AddTextPredicate("I10", INTF_EQ, RunningThread)
                 .AddIntegerPredicate("I13", INTF_EQ, 1234);
         },
         {running}},
        {"every key: a direct lookup", &IFWSM,
         [](RequestDetail& d) {
             d.AddIntegerPredicate("I6", INTF_EQ, Pid1)
                 .AddIntegerPredicate("I7", INTF_EQ, 1)
                 .AddTextPredicate("I8", INTF_EQ, "DefaultApplication")
                 .AddTextPredicate("I9", INTF_EQ, "/shop/report")
                 .AddIntegerPredicate("I13", INTF_EQ, 1240)
                 .AddTextPredicate("I10", INTF_EQ, OtherThread);
         },
         {other}},
        {"I13 of the low 32 bits of a wide work id finds nothing", &IFWSM,
         [](RequestDetail& d) { d.AddIntegerPredicate("I13", INTF_EQ, 1234).AddTextPredicate("I10", INTF_EQ, "wide"); },
         {}},
        {"I13 NE: the framework's check", &IFWSM, [](RequestDetail& d) { d.AddIntegerPredicate("I13", INTF_NE, 1234); },
         {other}},
        {"WORK_ID of the low 32 bits finds nothing", &IFWDT,
         [](RequestDetail& d) { d.AddIntegerPredicate("WORK_ID", INTF_EQ, 1234).AddTextPredicate("THRED_NAM", INTF_EQ, "wide"); },
         {}},
        {"WORK_ID", &IFWDT, [](RequestDetail& d) { d.AddIntegerPredicate("WORK_ID", INTF_EQ, 1240); }, {other}},
        {"I19 of the low 32 bits finds nothing", &IFML,
         [](RequestDetail& d) { d.AddIntegerPredicate("I19", INTF_EQ, 1234).AddTextPredicate("I21", INTF_EQ, "wide"); },
         {}},
        {"I21 a thread", &IFML, [](RequestDetail& d) { d.AddTextPredicate("I21", INTF_EQ, RunningThread); },
         {running}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->table) + ": " + c.name);
        // A fresh request per case, so no predicate carries over between cases.
        RequestDetail detail = one();
        c.ask(detail);
        std::vector<std::string> threads;
        // Only the thread names are compared; the rows themselves are not used.
        for (const auto& [thread, row] : byThread(*c.layout, detail)) threads.push_back(thread);
        EXPECT_EQ(threads, c.threads);
    }
}

// The query anchors the builders make of filter values (ORIGINNODE, the server's column,
// then the table's filter columns), against the anchor the running request files under: a
// value that is no number reads 0 and matches any, a work id is the filter's 32-bit number.
TEST(InflightQueryAnchors, FilterValuesOpenOrNarrowTheQuery) {
    // A plain TEST has no fixture, so it registers the sample classes itself before decoding
    // frames.
    ZEVWorkloadSamples::registerSampleClasses();
    using Builder = ZEVResourceAnchor* (*)(const ZEVTableFilterValues&);
    struct Case {
        const char* name;
        Builder build;
        Frame filed;
        // Each non-null value sets the filter slot at 2 + its index; null leaves that slot empty,
        // so the key is not given.
        std::vector<const char*> values;  // after the first two; null: not given
        bool matches;
    };
    const InflightRequest running{RunningThread, RunningWorkId, 3, 2500, 1000};
    const InflightRequest wide{"wide", 4294967296LL + 1234, 3, 2500, 1000};
    const Frame summary = inflightSummary(Pid1, clockNow, running);
    const Frame detail = inflightDetail(Pid1, clockNow, running);
    const Frame session = httpSession(Pid1, 1, clockNow);
    // A session id 150 characters longer than the usual one, so it passes the 128-character column
    // width.
    const std::string longId = std::string(SessionId) + std::string(150, 's');
    const std::string longHead = longId.substr(0, 128);
    Frame longSession = session;
    // Key 777 carries the session id in a session frame.
    longSession.texts[777] = longId;
    // An I6 or PID of "abc" reads as 0 and opens the query. A wide work id's low bits do not match
    // a filter of 1234. A long session id matches only when given whole, not by its first 128
    // characters.
    const std::vector<Case> cases = {
        {"ZEVIFWSM without values", &zev_zevifwsm_agent::buildQueryAnchor, summary, {}, true},
        {"ZEVIFWSM I6 abc", &zev_zevifwsm_agent::buildQueryAnchor, summary, {"abc"}, true},
        {"ZEVIFWSM I6 of another process", &zev_zevifwsm_agent::buildQueryAnchor, summary, {"99"}, false},
        {"ZEVIFWSM I13", &zev_zevifwsm_agent::buildQueryAnchor, summary,
         {nullptr, nullptr, nullptr, nullptr, "1234"}, true},
        {"ZEVIFWSM I13 of a wide work id's low bits", &zev_zevifwsm_agent::buildQueryAnchor,
         inflightSummary(Pid1, clockNow, wide), {nullptr, nullptr, nullptr, nullptr, "1234"}, false},
        {"ZEVIFWSM I10 of another thread", &zev_zevifwsm_agent::buildQueryAnchor, summary,
         {nullptr, nullptr, nullptr, nullptr, nullptr, "WebContainer : 9"}, false},
        {"ZEVIFWDT PID abc", &zev_zevifwdt_agent::buildQueryAnchor, detail, {"abc"}, true},
        {"ZEVIFWDT every key", &zev_zevifwdt_agent::buildQueryAnchor, detail,
         {"4711", "1", "DefaultApplication", "/shop/report", "1234", RunningThread}, true},
        {"ZEVIFML I19 and I21", &zev_zevifml_agent::buildQueryAnchor, summary,
         {nullptr, nullptr, nullptr, nullptr, "1234", RunningThread}, true},
        {"ZEVIFML I7 of another type", &zev_zevifml_agent::buildQueryAnchor, summary, {nullptr, "2"}, false},
        {"ZEVHTTPS without a session id", &zev_zevhttps_agent::buildQueryAnchor, session, {}, true},
        {"ZEVHTTPS the session id", &zev_zevhttps_agent::buildQueryAnchor, session, {SessionId}, true},
        {"ZEVHTTPS another session id", &zev_zevhttps_agent::buildQueryAnchor, session, {"other"}, false},
        {"ZEVHTTPS a long session id, whole", &zev_zevhttps_agent::buildQueryAnchor, longSession,
         {longId.c_str()}, true},
        {"ZEVHTTPS a long session id's first 128", &zev_zevhttps_agent::buildQueryAnchor, longSession,
         {longHead.c_str()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two slots stay empty; the table's own filter values start at index 2.
        std::vector<RWCString> values(2 + c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i)
            if (c.values[i]) values[2 + i] = c.values[i];
        const ZEVTableFilterValues filter(values.data(), static_cast<int>(values.size()), 0);
        std::unique_ptr<ZEVResourceAnchor> query(c.build(filter));
        // The frame goes through the same encode and decode as a poll, so the anchor is the one
        // the sample would be filed under.
        std::unique_ptr<ZEVSample> sample = proftables::decode(proftables::encode(c.filed));
        ASSERT_TRUE(query && sample);
        // getResourceAnchor's result is cast to ZEVResourceAnchor and deleted through the
        // unique_ptr at the end of each case.
        std::unique_ptr<ZEVResourceAnchor> anchor(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
        ASSERT_TRUE(anchor);
        // doesItMatch returns nonzero on a match; the comparison turns it into a bool.
        EXPECT_EQ(anchor->doesItMatch(*query) != 0, c.matches);
    }
}

// ZEVIFML shows only the summaries whose key 1160 is 3, also when it sorts (the others are
// not even sorted); i21 and i22 read 1150 and 1333.
TEST_F(InflightTables, TheSelectedTableShowsOnlyRequestsWhoseKey1160IsThree) {
    build(false);
    std::vector<Frame> frames;
    // Keys 2, 3 and 4 give threads t2, t3 and t4 with work ids 102, 103 and 104. Key -1 drops key
    // 1160 from its frame altogether.
    for (long long key : {2LL, 3LL, 4LL, -1LL}) {
        Frame f = inflightSummary(Pid1, clockNow, {"t" + std::to_string(key), 100 + key, key, 2000, 100});
        if (key == -1) f.numbers.erase(1160);
        frames.push_back(f);
    }
    file(0, frames, 1);
    // Unsorted, sorted by I19 with five rows, and sorted by a lower-case column name; each must
    // still show only t3.
    for (const char* parma : {"", "TOP;COLUMN;I19;ROWS;5", "TOP;COLUMN;i6"}) {
        SCOPED_TRACE(parma);
        RequestDetail detail = one();
        if (*parma) detail.AddParma(parma);
        std::map<std::string, std::string> rows = byThread(IFML, detail);
        ASSERT_EQ(rows.size(), 1u);
        const std::string& row = rows.begin()->second;
        EXPECT_EQ(rows.begin()->first, "t3");
        // Byte offset 1964 holds a text the summary frame carries, read here as ReportQueue.
        EXPECT_EQ(trimmed(row.substr(1964, 128)), "ReportQueue");
        // Work id 100 + 3 = 103 at offset 1828, and the joined column at 2092 repeats it after the
        // thread name.
        EXPECT_EQ(integerAt(row, 1828), 103);
        EXPECT_EQ(trimmed(row.substr(2092, 128)), "t3,103");
    }
    // ZEVIFWSM shows all four summaries, including the one without key 1160.
    EXPECT_EQ(byThread(IFWSM, one()).size(), 4u);
}

// ZEVHTTPS: row_num counts each pass's rows from 1, rows the filter drops included, in the
// sorted order of a sorted request; a Java time of -1 is blank and 0 is 1 January 1970; the
// address is cut at 16.
TEST_F(InflightTables, SessionRowsAreNumberedPerPassAndShowTheirTimes) {
    build(false);
    for (int s = 0; s < 2; ++s) {
        std::vector<Frame> frames;
        // num_obj values (key 773) of session0, session1 and session2, in that order on both
        // servers.
        const long long objects[] = {4, 9, 1};
        for (int i = 0; i < 3; ++i) {
            Frame f = httpSession(s == 0 ? Pid1 : Pid2, 2, clockNow);
            f.texts[777] = "session" + std::to_string(i);
            f.numbers[773] = objects[i];
            // session1 gets no start time (key 770 = -1), and session2 gets Java time 0 at key
            // 775.
            if (i == 1) f.numbers[770] = -1;
            if (i == 2) f.numbers[775] = 0;
            frames.push_back(f);
        }
        file(s, frames, 1);
    }
    // server/session:row_num of each row, in the order delivered.
    const auto labels = [&](RequestDetail detail) {
        std::vector<std::string> seen;
        for (const std::string& row : rowsOf("ZEVHTTPS", std::move(detail)))
            seen.push_back(trimmed(row.substr(128, 256)) + "/" + trimmed(row.substr(532, 128)) + ":" +
                           std::to_string(integerAt(row, 1244)));
        return seen;
    };
    // Each server's rows count from 1 in the order they come.
    const std::vector<std::string> plain = labels(both());
    ASSERT_EQ(plain.size(), 6u);
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i].substr(plain[i].find(':') + 1), std::to_string(i % 3 + 1)) << plain[i];
    // A dropped row keeps its number: the others keep theirs, a gap stands where it was.
    std::vector<std::string> kept;
    for (const std::string& label : plain)
        if (label.find("/session1:") == std::string::npos) kept.push_back(label);
    // Filtering out session1 must leave the remaining labels unchanged, session2 still at :3, so
    // row_num is counted before the filter drops rows.
    EXPECT_EQ(labels(both().AddTextPredicate("SESS_ID", INTF_NE, "session1")), kept);
    // A sorted request numbers its rows in the sorted order.
    EXPECT_EQ(labels(one().AddParma("TOP;COLUMN;num_obj;ROWS;2")),
              (std::vector<std::string>{"server1/session1:1", "server1/session0:2"}));
    std::map<std::string, std::string> rows;
    for (const std::string& row : rowsOf("ZEVHTTPS", one())) rows[trimmed(row.substr(532, 128))] = row;
    ASSERT_EQ(rows.size(), 3u);
    // Start stamps sit at 920, the Java-time column of key 775 at 1212, and the address at 1064.
    EXPECT_EQ(rows["session0"].substr(920, 16), stampOf(StartMillis));
    EXPECT_EQ(rows["session1"].substr(920, 16), std::string(16, ' '));
    EXPECT_EQ(rows["session2"].substr(1212, 16), stampOf(0));
    EXPECT_EQ(stampOf(0), "1700101000000000");
    // The address column takes only 16 characters of the address.
    EXPECT_EQ(rows["session0"].substr(1064, 16), "192.168.100.200:");
}

// A PARMA column sorts by its keyword row's key: I18 and cpu_timep by the interval's CPU
// time (key 1156), I39 by key 716; I38, a percent column, has no row and sorts nothing.
TEST_F(InflightTables, SortColumnsSortByTheirKeywordRowsKeys) {
    build(false);
    std::vector<Frame> frames;
    // CPU 300, 900, 100 ms in the interval; key 716 descending the other way.
    const long long cpu[] = {300, 900, 100};
    for (int i = 0; i < 3; ++i) {
        const InflightRequest r{"r" + std::to_string(i), 10 + i, 3, 60000, cpu[i]};
        Frame summary = inflightSummary(Pid1, clockNow, r);
        // Key 716 holds 30, 20 and 10 for r0, r1 and r2, so an ascending sort gives r2, r1, r0.
        summary.numbers[716] = 30 - 10 * i;
        frames.push_back(summary);
        frames.push_back(inflightDetail(Pid1, clockNow, r));
    }
    file(0, frames, 1);
    struct Case {
        const Layout* layout;
        const char* parma;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {&IFWSM, "TOP;COLUMN;I18", {"r1", "r0", "r2"}},
        {&IFWSM, "TOP;COLUMN;I39;ORDER;ASC", {"r2", "r1", "r0"}},
        {&IFWSM, "TOP;COLUMN;I38", {}},
        {&IFWDT, "TOP;COLUMN;cpu_timep;ROWS;2", {"r1", "r0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->table) + " " + c.parma);
        std::vector<std::string> order;
        for (const std::string& row : rowsOf(c.layout->table, one().AddParma(c.parma)))
            order.push_back(trimmed(row.substr(c.layout->thread, 128)));
        // An empty order marks a column that must not sort: its rows must come back as in an
        // unsorted request.
        if (c.order.empty()) {
            std::vector<std::string> plain;
            for (const std::string& row : rowsOf(c.layout->table, one()))
                plain.push_back(trimmed(row.substr(c.layout->thread, 128)));
            EXPECT_EQ(order, plain);
        } else {
            EXPECT_EQ(order, c.order);
        }
    }
}

// The sample type, kind and new-sample flag of each getSamples call: the in-flight tables
// always let the server take its on-demand sample first, NEW_SAMP;1 included; the session
// table passes PARMA's flag on.
TEST_F(InflightTables, EachTableAsksForItsSampleKindAndNewSampleFlag) {
    build();
    struct Case {
        const char* name;
        const Layout* layout;
        std::function<void(RequestDetail&, const std::vector<std::string>&)> ask;
        // Each pair is a call's kind and its new-sample flag; an empty list means the server got
        // no call of that sample type.
        std::vector<std::pair<int, int>> server1, server2;  // kind, new sample
    };
    // Addresses server1 only, through its subnode.
    const auto plain = [](RequestDetail& d, const std::vector<std::string>& s) { d.AddSubnode(s[0]); };
    const auto newSample = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).AddParma("TOP;NEW_SAMP;1");
    };
    // A history request addresses server1 through an ORIGINNODE predicate instead of a subnode.
    const auto history1 = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[0]);
    };
    const auto bothServers = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).AddSubnode(s[1]);
    };
    const std::vector<Case> cases = {
        {"plain", &IFWSM, plain, {{0, 0}}, {}},
        {"NEW_SAMP 1 still samples", &IFWSM, newSample, {{0, 0}}, {}},
        {"NEW_SAMP 1 still samples", &IFWDT, newSample, {{0, 0}}, {}},
        {"NEW_SAMP 1 still samples", &IFML, newSample, {{0, 0}}, {}},
        {"history of server1", &IFWDT, history1, {{1, 0}}, {}},
        {"both servers", &IFML, bothServers, {{0, 0}}, {{0, 0}}},
        {"plain", &HTTPS, plain, {{0, 0}}, {}},
        {"NEW_SAMP 1: stored samples", &HTTPS, newSample, {{0, 1}}, {}},
        {"history of server1", &HTTPS, history1, {{1, 0}}, {}},
    };
    // The subnode names of server1 and server2.
    const std::vector<std::string> s = {subnode(0), subnode(1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->table) + ": " + c.name);
        // Forgets earlier calls so each case sees only its own.
        clearCalls();
        RequestDetail detail;
        c.ask(detail, s);
        // The rows are not checked; only the calls the request caused are.
        rowsOf(c.layout->table, detail);
        for (int i = 0; i < 2; ++i) {
            std::vector<std::pair<int, int>> seen;
            // callsOfType keeps only calls of this table's sample type, so another table's calls
            // are not counted.
            for (const GetSamplesCall& call : servers[static_cast<std::size_t>(i)]->callsOfType(c.layout->sampleType))
                seen.emplace_back(call.kind, call.newSample);
            EXPECT_EQ(seen, i == 0 ? c.server1 : c.server2) << "server" << i + 1;
        }
    }
}

// A SESS_ID predicate asks for the session by its whole value, however long; the framework
// then compares the value with the row's 128 characters.
TEST_F(InflightTables, ASessionIdPredicateAsksForTheWholeValue) {
    build(false);
    // Longer than 128 characters, so the row's session id column holds only its front.
    const std::string longId = std::string(SessionId) + std::string(150, 's');
    Frame f = httpSession(Pid1, 1, clockNow);
    f.texts[777] = longId;
    // Files the long session next to an ordinary one in a single poll.
    file(0, {f, httpSession(Pid1, 1, clockNow)}, 1);
    clearCalls();
    const std::vector<std::string> rows = rowsOf("ZEVHTTPS", one().AddTextPredicate("SESS_ID", INTF_EQ, longId));
    // 33 is the session table's sample type, as in its Layout.
    const std::vector<GetSamplesCall> calls = servers[0]->callsOfType(33);
    ASSERT_EQ(calls.size(), 1u);
    // The query anchor carries the whole value, not the column's 128 characters.
    EXPECT_EQ(calls[0].anchor, longId);
    // No row comes back: the framework compares the long value with the row's 128 characters, and
    // they differ.
    EXPECT_TRUE(rows.empty());
    std::map<std::string, std::string> all;
    for (const std::string& row : rowsOf("ZEVHTTPS", one())) all[row.substr(532, 128)] = row;
    // The session is still there, shown by the first 128 characters of its id.
    EXPECT_EQ(all.count(longId.substr(0, 128)), 1u);
}

// The call arguments and the session id are in the rows, and in no trace copy or dump of
// them: the component trace's row copies and the 0x04 dumps show asterisks.
TEST_F(InflightTables, TracesMaskCallArgumentsAndSessionIds) {
    build();
    struct Case {
        const char* table;
        const char* unit;
        const char* secret;
        std::size_t offset;
    };
    // Each table with the trace unit whose flags are set, the value that must not leak, and the
    // column offset where it appears in rows.
    const Case cases[] = {{"ZEVIFWDT", "ZEV56AGT", CallArguments, 1352}, {"ZEVHTTPS", "ZEVHTTPS", SessionId, 532}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TAV6_SetFlags(c.unit, 0x08 | 0x04);
        // Captures trace lines only while the flags are on; the reset right after the request
        // leaves the next case starting unflagged.
        TAV6_Capture capture;
        const std::vector<std::string> rows = rowsOf(c.table, one());
        TAV6_Configure(nullptr);
        ASSERT_FALSE(rows.empty());
        bool shown = false;
        // The value must still reach the rows; only the trace copies hide it.
        for (const std::string& row : rows) shown = shown || trimmed(row.substr(c.offset, 128)) == c.secret;
        EXPECT_TRUE(shown);
        EXPECT_EQ(capture.count(std::string(c.table) + " Table entered"), 1u);
        std::string lower = c.table;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // One record line per row returned, with the table's name in lower case.
        EXPECT_EQ(capture.count("Next " + lower + " record emitted follows: "), rows.size());
        std::string dump;
        for (const TAV6_CapturedLine& line : capture.lines()) dump += line.text + "\n";
        // Lower-casing the dump, and the secret below, makes the text search ignore case.
        std::transform(dump.begin(), dump.end(), dump.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // No four bytes of the secret in hex and no six of its characters in the dump's text.
        std::string secret = c.secret;
        std::transform(secret.begin(), secret.end(), secret.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // Every window of the secret is checked: four bytes as hex and six characters as text. A
        // ten-character secret gives starts 0 to 4.
        for (std::size_t at = 0; at + 6 <= secret.size(); ++at) {
            EXPECT_EQ(dump.find(hex(std::string(c.secret).substr(at, 4))), std::string::npos) << at;
            EXPECT_EQ(dump.find(secret.substr(at, 6)), std::string::npos) << at;
        }
        // 2a is the ASCII code of '*', so four asterisks in hex must appear in the dump.
        EXPECT_NE(dump.find("2a2a2a2a"), std::string::npos);
        // Copies of call arguments the component trace recorded under "Add data value"; none may
        // contain the secret.
        const std::vector<std::string> copies = traceArguments(*agent, "Add data value");
        ASSERT_FALSE(copies.empty());
        for (const std::string& copy : copies) EXPECT_EQ(copy.find(c.secret), std::string::npos);
    }
}

}  // namespace
