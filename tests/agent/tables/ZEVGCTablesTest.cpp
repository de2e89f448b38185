// The heap and garbage-collection tables over a real agent: a verbose-GC sequence, heap
// classes and GC samples as collector frames from the test peer's own encoder, decoded and
// filed as polls file them, and requests through the framework's test API: metadata, golden
// rows, the computed columns and the GC time stamp, the query anchors each filter builds,
// the sample kinds and new-sample flags asked for, the history's default order, sorts and
// row limits, and the report of a server whose GC collector is off.
#include "GoldenListing.h"
#include "ProfilerTablesKit.h"
#include "RoadRecorder.h"
#include "RowBytes.h"
#include "TableChecks.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVGCAFBTable.h"
#include "agent/tables/ZEVGCCYCTable.h"
#include "agent/tables/ZEVGCTables.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableFilterValues.h"
#include "agent/tables/ZEVTableSampling.h"
#include "agent/anchors/ZEVAFDetailAnchor.h"
#include "agent/anchors/ZEVGCDetailAnchor.h"
#include "agent/anchors/ZEVHeapAnchor.h"
#include "platform/rw/RWCString.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace proftables;
using Server = ZEVApplicationServerBase;
using RoadServer = RoadRecorder<ProfilerTableServer>;

constexpr unsigned Pid1 = 4711;
constexpr unsigned Pid2 = 4712;
// 40 characters: the prefix-C rows keep it whole after their interval.
const char* const LongServerName = "shop-cluster-member-01.payments.eu-west1";

// Offsets of the rows (prefix A: int_time at 656; prefix C: int_time at 272, the name at 276).
constexpr std::size_t HeapClass = 664, HeapObjects = 792, HeapBytes = 796, HeapRate = 812;
constexpr std::size_t AfPid = 532, AfNumber = 536, AfActions = 552;
constexpr std::size_t CycleTime = 532, CyclePid = 548, CycleAf = 552, CycleGc = 556;

long long at(unsigned long seconds) { return static_cast<long long>(seconds); }

// One class's heap figures as a poll reports them; counters (308, 341, 342) grow.
Frame heapClass(unsigned pid, const std::string& name, unsigned long time, long long objects, long long bytes,
                long long allocations, long long frees, long long moves) {
    return {13,
            {{20, at(time)}, {21, 60}, {4, pid}, {340, objects}, {309, bytes}, {308, allocations},
             {341, frees}, {342, moves}},
            {{10, name}}};
}

// The collections of one process in one interval (the collector reports them per interval):
// runs, CPU and real time against the elapsed time (key 314), objects freed and moved, and
// the heap's plain figures.
Frame collections(unsigned pid, unsigned long time, long long elapsed, long long cpu, long long real,
                  long long runs, long long freed, long long moved) {
    return {14,
            {{20, at(time)}, {21, 60}, {4, pid}, {314, elapsed}, {350, cpu}, {356, real}, {358, runs * 10},
             {352, runs}, {341, freed}, {342, moved}, {353, 41943040}, {354, 150994944}, {355, 118489088},
             {357, 2097152}},
            {}};
}

// Allocation failure `af` of process `pid` and its numeric keys besides 4 and 1061.
Frame allocationFailure(unsigned pid, long long af, std::map<int, long long> keys, const std::string& actions,
                        unsigned long time) {
    Frame f{53, std::move(keys), {{1064, actions}}};
    f.numbers[20] = at(time);
    f.numbers[21] = 60;
    f.numbers[4] = pid;
    f.numbers[1061] = af;
    return f;
}

Frame cycle(unsigned pid, long long af, long long gc, std::map<int, long long> keys, unsigned long time) {
    Frame f{54, std::move(keys), {}};
    f.numbers[20] = at(time);
    f.numbers[21] = 60;
    f.numbers[4] = pid;
    f.numbers[1061] = af;
    f.numbers[1076] = gc;
    return f;
}

// Java milliseconds of the fixture's first cycle: 2025-12-15 09:30:00 UTC.
constexpr long long FirstCycleTime = 1765791000000LL;

// The verbose-GC sequence of one process: allocation failures 1 to 3, two cycles each
// (cycles 1 to 6), the heap expanded by 1 MiB at the third failure.
std::vector<Frame> verboseGC(unsigned pid, unsigned long time) {
    std::vector<Frame> frames;
    for (long long af = 1; af <= 3; ++af) {
        const long long expanded = af == 3 ? 1048576 : 0;
        frames.push_back(allocationFailure(pid, af,
                                           {{1062, 1024 * af + 16}, {1063, 2500 * af}, {1065, 0},
                                            {1066, 1048576 * (4 - af)}, {1067, 268435456}, {1068, 262144},
                                            {1069, 4194304}, {1070, 2}, {1071, 52428800 + af * 65536},
                                            {1072, 61 - af}, {1074, 1200 * af}, {1073, expanded}, {1075, 9 + af}},
                                           af == 3 ? "expanded heap; compacted" : "mark; sweep", time));
        for (long long gc = 2 * af - 1; gc <= 2 * af; ++gc)
            frames.push_back(cycle(pid, af, gc,
                                   {{1071, 26214400 + gc * 4096}, {1072, 60 - gc}, {1077, 104857600 + gc * 8192},
                                    {1078, 272629760}, {1063, 3 * gc}, {1079, 40 + gc}, {1080, 7 + gc},
                                    {1081, gc % 2 ? 0 : 15}, {1082, 2 * gc}, {1083, 10 + gc}, {1084, gc},
                                    {1085, 1}, {1074, 600 * gc}, {1086, 98304 * gc}, {1087, gc % 2},
                                    {1088, FirstCycleTime + (gc - 1) * 45000}},
                                   time));
    }
    return frames;
}

