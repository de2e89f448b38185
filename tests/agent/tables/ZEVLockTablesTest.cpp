// The lock-analysis tables over a real agent: lock samples decoded from collector frames
// built with the test peer's encoder, filed under two running servers whose lock analysis
// is on, and requests through the framework's test API: metadata, rows, the average lock
// time, the display name, row numbers, pair queries and sorts.
#include "GoldenListing.h"
#include "ServerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVLockAverage.h"
#include "agent/tables/ZEVLockTables.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"
#include "tests/agent/samples/SampleWireKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using samplekit::WireWriter;

std::string trimmed(const std::string& field) {
    std::size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

std::string padded(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

int integerAt(const std::string& row, std::size_t offset) {
    int value;
    std::memcpy(&value, row.data() + offset, sizeof value);
    return value;
}

std::string textAt(const std::string& row, std::size_t offset, std::size_t width = 128) {
    return trimmed(row.substr(offset, width));
}

// The collector's lock frames: numbers then texts, as the data collector sends them.
struct LockFrame {
    int type;
    std::vector<std::pair<int, long long>> numbers;
    std::vector<std::pair<int, std::string>> texts;
};

const char* const ShopClass = "com/shop/cart/CartService";
const char* const LockClass = "java/util/Hashtable";

// One frame of each table's type: class CartService, method update, lock Hashtable,
// workloads (1, ShopWeb, /shop/checkout) and (2, ShopEJB, OrderBean).
LockFrame accessSummary(long long count, long long time, const std::string& cls = ShopClass,
                        const std::string& method = "update") {
    return {78, {{4, 4711}, {1316, 9}, {1317, time}, {1318, count}, {1319, 2}}, {{1313, cls}, {1314, method}}};
}
LockFrame accessByWorkload(long long count, long long time, long long maxTime = 9,
                           const std::string& lock = LockClass) {
    return {79,
            {{4, 4711}, {1312, 1}, {1316, maxTime}, {1317, time}, {1318, count}, {1319, 1}},
            {{1313, ShopClass}, {1314, "update"}, {1310, "ShopWeb"}, {1311, "/shop/checkout"}, {1315, lock}}};
}
LockFrame contentionByMethod(int type1, const char* name11, int type2, const char* name21) {
    return {77,
            {{4, 4711}, {1304, type1}, {1305, type2}, {1316, 7}, {1317, 1000}, {1318, 3}},
            {{1300, name11}, {1302, type1 == 1 ? "/shop/checkout" : "OrderBean"}, {1301, name21},
             {1303, type2 == 1 ? "/shop/checkout" : "OrderBean"}, {1313, ShopClass}, {1314, "update"},
             {1315, LockClass}}};
}
LockFrame contentionByWorkload(const char* class1, const char* method1, const char* class2, const char* method2,
                               long long maxTime = 5) {
    return {76,
            {{4, 4711}, {1312, 2}, {1316, maxTime}, {1317, 1000}, {1318, 3}},
            {{1306, class1}, {1308, method1}, {1307, class2}, {1309, method2}, {1310, "ShopEJB"},
             {1311, "OrderBean"}, {1315, LockClass}}};
}

class LockTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        ZEVLockTables::group().releaseManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // Two running servers with lock analysis on (the first with a 40-character name), the
    // tables loaded the way the agent loads them.
    void build() {
        startAgent("<MonitorAppServer Name=\"" + LongName + "\" StatisticInterval=\"0\"/>\n"
                   "<MonitorAppServer Name=\"server2\" StatisticInterval=\"0\"/>\n");
        ZEVLockTables::registerTables();
        ASSERT_EQ(ZEVTableLoader::loadTables(), 4);
        const std::string names[] = {LongName, "server2"};
        const unsigned pids[] = {4711, 4712};
        for (int i = 0; i < 2; ++i) {
            auto* server = new TableServer(names[i].c_str(), Server::Running, pids[i]);
            server->init();
            server->lockAnalysis = 1;
            server->connected = 1;
            servers.push_back(server);
            agent->defineNewAppServer(server);
        }
    }
    void file(TableServer& server, const LockFrame& frame) {
        WireWriter w = samplekit::frameOf(frame.type);
        for (const auto& [key, value] : frame.numbers) w.numeric(key, value);
        for (const auto& [key, text] : frame.texts) w.string(key, text);
        std::unique_ptr<ZEVSample> sample = samplekit::decode(w);
        ASSERT_NE(sample, nullptr);
        sample->saveNumericData(ZEVSample::SampleTimeKey, static_cast<long long>(clockNow));
        sample->saveNumericData(ZEVSample::IntervalKey, 60);
        server.saveSample(sample.release(), ZEVResourceAnchor::NormalSample, ++interval);
    }
    RequestDetail subnodes(std::size_t count = 2) const {
        RequestDetail detail;
        for (std::size_t i = 0; i < count; ++i) detail.AddSubnode(servers[i]->getSubnodeName());
        return detail;
    }
    std::vector<std::string> rowsOf(const char* table, RequestDetail detail) {
        auto request = FrameworkTest::Open(table, std::move(detail));
        EXPECT_TRUE(request) << table;
        if (!request) return {};
        EXPECT_TRUE(request->TakeSample());
        return request->Rows();
    }
    const std::string LongName = "shop-cell-node01-cart-server-0123456789x";  // 40 characters
    std::vector<TableServer*> servers;
    unsigned interval = 0;
};

TEST_F(LockTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build();
    expectGoldenListing(ZEVLockTables::group());
}

TEST_F(LockTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build();
    struct Case {
        const char* table;
        int index;
        unsigned long rc;
        const char* name;
        unsigned offset, width;
    };
    const Case cases[] = {
        {"ZEVMCCMS", 12, 0, "full_name", 808, 128}, {"ZEVMCCMS", 3, 0, "int_time", 272, 4},
        {"ZEVMCCMS", 13, 0x21060007, "", 0, 0},     {"ZEVMCCMS", -1, 0x21060007, "", 0, 0},
        {"ZEVMCMW", 16, 0, "ref_num", 1196, 4},     {"ZEVMCMW", 15, 0, "loc_cls", 1068, 128},
        {"ZEVMCMW", 17, 0x21060007, "", 0, 0},      {"ZEVMCMW", -1, 0x21060007, "", 0, 0},
        {"ZEVMCDCM", 19, 0, "ref_num", 1456, 4},    {"ZEVMCDCM", 20, 0x21060007, "", 0, 0},
        {"ZEVMCDCM", -1, 0x21060007, "", 0, 0},     {"ZEVMCDWL", 16, 0, "loc_cls", 1320, 128},
        {"ZEVMCDWL", 17, 0, "loc_time", 1448, 4},   {"ZEVMCDWL", 19, 0x21060007, "", 0, 0},
        {"ZEVMCDWL", -1, 0x21060007, "", 0, 0},
    };
    for (const Case& c : cases) {
        auto request = FrameworkTest::Open(c.table, subnodes());
        ASSERT_TRUE(request);
        char untouched[] = "untouched";
        ColumnInfo info{};
        info.name = untouched;
        EXPECT_EQ(request->get()->GetColumnInfo(&info, c.index), c.rc) << c.table << " " << c.index;
        if (c.rc == 0) {
            EXPECT_STREQ(info.name, c.name);
            EXPECT_EQ(info.offset, c.offset);
            EXPECT_EQ(info.size, c.width);
        } else {
            EXPECT_STREQ(info.name, "untouched") << c.table << " " << c.index;
        }
    }
}

// Each table's row from one frame of its type: the prefix (the 40-character server name
// whole after int_time), the sample's keys, the average and the row number.
TEST_F(LockTables, EachTableBuildsItsRowFromTheCollectorFrame) {
    build();
    file(*servers[0], accessSummary(3, 11));
    file(*servers[0], accessByWorkload(3, 1000));
    file(*servers[0], contentionByMethod(1, "ShopWeb", 2, "ShopEJB"));
    file(*servers[0], contentionByWorkload(ShopClass, "update", "com/shop/Order", "save"));
    struct Column {
        std::size_t offset;
        int width;  // 0: integer
        std::string text;
        int value;
    };
    struct Case {
        const char* table;
        unsigned rowSize;
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {"ZEVMCCMS", 936,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 0, "", 3},
          {796, 0, "", 3}, {800, 0, "", 9}, {804, 0, "", 11}, {808, 128, "com/shop/cart/CartService,update", 0}}},
        {"ZEVMCMW", 1200,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 0, "", 1},
          {796, 128, "ShopWeb", 0}, {924, 128, "/shop/checkout", 0}, {1052, 0, "", 3}, {1056, 0, "", 333},
          {1060, 0, "", 9}, {1064, 0, "", 1000}, {1068, 128, LockClass, 0}, {1196, 0, "", 1}}},
        {"ZEVMCDCM", 1460,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 0, "", 1},
          {796, 128, "ShopWeb", 0}, {924, 128, "/shop/checkout", 0}, {1052, 0, "", 2}, {1056, 128, "ShopEJB", 0},
          {1184, 128, "OrderBean", 0}, {1312, 128, LockClass, 0}, {1440, 0, "", 3}, {1444, 0, "", 333},
          {1448, 0, "", 7}, {1452, 0, "", 1000}, {1456, 0, "", 1}}},
        {"ZEVMCDWL", 1456,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 128, "com/shop/Order", 0},
          {920, 128, "save", 0}, {1048, 0, "", 2}, {1052, 128, "ShopEJB", 0}, {1180, 128, "OrderBean", 0},
          {1308, 0, "", 3}, {1312, 0, "", 333}, {1316, 0, "", 5}, {1320, 128, LockClass, 0},
          {1448, 0, "", 1000}, {1452, 0, "", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::vector<std::string> rows = rowsOf(c.table, subnodes());
        ASSERT_EQ(rows.size(), 1u);
        const std::string& row = rows[0];
        ASSERT_EQ(row.size(), c.rowSize);
        EXPECT_EQ(row.substr(0, 128), padded(servers[0]->getSubnodeName(), 128));
        EXPECT_EQ(row.substr(128, 128), padded(systemName, 128));
        EXPECT_EQ(row.substr(256, 16).find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(integerAt(row, 272), 60);
        EXPECT_EQ(row.substr(276, 256), padded(LongName, 256));
        for (const Column& col : c.columns) {
            if (col.width)
                EXPECT_EQ(row.substr(col.offset, col.width), padded(col.text, col.width)) << col.offset;
            else
                EXPECT_EQ(integerAt(row, col.offset), col.value) << col.offset;
        }
    }
}