// Poll 1 (an interval before `now`) and poll 2 (at `now`) of the classes [C,
// java/lang/String and com/shop/cart/Order (whose counters grow) and of the collections;
// poll 2 also carries the verbose-GC sequence.
std::vector<Frame> fixturePoll(unsigned pid, int poll, unsigned long now) {
    const bool second = poll == 2;
    const unsigned long time = second ? now : now - 60;
    std::vector<Frame> frames = {
        heapClass(pid, "[C", time, second ? 182000 : 180000, second ? 23592960 : 23068672, second ? 96000 : 90000,
                  second ? 94000 : 89000, second ? 1300 : 1000),
        heapClass(pid, "java/lang/String", time, second ? 151000 : 150000, second ? 3624000 : 3600000,
                  second ? 61000 : 58000, second ? 60000 : 57500, second ? 800 : 700),
        heapClass(pid, "com/shop/cart/Order", time, second ? 4200 : 4000, second ? 403200 : 384000,
                  second ? 2600 : 2400, second ? 2400 : 2380, second ? 40 : 30),
        collections(pid, time, 60000, second ? 1200 : 900, second ? 1800 : 1400, second ? 3 : 2,
                    second ? 600000 : 400000, second ? 30000 : 20000),
    };
    if (second)
        for (Frame& f : verboseGC(pid, time)) frames.push_back(std::move(f));
    return frames;
}

int numberAt(const std::string& row, std::size_t offset) { return integerAt(row, offset); }

// The chosen row of each table in the fixture's second poll, from int_time on (host byte
// order, TZ=UTC): com/shop/cart/Order (the counters' growth over the interval, the
// allocations per 1000 s), the collections (interval figures, percents in tenths),
// allocation failure 3 (its totals computed) and cycle 4 (2025-12-15 09:32:15, its free and
// used bytes computed); the prefix-C rows hold the 40-character server name whole.
const char* const GoldenHeap =
    "3c00000067120000636f6d2f73686f702f636172742f4f72646572202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020206810000000270600"
    "c8000000140000000a000000050d0000ffffffffffffffffffffffffffffffffffffffffffffffff";
const char* const GoldenGC =
    "3c0000006712000003000000b004000014000000c0270900307500000000800200000009000020000000100708070000"
    "1e00000000000000";
const char* const GoldenAllocationFailure =
    "3c00000073686f702d636c75737465722d6d656d6265722d30312e7061796d656e74732e65752d776573743120202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020206712000003000000100c00004c1d000000000000657870616e646564"
    "20686561703b20636f6d7061637465642020202020202020000010000000001000000400000040000200000000002303"
    "3a000000100e0000000010000c0000000000090d0000140000003303";
const char* const GoldenCycle =
    "3c00000073686f702d636c75737465722d6d656d6265722d30312e7061796d656e74732e65752d776573743120202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202031323531323135303933323135303030671200000200000004000000"
    "004090010040b0040080ff093800000000804006000040100c0000002c0000000b0000000f000000080000000e000000"
    "0100000004000000600900000000060000000000";

// Sets the time zone until destroyed, then puts the previous one back. The agent's threads
// read the zone, so it changes only while none runs.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous.empty())
            unsetenv("TZ");
        else
            setenv("TZ", previous.c_str(), 1);
        tzset();
    }

private:
    std::string previous;
};

class GCTables : public TwoServerTables<RoadServer> {
protected:
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    void TearDown() override {
        releaseTables(ZEVGCTables::group());
        AppServerAgent::TearDown();
        zone.reset();
    }

    // Two running servers collecting GC and heap data that keep history and answer every
    // query with a fresh poll when the flag allows (so the recorder tells the flag); the first
    // is named in 40 characters. With `fixture`, both polls of the fixture are filed on each.
    void build(bool fixture = true) {
        ASSERT_EQ(startOnTwo({LongServerName, "server2"}, ZEVGCTables::group()), 4);
        const unsigned pids[] = {Pid1, Pid2};
        addServers({LongServerName, "server2"}, pids, [](RoadServer& server) {
            server.gc = 1;
            server.heap = 1;
            server.connected = 1;
        });
        if (fixture)
            for (int i = 0; i < 2; ++i) {
                filePoll(*servers[i], fixturePoll(pids[i], 1, clockNow), 1);
                filePoll(*servers[i], fixturePoll(pids[i], 2, clockNow), 2);
            }
    }
    // The integers at `offset` of the rows, in row order.
    std::vector<int> column(const char* table, RequestDetail detail, std::size_t offset) {
        std::vector<int> values;
        for (const std::string& row : rowsOf(table, std::move(detail))) values.push_back(numberAt(row, offset));
        return values;
    }

    std::unique_ptr<TimeZone> zone;  // set before build()
};

// ---- metadata ------------------------------------------------------------------------------

// Columns, row sizes, allocation defaults and keyword tables, as the golden listing in
// tests/agent/tables/golden/gc_tables.txt transcribes them from the catalogues.
TEST_F(GCTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build(false);
    expectGoldenListing(ZEVGCTables::group());
}

TEST_F(GCTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build(false);
    tablechecks::expectColumnInfo({
        {"ZEVHEAP", 6, "clas_name", 664, 128, COLUMNINFO_TYPE_CHAR},
        {"ZEVHEAP", 18, "dummy_6", 836, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHEAP", 19, nullptr, 0},
        {"ZEVGC", 17, "gc_rate", 708, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVGC", 18, nullptr, 0},
        {"ZEVGCAFB", 4, "server_nam", 276, 256, COLUMNINFO_TYPE_CHAR},
        {"ZEVGCAFB", 10, "actions", 552, 32, COLUMNINFO_TYPE_CHAR},
        {"ZEVGCAFB", 23, "total_free", 632, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVGCAFB", 24, nullptr, 0},
        {"ZEVGCCYC", 5, "gc_time", 532, 16, COLUMNINFO_TYPE_CHAR},
        {"ZEVGCCYC", 25, "cm_reason", 624, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVGCCYC", 26, nullptr, 0},
        {"ZEVGCCYC", -1, nullptr, 0},
    });
}

// A text predicate compares the whole width of its own column and nothing after it.
TEST_F(GCTables, TextPredicatesCompareTheirColumnsWholeWidth) {
    build(false);
    struct Case {
        const char* table;
        const char* column;
        std::size_t offset, width;
    };
    const Case cases[] = {{"ZEVGCAFB", "ACTIONS", 552, 32}, {"ZEVGCCYC", "GC_TIME", 532, 16},
                          {"ZEVHEAP", "CLAS_NAME", 664, 128}, {"ZEVGCCYC", "SERVER_NAM", 276, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        auto request = FrameworkTest::Open(c.table, RequestDetail());
        ASSERT_TRUE(request);
        vuaxo* table = request->get();
        std::string row(table->RowSize(), ' ');
        const std::string value(c.width, 'A');
        row.replace(c.offset, c.width, value);
        if (c.offset + c.width < row.size()) row[c.offset + c.width] = 'Z';
        char column[32];
        std::snprintf(column, sizeof column, "%s", c.column);
        std::string text = value;
        EXPECT_NE(table->ColumnIsException(&row[0], column, INTF_EQ, &text[0]), 0u);
        row[c.offset + c.width - 1] = 'B';
        EXPECT_EQ(table->ColumnIsException(&row[0], column, INTF_EQ, &text[0]), 0u);
    }
}

// ---- golden rows ---------------------------------------------------------------------------

std::string hexFrom(const std::string& row, std::size_t offset) { return hex(row.substr(offset)); }

// The fixture's second poll on the server named in 40 characters: one chosen row of each
// table, hex of the row bytes (host byte order) from int_time on; every row names its
// server whole and its subnode, and the sample time is a stamp.
TEST_F(GCTables, EveryTableAnswersWithGoldenRowsOfTheFixture) {
    build();
    struct Golden {
        const char* table;
        std::size_t serverAt, stampAt, intervalAt;
        std::size_t count;
        std::function<bool(const std::string&)> chosen;
        const char* image;  // from int_time on
    };
    const Golden goldens[] = {
        {"ZEVHEAP", 128, 640, 656, 3,
         [](const std::string& r) { return trimmed(r.substr(HeapClass, 128)) == "com/shop/cart/Order"; },
         GoldenHeap},
        {"ZEVGC", 128, 640, 656, 1, [](const std::string&) { return true; }, GoldenGC},
        {"ZEVGCAFB", 276, 256, 272, 3, [](const std::string& r) { return numberAt(r, AfNumber) == 3; },
         GoldenAllocationFailure},
        {"ZEVGCCYC", 276, 256, 272, 6, [](const std::string& r) { return numberAt(r, CycleGc) == 4; },
         GoldenCycle},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.table);
        const std::vector<std::string> rows = rowsOf(g.table, one());
        ASSERT_EQ(rows.size(), g.count);
        int chosen = 0;
        for (const std::string& row : rows) {
            EXPECT_EQ(row.substr(0, 128), padded(subnode(0), 128));
            EXPECT_EQ(row.substr(g.serverAt, 256), padded(LongServerName, 256));
            EXPECT_EQ(row.substr(g.stampAt, 16).find_first_not_of("0123456789"), std::string::npos);
            EXPECT_EQ(numberAt(row, g.intervalAt), 60);
            if (!g.chosen(row)) continue;
            ++chosen;
            EXPECT_EQ(hexFrom(row, g.intervalAt), g.image);
        }
        EXPECT_EQ(chosen, 1);
    }
}

// ---- the heap table ------------------------------------------------------------------------

TEST_F(GCTables, HeapRowsShowAMissingValueAsMinusOneAndReservedColumnsAsMinusOne) {
    build(false);
    // A class with key 340 and one without.
    Frame once = heapClass(Pid1, "java/util/HashMap", clockNow, 10, 480, 5, 1, 0);
    Frame noObjects = heapClass(Pid1, "java/lang/Object", clockNow, 0, 1600, 100, 90, 2);
    noObjects.numbers.erase(340);
    filePoll(*servers[0], {once, noObjects}, 1);
    std::map<std::string, std::string> byClass;
    for (const std::string& row : rowsOf("ZEVHEAP", one())) byClass[trimmed(row.substr(HeapClass, 128))] = row;
    ASSERT_EQ(byClass.size(), 2u);
    EXPECT_EQ(numberAt(byClass["java/lang/Object"], HeapObjects), -1);
    EXPECT_EQ(numberAt(byClass["java/lang/Object"], HeapBytes), 1600);
    EXPECT_EQ(numberAt(byClass["java/util/HashMap"], HeapObjects), 10);
    for (const auto& [name, row] : byClass) {
        SCOPED_TRACE(name);
        for (std::size_t d = 816; d < 840; d += 4) EXPECT_EQ(numberAt(row, d), -1);
    }

    // DUMMY_3 EQ -1 holds for every row, NE -1 for none.
    RequestDetail equal = one();
    equal.AddIntegerPredicate("DUMMY_3", INTF_EQ, -1);
    EXPECT_EQ(rowsOf("ZEVHEAP", equal).size(), 2u);
    RequestDetail unequal = one();
    unequal.AddIntegerPredicate("DUMMY_3", INTF_NE, -1);
    EXPECT_EQ(rowsOf("ZEVHEAP", unequal).size(), 0u);
}

// Seven classes on each server, their byte counts in another order than their arrival.
TEST_F(GCTables, HeapParmaSortsAndLimitsEachPassOnlyOnKeywordColumns) {
    build(false);
    const long long bytes[] = {4000, 70000, 1000, 99000, 30000, 55000, 12000};
    for (int s = 0; s < 2; ++s) {
        std::vector<Frame> frames;
        for (int i = 0; i < 7; ++i)
            frames.push_back(heapClass(s == 0 ? Pid1 : Pid2, "com/shop/C" + std::to_string(i), clockNow, 10,
                                       bytes[i], 1, 1, 1));
        filePoll(*servers[s], frames, 1);
    }
    const std::vector<std::string> plain = rowsOf("ZEVHEAP", both());
    ASSERT_EQ(plain.size(), 14u);
    struct Case {
        const char* parma;
        std::vector<int> perServer;  // empty: the plain answer
    };
    const Case cases[] = {
        {"TOP;COLUMN;num_byte;ROWS;5", {99000, 70000, 55000, 30000, 12000}},
        {"TOP;COLUMN;num_byte;ROWS;0", {99000, 70000, 55000, 30000, 12000, 4000, 1000}},
        {"TOP;COLUMN;NUM_BYTE;ROWS;3;ORDER;ASC", {1000, 4000, 12000}},
        {"TOP;COLUMN;clas_name;ROWS;5", {}},
        {"TOP;COLUMN;dummy_1;ROWS;5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parma);
        RequestDetail detail = both();
        detail.AddParma(c.parma);
        const std::vector<std::string> rows = rowsOf("ZEVHEAP", detail);
        if (c.perServer.empty()) {
            EXPECT_EQ(rows, plain);
            continue;
        }
        ASSERT_EQ(rows.size(), 2 * c.perServer.size());
        for (std::size_t s = 0; s < 2; ++s) {
            std::vector<int> seen;
            for (std::size_t i = 0; i < c.perServer.size(); ++i)
                seen.push_back(numberAt(rows[s * c.perServer.size() + i], HeapBytes));
            EXPECT_EQ(seen, c.perServer) << "server " << s + 1;
        }
    }
}

// A PID equality narrows the query to that process; a class name to that class exactly.
TEST_F(GCTables, HeapFiltersNarrowOnlyByEquality) {
    build(false);
    filePoll(*servers[0],
             {heapClass(1234, "[C", clockNow, 1, 1, 1, 1, 1), heapClass(1234, "[B", clockNow, 1, 1, 1, 1, 1),
              heapClass(99, "[C", clockNow, 1, 1, 1, 1, 1)},
             1);
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::vector<std::string> rows;  // pid/class, sorted
    };
    const std::vector<Case> cases = {
        {"no filter", [](RequestDetail&) {}, {"1234/[B", "1234/[C", "99/[C"}},
        {"PID 1234", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_EQ, 1234); }, {"1234/[B", "1234/[C"}},
        {"PID GE 100: every process from 100",
         [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_GE, 100); }, {"1234/[B", "1234/[C"}},
        {"CLAS_NAME [C", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME", INTF_EQ, "[C"); },
         {"1234/[C", "99/[C"}},
        {"CLAS_NAME [c: case counts", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME", INTF_EQ, "[c"); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail = one();
        c.ask(detail);
        std::vector<std::string> labels;
        for (const std::string& row : rowsOf("ZEVHEAP", detail))
            labels.push_back(std::to_string(numberAt(row, 660)) + "/" + trimmed(row.substr(HeapClass, 128)));
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, c.rows);
    }
}

// ---- the garbage-collection table -----------------------------------------------------------

TEST_F(GCTables, GCRowsShowNoHeapFigureAsZeroAndOtherMissingValuesAsMinusOne) {
    build(false);
    Frame bare = collections(Pid1, clockNow, 60000, 900, 1300, 3, 600000, 30000);
    for (int key : {353, 354, 355, 357}) bare.numbers.erase(key);
    filePoll(*servers[0], {bare}, 1);
    const std::vector<std::string> rows = rowsOf("ZEVGC", one());
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(numberAt(row, 684), -1);  // byte_free
    EXPECT_EQ(numberAt(row, 688), 0);   // in_use
    EXPECT_EQ(numberAt(row, 692), 0);   // in_use_d
    EXPECT_EQ(numberAt(row, 696), 0);   // numb_free
    EXPECT_EQ(numberAt(row, 672), 15);  // cpu_pct: 900 of 60000 ms, in tenths of a percent
}

// A sample's rates and percents exist once it has been filed (its rates computed); a row
// filled before that shows -1 for them.
TEST_F(GCTables, RatesAndPercentsAreMinusOneBeforeTheyAreComputed) {
    build(false);
    struct Case {
        const char* table;
        Frame frame;
        std::map<std::size_t, int> before, after;  // offset: value
    };
    const Case cases[] = {
        {"ZEVHEAP", heapClass(Pid1, "[C", clockNow, 10, 480, 5, 1, 0), {{HeapRate, -1}, {HeapBytes, 480}},
         {{800, 5}, {HeapBytes, 480}}},
        {"ZEVGC", collections(Pid1, clockNow, 60000, 900, 1200, 30, 10, 10),
         {{672, -1}, {704, -1}, {708, -1}},
         {{672, 15}, {704, 20}, {708, 5}, {668, 900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto request = FrameworkTest::Open(c.table, RequestDetail());
        ASSERT_TRUE(request);
        const ZEVTableDescription* table = nullptr;
        for (const ZEVTableEntry* entry : ZEVGCTables::group())
            if (std::string(entry->table) == c.table) table = entry->description;
        ASSERT_TRUE(table);
        std::unique_ptr<ZEVSample> sample = decode(encode(c.frame));
        ASSERT_TRUE(sample);
        std::string row(table->rowSize, '\0');
        ZEVTableSampling::fillRow(*table, *request->get(), &row[0], sample.get(), nullptr, nullptr, 1);
        for (const auto& [offset, value] : c.before) EXPECT_EQ(numberAt(row, offset), value) << offset;
        sample->calculateRates(nullptr);
        ZEVTableSampling::fillRow(*table, *request->get(), &row[0], sample.get(), nullptr, nullptr, 1);
        for (const auto& [offset, value] : c.after) EXPECT_EQ(numberAt(row, offset), value) << offset;
    }
}

// Five processes on one server, their CPU percentages in another order than their arrival.
TEST_F(GCTables, GCSortsByThePercentOfItsCpuTimeInAnyCaseAndNotByTheGCRate) {
    build(false);
    const long long cpu[] = {300, 2400, 60, 1200, 600};  // of 6000 ms elapsed
    for (int poll = 1; poll <= 2; ++poll) {
        std::vector<Frame> frames;
        for (int i = 0; i < 5; ++i)
            frames.push_back(collections(100 + i, poll == 1 ? clockNow - 60 : clockNow.load(), poll * 6000,
                                         poll * cpu[i], 1, poll, 1, 1));
        filePoll(*servers[0], frames, poll);
    }
    const std::vector<int> plain = column("ZEVGC", one(), 672);
    ASSERT_EQ(plain.size(), 5u);
    std::vector<int> descending = plain;
    std::sort(descending.rbegin(), descending.rend());
    ASSERT_NE(descending.front(), descending.back());
    for (const char* parma : {"TOP;COLUMN;cpu_pct", "TOP;COLUMN;CPU_PCT", "top;column;Cpu_Pct"}) {
        SCOPED_TRACE(parma);
        RequestDetail detail = one();
        detail.AddParma(parma);
        EXPECT_EQ(column("ZEVGC", detail, 672), descending);
    }
    RequestDetail rate = one();
    rate.AddParma("TOP;COLUMN;gc_rate;ROWS;2");
    EXPECT_EQ(column("ZEVGC", rate, 672), plain);
}

// ---- the allocation-failure table ----------------------------------------------------------

// One failure per case: the three totals from the stored columns in 32-bit arithmetic and
// the actions text cut to 32 characters.
TEST_F(GCTables, AllocationFailureTotalsWrapIn32BitsAndActionsKeep32Characters) {
    build(false);
    struct Case {
        const char* name;
        std::map<int, long long> keys;  // 1066 main_avail, 1067 main_total, 1068/1069 wilderness,
                                        // 1071 byte_freed, 1073 exp_heap
        std::string actions;
        int used, available, free;
        std::string shownActions;
    };
    const std::map<int, long long> base = {{1066, 1000}, {1067, 5000}, {1068, 100}, {1069, 400}, {1071, 300}};
    auto with = [&](std::map<int, long long> changes) {
        std::map<int, long long> keys = base;
        for (const auto& [key, value] : changes) keys[key] = value;
        return keys;
    };
    const std::string forty = "mark; sweep; compact; expanded by 1 MiB";
    ASSERT_EQ(forty.size() + 1, 40u);
    const std::vector<Case> cases = {
        {"exp_heap 0", with({{1073, 0}}), "mark", 5000 + 400 - 1000 - 100 - 300, 1100, 300, "mark"},
        {"exp_heap -5 lowers the available total", with({{1073, -5}}), "", 4000, 1095, 300, ""},
        {"exp_heap 5 raises the free total", with({{1073, 5}}), forty + "!", 4000, 1100, 305, forty.substr(0, 32)},
        {"main_total 2147483647 and wild_total 1 wrap",
         with({{1067, 2147483647LL}, {1069, 1}, {1066, 0}, {1068, 0}, {1071, 0}, {1073, 0}}), "x",
         std::numeric_limits<int>::min(), 0, 0, "x"},
        {"the totals wrap from below as well",
         with({{1066, 2147483647LL}, {1068, 1}, {1067, 0}, {1069, 0}, {1071, 2}, {1073, 0}}), "x",
         2147483646, std::numeric_limits<int>::min(), 2, "x"},
        {"a key of 2^32 + 5 is stored as 5", with({{1066, 4294967301LL}, {1073, 0}}), "x", 5000 + 400 - 5 - 100 - 300,
         105, 300, "x"},
    };
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < cases.size(); ++i)
        frames.push_back(allocationFailure(Pid1, static_cast<long long>(i + 1), cases[i].keys, cases[i].actions, clockNow));
    filePoll(*servers[0], frames, 1);
    std::map<int, std::string> byNumber;
    for (const std::string& row : rowsOf("ZEVGCAFB", one())) byNumber[numberAt(row, AfNumber)] = row;
    ASSERT_EQ(byNumber.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string& row = byNumber[static_cast<int>(i + 1)];
        EXPECT_EQ(numberAt(row, 624), c.used);
        EXPECT_EQ(numberAt(row, 628), c.available);
        EXPECT_EQ(numberAt(row, 632), c.free);
        EXPECT_EQ(row.substr(AfActions, 32), padded(c.shownActions, 32));
    }
}

// objs_moved shows key 1074 and exp_heap key 1073.
TEST_F(GCTables, AllocationFailureMovedObjectsAndExpansionReadTheirOwnKeys) {
    build(false);
    filePoll(*servers[0], {allocationFailure(Pid1, 1, {{1074, 777}, {1073, 888}, {1075, 12}, {1063, 34}}, "", clockNow)},
             1);
    const std::vector<std::string> rows = rowsOf("ZEVGCAFB", one());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(numberAt(rows[0], 612), 777);  // objs_moved
    EXPECT_EQ(numberAt(rows[0], 616), 888);  // exp_heap
    EXPECT_EQ(numberAt(rows[0], 620), 12);   // time_comp
    EXPECT_EQ(numberAt(rows[0], 544), 34);   // time_int
}

// ---- the cycle table -----------------------------------------------------------------------

TEST_F(GCTables, CycleBytesFreeAndUsedAreDifferencesOfTheStoredColumns) {
    build(false);
    struct Case {
        const char* name;
        long long avail, total, freed;
        int free, used;
    };
    const Case cases[] = {
        {"100, 300, 40", 100, 300, 40, 60, 200},
        {"freed above available", 100, 300, 140, -40, 200},
        {"wraps in 32 bits", -2147483648LL, 2147483647LL, 1, 2147483647, -1},
        {"keys of 2^32 + 5 are stored as 5", 4294967301LL, 4294967306LL, 0, 5, 5},
    };
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        frames.push_back(cycle(Pid1, 1, static_cast<long long>(i + 1),
                               {{1077, cases[i].avail}, {1078, cases[i].total}, {1071, cases[i].freed}}, clockNow));
    filePoll(*servers[0], frames, 1);
    std::map<int, std::string> byNumber;
    for (const std::string& row : rowsOf("ZEVGCCYC", one())) byNumber[numberAt(row, CycleGc)] = row;
    ASSERT_EQ(byNumber.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string& row = byNumber[static_cast<int>(i + 1)];
        EXPECT_EQ(numberAt(row, 564), cases[i].free);
        EXPECT_EQ(numberAt(row, 568), cases[i].used);
    }
}


// The cycle's time under a zone with daylight saving: 0 is sixteen zeros, no time and an
// instant no stamp shows are blanks, any other value the local stamp of its whole second.
TEST_F(GCTables, CycleTimeIsTheLocalStampOfTheTrueInstantOrBlank) {
    zone = std::make_unique<TimeZone>("Europe/Berlin");
    build(false);
    struct Case {
        long long milliseconds;
        const char* stamp;
    };
    const std::string blank(16, ' ');
    const Case cases[] = {
        {0, "0000000000000000"},
        {-1, "                "},
        {999, "1700101010000000"},                          // 1970-01-01 01:00:00 CET
        {-999, "1700101005959000"},                         // its last second of 1969 UTC
        {std::numeric_limits<long long>::min(), "                "},
        {std::numeric_limits<long long>::max(), "                "},
        {-2209000000000LL, "                "},             // 1899
        {1774745999000LL, "1260329015959000"},              // 2026-03-29 00:59:59 UTC, CET
        {1774746000000LL, "1260329030000000"},              // one second later, CEST
        {1792888200000LL, "1261025023000000"},              // 2026-10-25 00:30 UTC, CEST
        {1792891800000LL, "1261025023000000"},              // an hour later, CET
        {FirstCycleTime + 500, "1251215103000000"},         // milliseconds do not reach the stamp
        {946681199000LL, "0991231235959000"},               // 1999-12-31 22:59:59 UTC
    };
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        frames.push_back(cycle(Pid1, 1, static_cast<long long>(i + 1), {{1088, cases[i].milliseconds}}, clockNow));
    filePoll(*servers[0], frames, 1);
    std::map<int, std::string> byNumber;
    for (const std::string& row : rowsOf("ZEVGCCYC", one())) byNumber[numberAt(row, CycleGc)] = row;
    ASSERT_EQ(byNumber.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].milliseconds));
        EXPECT_EQ(byNumber[static_cast<int>(i + 1)].substr(CycleTime, 16), cases[i].stamp);
    }
}

// ---- the road: sample kinds, new-sample flags, default history order -----------------------

// The detail tables' numbers of the rows, as "pid/af" or "pid/af/gc".
std::vector<std::string> detailLabels(const char* table, const std::vector<std::string>& rows) {
    const bool cycles = std::string(table) == "ZEVGCCYC";
    std::vector<std::string> labels;
    for (const std::string& row : rows) {
        std::string label = std::to_string(numberAt(row, cycles ? CyclePid : AfPid)) + "/" +
                            std::to_string(numberAt(row, cycles ? CycleAf : AfNumber));
        if (cycles) label += "/" + std::to_string(numberAt(row, CycleGc));
        labels.push_back(label);
    }
    return labels;
}

// Each case files the fixture's verbose-GC sequence anew (a history request hands its
// history over): the kinds and new-sample flags reaching each server, and the rows in order.
TEST_F(GCTables, DetailTablesAskForTheirKindsAndFlagsAndOrderTheirHistory) {
    build(false);
    struct Case {
        const char* name;
        const char* table;
        std::function<void(RequestDetail&, const std::vector<std::string>&)> ask;
        std::vector<std::pair<int, int>> server1, server2;  // kind, new sample
        std::vector<std::string> rows;                      // in order; empty: not compared
        std::size_t count;
    };
    const auto historyAll = [](RequestDetail& d, const std::vector<std::string>&) { d.SetHistory(true); };
    const auto historyParma = [](const char* parma) {
        return [parma](RequestDetail& d, const std::vector<std::string>&) { d.SetHistory(true).AddParma(parma); };
    };
    const auto current = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).AddSubnode(s[1]);
    };
    const auto situation = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).SetSituation("GC_Too_Long");
    };
    const auto topThree = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).AddSubnode(s[1]).AddParma("TOP;COLUMN;af_no;ROWS;3");
    };
    const std::vector<Case> cases = {
        {"history without PARMA: one pass, ascending af_no over both servers", "ZEVGCAFB", historyAll, {{1, 0}},
         {{1, 0}}, {"4711/1", "4712/1", "4711/2", "4712/2", "4711/3", "4712/3"}, 6},
        {"history without PARMA: ascending gc_no", "ZEVGCCYC", historyAll, {{1, 0}}, {{1, 0}}, {}, 12},
        {"history with PARMA: descending, its limit and flag", "ZEVGCAFB",
         historyParma("TOP;COLUMN;af_no;ROWS;4;NEW_SAMP;1"), {{1, 1}}, {{1, 1}},
         {"4711/3", "4712/3", "4711/2", "4712/2"}, 4},
        {"history with PARMA ORDER ASC", "ZEVGCCYC", historyParma("TOP;COLUMN;gc_no;ROWS;3;ORDER;ASC"), {{1, 0}},
         {{1, 0}}, {"4711/1/1", "4712/1/1", "4711/1/2"}, 3},
        {"current: 1 unless a situation", "ZEVGCAFB", current, {{0, 1}}, {{0, 1}}, {}, 6},
        {"current: 1 unless a situation", "ZEVGCCYC", current, {{0, 1}}, {{0, 1}}, {}, 12},
        {"a situation: 0", "ZEVGCAFB", situation, {{0, 0}}, {}, {}, 3},
        {"a situation: 0", "ZEVGCCYC", situation, {{0, 0}}, {}, {}, 6},
        {"TOP af_no ROWS 3: the three highest per server, descending", "ZEVGCAFB", topThree, {{0, 0}}, {{0, 0}},
         {"4711/3", "4711/2", "4711/1", "4712/3", "4712/2", "4712/1"}, 6},
        {"TOP gc_no ROWS 3: the three highest per server, descending", "ZEVGCCYC",
         [](RequestDetail& d, const std::vector<std::string>& s) {
             d.AddSubnode(s[0]).AddSubnode(s[1]).AddParma("TOP;COLUMN;gc_no;ROWS;3");
         },
         {{0, 0}}, {{0, 0}}, {"4711/3/6", "4711/3/5", "4711/2/4", "4712/3/6", "4712/3/5", "4712/2/4"}, 6},
    };
    const std::vector<std::string> s = {subnode(0), subnode(1)};
    const std::map<std::string, int> types = {{"ZEVGCAFB", 53}, {"ZEVGCCYC", 54}};
    unsigned poll = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.name);
        ++poll;
        for (int i = 0; i < 2; ++i)
            filePoll(*servers[static_cast<std::size_t>(i)], verboseGC(i == 0 ? Pid1 : Pid2, clockNow), poll);
        clearCalls();
        RequestDetail detail;
        c.ask(detail, s);
        const std::vector<std::string> labels = detailLabels(c.table, rowsOf(c.table, detail));
        EXPECT_EQ(labels.size(), c.count);
        if (!c.rows.empty()) {
            EXPECT_EQ(labels, c.rows);
        }
        for (int i = 0; i < 2; ++i) {
            std::vector<std::pair<int, int>> seen;
            for (const GetSamplesCall& call : servers[static_cast<std::size_t>(i)]->callsOfType(types.at(c.table)))
                seen.emplace_back(call.kind, call.newSample);
            EXPECT_EQ(seen, i == 0 ? c.server1 : c.server2) << "server" << i + 1;
        }
        if (std::string(c.name).find("ascending gc_no") != std::string::npos) {
            std::vector<int> numbers;
            for (const std::string& label : labels) numbers.push_back(std::stoi(label.substr(label.rfind('/') + 1)));
            EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        }
    }
}