TEST(LockAverage, DividesTheStoredCountAndNeverTrapsOrWraps) {
    struct Case {
        long long count, time;
        int average;
    };
    const Case cases[] = {
        {3, 11, 3},
        {3, 1000, 333},
        {1, -1, 0},
        {0, 1000, 0},
        {-1, 1000, 0},
        {1LL << 32, 1LL << 33, 2},  // the stored count's low 32 bits are 0: the whole count divides
        {(1LL << 32) - 1, LLONG_MIN, INT_MAX},  // stored as -1
        {1, 1LL << 40, INT_MAX},
        {1, -(1LL << 40), INT_MIN},
        {1LL << 31, 1LL << 40, -511},  // stored as INT_MIN: the row's own count divides
        {2, -5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zevlock::averageLockTime(c.count, c.time), c.average) << c.count << " " << c.time;
}

// A count of 0 or -1 right after a row with an average shows 0, never the previous average.
TEST_F(LockTables, AverageOfARowWithoutCountIsZeroAfterARowWithOne) {
    build();
    file(*servers[0], accessSummary(3, 11, "A", "a"));
    file(*servers[0], accessSummary(0, 11, "B", "b"));
    file(*servers[0], accessSummary(-1, 11, "C", "c"));
    std::map<std::string, int> averages;
    for (const std::string& row : rowsOf("ZEVMCCMS", subnodes())) averages[textAt(row, 536)] = integerAt(row, 796);
    EXPECT_EQ(averages, (std::map<std::string, int>{{"A", 3}, {"B", 0}, {"C", 0}}));
}

TEST(LockFullName, ClassAndMethodFitIn32Characters) {
    const std::string cls39 = "com/shop/cart/internal/CartServiceImpl1";
    ASSERT_EQ(cls39.size(), 39u);
    const std::string fitted = ZEVTableSampling::createWorkloadName(cls39.c_str(), "get", 32).data();
    EXPECT_EQ(fitted, "..." + cls39.substr(39 - 25) + ",get");
    EXPECT_EQ(fitted.size(), 32u);
    EXPECT_EQ(std::string(ZEVTableSampling::createWorkloadName("A", "b", 32).data()), "A,b");
}

TEST_F(LockTables, FullNameIsPaddedToTheColumn) {
    build();
    file(*servers[0], accessSummary(1, 1, "A", "b"));
    const std::vector<std::string> rows = rowsOf("ZEVMCCMS", subnodes());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(808, 128), padded("A,b", 128));
}