// A column without a keyword row gives no sort key: every row, unsorted and unlimited.
TEST_F(GCTables, DetailTablesSortNothingOnColumnsWithoutKeywordRows) {
    build();
    for (const auto& [table, parma] : {std::pair<const char*, const char*>{"ZEVGCCYC", "TOP;COLUMN;gc_time;ROWS;1"},
                                       {"ZEVGCCYC", "TOP;COLUMN;byte_used;ROWS;1"},
                                       {"ZEVGCAFB", "TOP;COLUMN;total_used;ROWS;1"},
                                       {"ZEVGCAFB", "TOP;COLUMN;actions;ROWS;1"}}) {
        SCOPED_TRACE(parma);
        const std::vector<std::string> plain = rowsOf(table, both());
        RequestDetail detail = both();
        detail.AddParma(parma);
        EXPECT_EQ(rowsOf(table, detail), plain);
    }
}

// Only an equality narrows the query: another operator leaves the key open and the
// framework's filter decides, so the rows are those the predicate asks for.
TEST_F(GCTables, DetailFiltersNarrowOnlyByEquality) {
    build(false);
    std::vector<Frame> frames;
    for (long long gc : {9, 10, 11, 12}) frames.push_back(cycle(100, gc / 2, gc, {}, clockNow));
    frames.push_back(cycle(99, 5, 11, {}, clockNow));
    frames.push_back(cycle(1234, 6, 12, {}, clockNow));
    filePoll(*servers[0], frames, 1);
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::vector<std::string> rows;  // sorted
    };
    const std::vector<Case> cases = {
        {"no filter", [](RequestDetail&) {},
         {"100/4/9", "100/5/10", "100/5/11", "100/6/12", "1234/6/12", "99/5/11"}},
        {"GC_NO EQ 11", [](RequestDetail& d) { d.AddIntegerPredicate("GC_NO", INTF_EQ, 11); },
         {"100/5/11", "99/5/11"}},
        {"GC_NO GT 10: the cycles above 10",
         [](RequestDetail& d) { d.AddIntegerPredicate("GC_NO", INTF_GT, 10); },
         {"100/5/11", "100/6/12", "1234/6/12", "99/5/11"}},
        {"PID GE 100: every process from 100",
         [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_GE, 100); },
         {"100/4/9", "100/5/10", "100/5/11", "100/6/12", "1234/6/12"}},
        {"AF_NO EQ 5 and PID EQ 100", [](RequestDetail& d) {
             d.AddIntegerPredicate("AF_NO", INTF_EQ, 5).AddIntegerPredicate("PID", INTF_EQ, 100);
         },
         {"100/5/10", "100/5/11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail = one();
        c.ask(detail);
        std::vector<std::string> labels = detailLabels("ZEVGCCYC", rowsOf("ZEVGCCYC", detail));
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, c.rows);
    }
}