// Row numbers run over the whole request: 1, 2, 3 on one subnode, 4 on the next, and from
// 1 again on a new request.
TEST_F(LockTables, RowNumbersRunOverTheRequest) {
    build();
    for (long long t : {10, 20, 30}) file(*servers[0], accessByWorkload(1, t, t, "L" + std::to_string(t)));
    file(*servers[1], accessByWorkload(1, 40, 40));
    std::map<int, int> numberOfTime;
    for (int round = 0; round < 2; ++round) {
        std::vector<int> numbers;
        for (const std::string& row : rowsOf("ZEVMCMW", subnodes())) {
            numbers.push_back(integerAt(row, 1196));
            numberOfTime[integerAt(row, 1064)] = integerAt(row, 1196);
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4})) << round;
    }
    EXPECT_EQ(numberOfTime.at(40), 4);
    // The filter rejects rows after they were numbered: the row kept keeps its number.
    RequestDetail filtered = subnodes(1);
    filtered.AddTextPredicate("LOC_TIME", INTF_EQ, "30");
    const std::vector<std::string> kept = rowsOf("ZEVMCMW", std::move(filtered));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(integerAt(kept[0], 1196), numberOfTime.at(30));
}

TEST_F(LockTables, SortedPassesNumberTheirRowsInSortedOrder) {
    build();
    file(*servers[0], contentionByWorkload("A", "a", "B", "b", 30));
    file(*servers[0], contentionByWorkload("A", "a", "C", "c", 10));
    file(*servers[0], contentionByWorkload("A", "a", "D", "d", 20));
    RequestDetail detail = subnodes(1);
    detail.AddParma("TOP;COLUMN;max_loc;ROWS;2;ORDER;ASC");
    std::vector<std::pair<int, int>> rows;
    for (const std::string& row : rowsOf("ZEVMCDWL", std::move(detail)))
        rows.emplace_back(integerAt(row, 1316), integerAt(row, 1452));
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{10, 1}, {20, 2}}));
}