// The query anchor each table builds from its filter values: a value not given, 0 or no
// number opens its key (0), so no missing PID narrows the query.
TEST_F(GCTables, EachTableBuildsItsQueryAnchorFromItsFilterValues) {
    build(false);
    struct Case {
        const char* table;
        std::vector<const char*> values;  // after ORIGINNODE and SERVER_NAM; null: not given
        unsigned pid, af, gc;
        const char* className;
    };
    const Case cases[] = {
        {"ZEVHEAP", {nullptr, nullptr}, 0, 0, 0, ""},
        {"ZEVHEAP", {"4711", "[C"}, 4711, 0, 0, "[C"},
        {"ZEVHEAP", {"abc", "java/lang/String"}, 0, 0, 0, "java/lang/String"},
        {"ZEVGC", {nullptr}, 0, 0, 0, ""},
        {"ZEVGC", {"4711"}, 4711, 0, 0, ""},
        {"ZEVGCAFB", {nullptr, nullptr}, 0, 0, 0, ""},
        {"ZEVGCAFB", {"abc", "2"}, 0, 2, 0, ""},
        {"ZEVGCAFB", {"4711", "0"}, 4711, 0, 0, ""},
        {"ZEVGCCYC", {nullptr, nullptr, nullptr}, 0, 0, 0, ""},
        {"ZEVGCCYC", {"4711", nullptr, "12"}, 4711, 0, 12, ""},
        {"ZEVGCCYC", {"0", "3", "abc"}, 0, 3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.pid) + "/" + std::to_string(c.af) + "/" +
                     std::to_string(c.gc));
        const ZEVTableDescription* table = nullptr;
        for (const ZEVTableEntry* entry : ZEVGCTables::group())
            if (std::string(entry->table) == c.table) table = entry->description;
        ASSERT_TRUE(table);
        ASSERT_EQ(static_cast<std::size_t>(table->numFilterColumns), c.values.size());
        std::vector<RWCString> texts(2 + c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i)
            if (c.values[i]) texts[2 + i] = RWCString(c.values[i]);
        const ZEVTableFilterValues values(texts.data(), static_cast<int>(texts.size()),
                                          table->identity.absentInteger);
        std::unique_ptr<ZEVResourceAnchor> anchor(table->queryAnchor(values));
        ASSERT_TRUE(anchor);
        auto* profiler = dynamic_cast<ZEVProfilerSampleAnchor*>(anchor.get());
        ASSERT_TRUE(profiler);
        EXPECT_EQ(profiler->getProcessId(), c.pid);
        EXPECT_EQ(anchor->getResourceName(), std::string(c.className));
        if (auto* failure = dynamic_cast<ZEVAFDetailAnchor*>(anchor.get())) {
            EXPECT_EQ(failure->getAFId(), c.af);
        }
        if (auto* detail = dynamic_cast<ZEVGCDetailAnchor*>(anchor.get())) {
            EXPECT_EQ(detail->getAFId(), c.af);
            EXPECT_EQ(detail->getGCId(), c.gc);
        }
    }
}

// The class-name key the heap table's query carries: one equality narrows it; another
// operator, or a second predicate on the column, leaves it open.
TEST_F(GCTables, OnlyOneClassNameEqualityNarrowsTheHeapQuery) {
    build();
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::string anchor;
        std::size_t rows;
    };
    const std::vector<Case> cases = {
        {"EQ [C", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME", INTF_EQ, "[C"); }, "[C", 1},
        {"NE [C", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME", INTF_NE, "[C"); }, "", 2},
        {"EQ [C and NE [B", [](RequestDetail& d) {
             d.AddTextPredicate("CLAS_NAME", INTF_EQ, "[C").AddTextPredicate("CLAS_NAME", INTF_NE, "[B");
         },
         "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        RequestDetail detail = one();
        c.ask(detail);
        EXPECT_EQ(rowsOf("ZEVHEAP", detail).size(), c.rows);
        const std::vector<GetSamplesCall> calls = servers[0]->callsOfType(13);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].anchor, c.anchor);
    }
}

// A server whose GC collector is off, or that is stopped, is reported under the table's
// sample type (message 28 for the first table of each reason, the trace for the server's
// repeats); the next subnode is served.
TEST_F(GCTables, ADisabledCollectorOrAStoppedServerIsReportedAndTheNextSubnodeServed) {
    build(false);
    const unsigned flags = TAV6_FlagsFor("ZEVCARET");
    TAV6_SetFlags("ZEVCARET", flags | TAV6_FLOW);
    filePoll(*servers[1], fixturePoll(Pid2, 1, clockNow), 1);
    filePoll(*servers[1], fixturePoll(Pid2, 2, clockNow), 2);
    // server1's data collector has connected: what is off is switched off.
    servers[0]->getDataUnavailableNotices().collectorAdmitted(servers[0]->getProcessId());
    struct Case {
        const char* table;
        const char* typeName;
        std::size_t rows;
    };
    const Case cases[] = {{"ZEVGCAFB", "Garbage Collection Allocation Failure Detail", 3},
                          {"ZEVGCCYC", "Garbage Collection Cycle Detail", 6},
                          {"ZEVGC", "Garbage Collection", 1}};
    struct Reason {
        const char* text;
        std::function<void(RoadServer&)> apply;
    };
    const Reason reasons[] = {
        {"the collector for JVM Garbage-Collection data is disabled", [](RoadServer& s) { s.gc = 0; }},
        {"the server is ", [](RoadServer& s) {
             s.gc = 1;
             s.setStatus(Server::Stopped);
         }},
    };
    for (const Reason& reason : reasons) {
        reason.apply(*servers[0]);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.table) + ": " + reason.text);
            TAV6_Capture capture;
            const std::vector<std::string> rows = rowsOf(c.table, both());
            ASSERT_EQ(rows.size(), c.rows);
            EXPECT_EQ(trimmed(rows[0].substr(std::string(c.table) == "ZEVGC" ? 128 : 276, 256)), "server2");
            EXPECT_EQ(capture.count("ZEV0028"), &c == cases ? 1u : 0u);
            EXPECT_EQ(capture.count(c.typeName), 1u);
            EXPECT_EQ(capture.count(reason.text), 1u);
        }
    }
    TAV6_SetFlags("ZEVCARET", flags);
}

}  // namespace