// The query matches a pair in either order; the framework's own filter keeps the rows whose
// columns satisfy the request.
TEST_F(LockTables, PairQueriesMatchEitherOrderAndRowsKeepTheirColumns) {
    build();
    file(*servers[0], contentionByWorkload("A", "m", "B", "n"));
    file(*servers[0], contentionByWorkload("B", "n", "C", "o"));
    file(*servers[0], contentionByWorkload("C", "o", "A", "m"));
    file(*servers[0], contentionByMethod(2, "A", 1, "W"));
    file(*servers[0], contentionByMethod(1, "X", 2, "A"));
    struct Case {
        const char* what;
        const char* table;
        std::function<void(RequestDetail&)> ask;
        std::size_t offset;
        std::vector<std::string> firstColumn;
    };
    const Case cases[] = {
        {"CLAS_NAME1 A and MTD_NAME1 m", "ZEVMCDWL",
         [](RequestDetail& d) {
             d.AddTextPredicate("CLAS_NAME1", INTF_EQ, "A");
             d.AddTextPredicate("MTD_NAME1", INTF_EQ, "m");
         },
         536, {"A"}},
        {"CLAS_NAME2 B", "ZEVMCDWL", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME2", INTF_EQ, "B"); }, 536,
         {"A"}},
        {"CLAS_NAME1 NE A", "ZEVMCDWL", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME1", INTF_NE, "A"); },
         536, {"B", "C"}},
        {"WORK_TYPE 2 and WORK_NM1 A", "ZEVMCDCM",
         [](RequestDetail& d) {
             d.AddTextPredicate("WORK_TYPE", INTF_EQ, "2");
             d.AddTextPredicate("WORK_NM1", INTF_EQ, "A");
         },
         796, {"A"}},
        {"every contention by method", "ZEVMCDCM", [](RequestDetail&) {}, 796, {"A", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestDetail detail = subnodes(1);
        c.ask(detail);
        std::vector<std::string> firsts;
        for (const std::string& row : rowsOf(c.table, std::move(detail))) firsts.push_back(textAt(row, c.offset));
        std::sort(firsts.begin(), firsts.end());
        EXPECT_EQ(firsts, c.firstColumn);
    }
}

TEST_F(LockTables, ProcessFilterNarrowsByEqualityOnly) {
    build();
    file(*servers[0], accessSummary(1, 1, "A", "a"));
    LockFrame other = accessSummary(1, 1, "B", "b");
    other.numbers[0].second = 99;
    file(*servers[0], other);
    struct Case {
        const char* op;
        _IntfOper oper;
        const char* value;
        std::vector<std::string> classes;
    };
    const Case cases[] = {
        {"EQ 4711", INTF_EQ, "4711", {"A"}},
        {"GT 100", INTF_GT, "100", {"A"}},
        {"LT 100", INTF_LT, "100", {"B"}},
        {"NE 4711", INTF_NE, "4711", {"B"}},
    };
    for (const Case& c : cases) {
        RequestDetail detail = subnodes(1);
        detail.AddTextPredicate("PID", c.oper, c.value);
        std::vector<std::string> classes;
        for (const std::string& row : rowsOf("ZEVMCCMS", std::move(detail))) classes.push_back(textAt(row, 536));
        std::sort(classes.begin(), classes.end());
        EXPECT_EQ(classes, c.classes) << c.op;
    }
}

TEST_F(LockTables, ParmaSortsByTheKeywordKeysAndNotByUnlistedColumns) {
    build();
    // One sample per anchor: three anchors, three lock classes.
    for (long long count : {2, 5, 3})
        file(*servers[0], accessByWorkload(count, count * 10, 9, "L" + std::to_string(count)));
    struct Case {
        const char* parma;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"TOP;COLUMN;num_loc;ROWS;2", {5, 3}},
        {"TOP;COLUMN;num_loc;ROWS;3", {5, 3, 2}},
        {"TOP;COLUMN;avg_loc;ROWS;1", {5}},
    };
    for (const Case& c : cases) {
        RequestDetail detail = subnodes(1);
        detail.AddParma(c.parma);
        std::vector<int> counts;
        for (const std::string& row : rowsOf("ZEVMCMW", std::move(detail))) counts.push_back(integerAt(row, 1052));
        EXPECT_EQ(counts, c.counts) << c.parma;
    }
}

// A server whose lock analysis is off is reported under the table's sample type; the next
// subnode is served.
TEST_F(LockTables, ADisabledLockCollectorIsReportedAndTheNextSubnodeServed) {
    build();
    file(*servers[1], accessSummary(1, 1));
    file(*servers[1], accessByWorkload(1, 1));
    file(*servers[1], contentionByMethod(1, "ShopWeb", 2, "ShopEJB"));
    file(*servers[1], contentionByWorkload(ShopClass, "update", "com/shop/Order", "save"));
    servers[0]->lockAnalysis = 0;
    struct Case {
        const char* table;
        const char* typeName;
    };
    for (const Case& c : {Case{"ZEVMCCMS", "Lock Access Summary by Class Method"},
                          Case{"ZEVMCMW", "Lock Access Detailed"},
                          Case{"ZEVMCDCM", "Lock Contention Detailed by Class Method"},
                          Case{"ZEVMCDWL", "Lock Contention Detailed by Workload"}}) {
        SCOPED_TRACE(c.table);
        TAV6_Capture capture;
        const std::vector<std::string> rows = rowsOf(c.table, subnodes());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(textAt(rows[0], 276, 256), "server2");
        EXPECT_EQ(capture.count("ZEV0028"), 1u);
        EXPECT_EQ(capture.count(c.typeName), 1u);
        EXPECT_EQ(capture.count("the collector for Lock Analysis data is disabled"), 1u);
    }
}

}  // namespace
