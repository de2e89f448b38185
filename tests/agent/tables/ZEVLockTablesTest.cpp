// The lock-analysis tables over a real agent: lock samples in collector frames written with
// the test peer's own encoder, decoded and filed under two running servers whose lock
// analysis is on, and requests through the framework's test API: metadata, golden rows,
// predicates, the average lock time, the display name, row numbers, the query anchors and
// sample kinds each request asks for, pair queries and sorts.
#include "GoldenListing.h"
#include "ProfilerTablesKit.h"
#include "RoadRecorder.h"
#include "RowBytes.h"
#include "TableChecks.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVLockAverage.h"
#include "agent/tables/ZEVLockTables.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using proftables::Frame;

// Cuts a fixed-width text column out of a row and passes it through trimmed, so callers can
// compare it with bare names like "A" or "server2" even though the row pads them (128 wide by
// default, 256 for the server name at 276). std::string::substr throws std::out_of_range if offset
// lies past the row's end.
std::string textAt(const std::string& row, std::size_t offset, std::size_t width = 128) {
    return trimmed(row.substr(offset, width));
}

// Default class name for the frame builders below; the row test expects it at offset 536 of every
// table.
const char* const ShopClass = "com/shop/cart/CartService";
// Default lock class. The row test expects it in ZEVMCMW at 1068, in ZEVMCDCM at 1312 and in
// ZEVMCDWL at 1320.
const char* const LockClass = "java/util/Hashtable";

// One frame of each table's type: class CartService, method update, lock Hashtable,
// workloads (1, ShopWeb, /shop/checkout) and (2, ShopEJB, OrderBean).
Frame accessSummary(long long count, long long time, const std::string& cls = ShopClass,
                    const std::string& method = "update") {
    // Builds a type-78 frame, the type ZEVMCCMS asks for. Key 4 holds the process id, which
    // matches the first server's 4711 from build. Key 1317 takes time and key 1318 takes count. In
    // the row, count lands at 792, the average at 796 (11/3 = 3 for accessSummary(3, 11)), key
    // 1316 at 800 and time at 804. Key 1319 (2 here) is the sort value for num_wld and shows in no
    // column.
    return {78, {{4, 4711}, {1316, 9}, {1317, time}, {1318, count}, {1319, 2}}, {{1313, cls}, {1314, method}}};
}
// Builds a type-79 frame for ZEVMCMW, with workload type 1 under key 1312. Example from the row
// test: accessByWorkload(3, 1000) gives count 3 at 1052, average 1000/3 = 333 at 1056, maxTime 9
// at 1060, time 1000 at 1064, the lock class at 1068 and row number 1 at 1196. The lock argument
// lets callers file otherwise equal samples as separate rows.
Frame accessByWorkload(long long count, long long time, long long maxTime = 9, const std::string& lock = LockClass) {
    return {79,
            {{4, 4711}, {1312, 1}, {1316, maxTime}, {1317, time}, {1318, count}, {1319, 1}},
            {{1313, ShopClass}, {1314, "update"}, {1310, "ShopWeb"}, {1311, "/shop/checkout"}, {1315, lock}}};
}
// Builds a type-77 frame for ZEVMCDCM from two workload sides, each with a type (keys 1304, 1305)
// and a first name (keys 1300, 1301). Each side's second name is chosen by its type: 1 gives
// "/shop/checkout" and anything else gives "OrderBean". So contentionByMethod(1, "ShopWeb", 2,
// "ShopEJB") fills the row's first side with ShopWeb and /shop/checkout and its second side with
// ShopEJB and OrderBean.
Frame contentionByMethod(int type1, const char* name11, int type2, const char* name21) {
    return {77,
            {{4, 4711}, {1304, type1}, {1305, type2}, {1316, 7}, {1317, 1000}, {1318, 3}},
            {{1300, name11}, {1302, type1 == 1 ? "/shop/checkout" : "OrderBean"}, {1301, name21},
             {1303, type2 == 1 ? "/shop/checkout" : "OrderBean"}, {1313, ShopClass}, {1314, "update"},
             {1315, LockClass}}};
}
// Builds a type-76 frame for ZEVMCDWL: a class/method pair for each of the two contenders (keys
// 1306/1308 and 1307/1309), one fixed workload (type 2, ShopEJB, OrderBean), and maxTime under key
// 1316. maxTime shows at row offset 1316 and drives the max_loc sort.
Frame contentionByWorkload(const char* class1, const char* method1, const char* class2, const char* method2,
                           long long maxTime = 5) {
    return {76,
            {{4, 4711}, {1312, 2}, {1316, maxTime}, {1317, 1000}, {1318, 3}},
            {{1306, class1}, {1308, method1}, {1307, class2}, {1309, method2}, {1310, "ShopEJB"},
             {1311, "OrderBean"}, {1315, LockClass}}};
}

// The rows of the four frames above on the first server, from int_time on.
const char* const GoldenSummary =
    "3c00000073686f702d63656c6c2d6e6f646530312d636172742d7365727665722d303132333435363738397820202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202067120000636f6d2f73686f702f636172742f43617274536572766963"
    "652020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202075706461746520202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020200300000003000000"
    "090000000b000000636f6d2f73686f702f636172742f43617274536572766963652c7570646174652020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020";
// Expected hex of the ZEVMCMW row from offset 272 to its end, in host byte order. Any change to
// accessByWorkload's defaults, LongName or the filed interval changes this string.
const char* const GoldenAccess =
    "3c00000073686f702d63656c6c2d6e6f646530312d636172742d7365727665722d303132333435363738397820202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202067120000636f6d2f73686f702f636172742f43617274536572766963"
    "652020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202075706461746520202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020200100000053686f70"
    "576562202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202f73686f702f636865636b6f7574202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020030000004d01000009000000e80300006a6176612f7574696c2f486173687461626c6520"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202001000000";
// Expected hex of the ZEVMCDCM row from offset 272, for contentionByMethod(1, "ShopWeb", 2,
// "ShopEJB").
const char* const GoldenByMethod =
    "3c00000073686f702d63656c6c2d6e6f646530312d636172742d7365727665722d303132333435363738397820202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202067120000636f6d2f73686f702f636172742f43617274536572766963"
    "652020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202075706461746520202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020200100000053686f70"
    "576562202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202f73686f702f636865636b6f7574202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020200200000053686f70454a4220202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "4f726465724265616e202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020206a6176612f7574696c2f486173687461"
    "626c65202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020030000004d01000007000000e803000001000000";
// Expected hex of the ZEVMCDWL row from offset 272, for contentionByWorkload(ShopClass, "update",
// "com/shop/Order", "save") with the default maxTime of 5.
const char* const GoldenByWorkload =
    "3c00000073686f702d63656c6c2d6e6f646530312d636172742d7365727665722d303132333435363738397820202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202067120000636f6d2f73686f702f636172742f43617274536572766963"
    "652020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202075706461746520202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020636f6d2f73686f70"
    "2f4f72646572202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020736176652020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020200200000053686f70454a422020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020202020204f726465"
    "724265616e20202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020030000004d010000050000006a6176612f757469"
    "6c2f486173687461626c6520202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "202020202020202020202020202020202020202020202020e803000001000000";

// A recording server that also keeps a copy of each sample its stored samples hand to the
// road, so a test sees which samples a query anchor selected before the framework's filter.
class LockServer : public RoadRecorder<proftables::ProfilerTableServer> {
public:
    using RoadRecorder::RoadRecorder;
    // Remembers the framework's callback and this server, then hands the base class keep in place
    // of the callback. Every sample the stored samples deliver therefore goes through keep, which
    // records a copy and then forwards it. keep is a plain static function that receives no
    // LockServer pointer, which is why the server in flight is stashed in the static handing
    // first.
    unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms, const ZEVResourceAnchor* query,
                           ZEVResourceAnchor::_SaveSampleType type) override {
        forward = callback;
        handing = this;
        return RoadRecorder::returnSamples(&keep, parms, query, type);
    }
    using RoadRecorder::returnSamples;
    // Clones of the samples the query anchor selected, before the framework's row filter runs;
    // rowsOf clears it before each request. Tests compare it with the rows returned to tell anchor
    // narrowing apart from framework filtering.
    std::vector<std::unique_ptr<ZEVSample>> handed;

private:
    // Stores an owning clone, because the sample pointer belongs to the caller. It returns the
    // forwarded callback's result unchanged, so the framework sees the same return it would
    // without the recorder.
    static unsigned keep(ZEVSampleCallbackParms* parms, const void* sample, const ZEVApplicationServerBase* server) {
        const auto* s = static_cast<const ZEVSample*>(sample);
        handing->handed.emplace_back(static_cast<ZEVSample*>(s->clone()));
        return handing->forward(parms, sample, server);
    }
    // Shared by all LockServer objects and overwritten by each returnSamples call, so it names
    // whichever server called last.
    static inline LockServer* handing = nullptr;
    ZEVSampleCallback forward = nullptr;
};

// Two-server fixture whose servers record their getSamples calls and the samples they handed out.
// It builds the lock tables and numbers each filed poll.
class LockTables : public proftables::TwoServerTables<LockServer> {
protected:
    // Registers the profiler sample classes once for the whole suite, before any test files or
    // clones profiler samples.
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    // Releases the lock group's tables first and then runs the agent's own teardown, so each
    // test's build starts from unloaded tables.
    void TearDown() override {
        releaseTables(ZEVLockTables::group());
        AppServerAgent::TearDown();
    }

    // Two running servers with lock analysis on (the first with a 40-character name) that
    // keep history and ask for a fresh poll when the flag allows (so the recorder tells the
    // flag), the tables loaded the way the agent loads them.
    void build() {
        // StatisticInterval is set to "0" in the table configuration passed to both servers.
        ASSERT_EQ(startOnTwo({LongName, "server2"}, ZEVLockTables::group(), " StatisticInterval=\"0\""), 4);
        // The process ids 4711 and 4712 are the ids the frames must carry under key 4 to match a
        // server; accessSummary's default of 4711 matches the first server. Lock analysis starts
        // on and the server connected. The disabled-collector test later switches lockAnalysis off
        // on one server.
        addServers({LongName, "server2"}, {4711, 4712}, [](LockServer& server) {
            server.lockAnalysis = 1;
            server.connected = 1;
        });
    }
    // Files the frame as one poll of the collector: sample time now, an interval of 60 s.
    void file(LockServer& server, Frame frame) {
        // Key 20 gets the current clock and key 21 the 60-second interval; the row test finds 60
        // at offset 272 of every row.
        frame.numbers[20] = static_cast<long long>(clockNow);
        frame.numbers[21] = 60;
        // Each poll gets a new, rising interval number, and the single frame must be filed as
        // exactly one sample.
        ASSERT_EQ(proftables::filePoll(server, {frame}, ++interval), 1);
    }
    // Builds a request for the first count servers' subnodes in server order; count must not
    // exceed the two servers build creates.
    RequestDetail subnodes(std::size_t count = 2) const {
        RequestDetail detail;
        for (std::size_t i = 0; i < count; ++i) detail.AddSubnode(servers[i]->getSubnodeName());
        return detail;
    }
    // Clears each server's recorded calls and handed samples before the request. Afterwards
    // callsOfType and handed reflect only this request, even when a test queries several times in
    // a loop.
    std::vector<std::string> rowsOf(const char* table, RequestDetail detail) {
        for (LockServer* server : servers) {
            server->calls.clear();
            server->handed.clear();
        }
        return TwoServerTables::rowsOf(table, std::move(detail));
    }
    // The exact 40-character length is part of the row test: the name must appear whole, padded to
    // 256, at offset 276.
    const std::string LongName = "shop-cell-node01-cart-server-0123456789x"; // 40 characters
    // Poll counter; file pre-increments it, so the first poll is numbered 1.
    unsigned interval = 0;
};

TEST_F(LockTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build();
    // Compares the group's metadata and keyword tables with the stored golden listing.
    expectGoldenListing(ZEVLockTables::group());
}

TEST_F(LockTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build();
    // Each entry gives a table, a column index, and the expected name, offset and width; nullptr
    // marks an index the table must refuse. For example, ZEVMCCMS answers index 12 with full_name
    // at 808 (128 wide), so 13 is past its last column. ZEVMCDCM stops after index 19, ref_num at
    // 1456. -1 is refused everywhere.
    tablechecks::expectColumnInfo(
        {
            {"ZEVMCCMS", 12, "full_name", 808, 128},
            {"ZEVMCCMS", 3, "int_time", 272, 4},
            {"ZEVMCCMS", 13, nullptr, 0},
            {"ZEVMCCMS", -1, nullptr, 0},
            {"ZEVMCMW", 16, "ref_num", 1196, 4},
            {"ZEVMCMW", 15, "loc_cls", 1068, 128},
            {"ZEVMCMW", 17, nullptr, 0},
            {"ZEVMCMW", -1, nullptr, 0},
            {"ZEVMCDCM", 19, "ref_num", 1456, 4},
            {"ZEVMCDCM", 20, nullptr, 0},
            {"ZEVMCDCM", -1, nullptr, 0},
            {"ZEVMCDWL", 16, "loc_cls", 1320, 128},
            {"ZEVMCDWL", 17, "loc_time", 1448, 4},
            {"ZEVMCDWL", 19, nullptr, 0},
            {"ZEVMCDWL", -1, nullptr, 0},
        },
        subnodes());
}

// A predicate reads its own column's bytes at its own offset; a column of a sister table, or
// a name in lower case, never holds.
TEST_F(LockTables, PredicatesCompareTheirOwnColumnsAndSisterNamesNeverHold) {
    build();
    // Two of the columns share offset 792 in ZEVMCCMS: NUM_LOC holds there and WORK_TYPE does not.
    // In ZEVMCDWL, CLAS_NAME1 holds only at 536 and CLAS_NAME2 only at 792, while LOC_CLS holds at
    // 1320 and LOC_CLASS does not. So a predicate matches only its own table's column at that
    // column's offset, and lower-case clas_name never matches.
    tablechecks::expectPredicates({
        {"ZEVMCCMS", "CLAS_NAME", 536, 1, false},  {"ZEVMCCMS", "clas_name", 536, 0, false},
        {"ZEVMCCMS", "WORK_TYPE", 792, 0, true},   {"ZEVMCCMS", "NUM_LOC", 792, 1, true},
        {"ZEVMCCMS", "REF_NUM", 804, 0, true},     {"ZEVMCCMS", "LOC_TIME", 804, 1, true},
        {"ZEVMCCMS", "FULL_NAME", 808, 1, false},  {"ZEVMCCMS", "SERVER_NAM", 276, 1, false},
        {"ZEVMCCMS", "SDATE_TIME", 256, 1, false}, {"ZEVMCMW", "FULL_NAME", 808, 0, false},
        {"ZEVMCMW", "WLD_TYPE2", 792, 0, true},    {"ZEVMCMW", "WORK_TYPE", 792, 1, true},
        {"ZEVMCMW", "REF_NUM", 1196, 1, true},     {"ZEVMCMW", "LOC_CLS", 1068, 1, false},
        {"ZEVMCDCM", "WLD_TYPE2", 1052, 1, true},  {"ZEVMCDCM", "WLD_NM21", 1056, 1, false},
        {"ZEVMCDCM", "WORK_NM1", 1056, 0, false},  {"ZEVMCDWL", "CLAS_NAME", 536, 0, false},
        {"ZEVMCDWL", "MTD_NAME", 664, 0, false},   {"ZEVMCDWL", "WLD_TYPE", 1048, 0, true},
        {"ZEVMCDWL", "LOC_CLASS", 1320, 0, false}, {"ZEVMCDWL", "LOC_CLS", 1320, 1, false},
        {"ZEVMCDWL", "CLAS_NAME1", 536, 1, false}, {"ZEVMCDWL", "CLAS_NAME1", 792, 0, false},
        {"ZEVMCDWL", "CLAS_NAME2", 792, 1, false}, {"ZEVMCDWL", "CLAS_NAME2", 536, 0, false},
        {"ZEVMCDWL", "WORK_TYPE", 1048, 1, true},
    });
}

// Each table's row from one frame of its type: the prefix (the 40-character server name
// whole after int_time), the sample's keys, the average and the row number; and the whole
// row from int_time on as golden hex (host byte order).
TEST_F(LockTables, EachTableBuildsItsRowFromTheCollectorFrame) {
    // Every frame goes to the first server only, and each table asks for just its own sample type.
    // So a request over both subnodes yields exactly one row per table.
    build();
    file(*servers[0], accessSummary(3, 11));
    file(*servers[0], accessByWorkload(3, 1000));
    file(*servers[0], contentionByMethod(1, "ShopWeb", 2, "ShopEJB"));
    file(*servers[0], contentionByWorkload(ShopClass, "update", "com/shop/Order", "save"));
    struct Column {
        std::size_t offset;
        // A width of 0 marks an integer column, compared through integerAt; otherwise the text is
        // compared padded to the width.
        int width;  // 0: integer
        std::string text;
        int value;
    };
    struct Case {
        const char* table;
        unsigned rowSize;
        std::vector<Column> columns;
        const char* golden;
    };
    // The row sizes are 936, 1200, 1460 and 1456 bytes. Averages are count into time, truncated:
    // ZEVMCCMS shows 11/3 = 3 at 796, and the other three show 1000/3 = 333. The last integer in
    // the three detailed tables is the row number, 1 for the only row.
    const Case cases[] = {
        {"ZEVMCCMS", 936,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 0, "", 3},
          {796, 0, "", 3}, {800, 0, "", 9}, {804, 0, "", 11}, {808, 128, "com/shop/cart/CartService,update", 0}},
         GoldenSummary},
        {"ZEVMCMW", 1200,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 0, "", 1},
          {796, 128, "ShopWeb", 0}, {924, 128, "/shop/checkout", 0}, {1052, 0, "", 3}, {1056, 0, "", 333},
          {1060, 0, "", 9}, {1064, 0, "", 1000}, {1068, 128, LockClass, 0}, {1196, 0, "", 1}},
         GoldenAccess},
        {"ZEVMCDCM", 1460,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 0, "", 1},
          {796, 128, "ShopWeb", 0}, {924, 128, "/shop/checkout", 0}, {1052, 0, "", 2}, {1056, 128, "ShopEJB", 0},
          {1184, 128, "OrderBean", 0}, {1312, 128, LockClass, 0}, {1440, 0, "", 3}, {1444, 0, "", 333},
          {1448, 0, "", 7}, {1452, 0, "", 1000}, {1456, 0, "", 1}},
         GoldenByMethod},
        {"ZEVMCDWL", 1456,
         {{532, 0, "", 4711}, {536, 128, ShopClass, 0}, {664, 128, "update", 0}, {792, 128, "com/shop/Order", 0},
          {920, 128, "save", 0}, {1048, 0, "", 2}, {1052, 128, "ShopEJB", 0}, {1180, 128, "OrderBean", 0},
          {1308, 0, "", 3}, {1312, 0, "", 333}, {1316, 0, "", 5}, {1320, 128, LockClass, 0},
          {1448, 0, "", 1000}, {1452, 0, "", 1}},
         GoldenByWorkload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Asks both subnodes, so the empty second server must contribute no row rather than an
        // empty one.
        const std::vector<std::string> rows = rowsOf(c.table, subnodes());
        ASSERT_EQ(rows.size(), 1u);
        const std::string& row = rows[0];
        ASSERT_EQ(row.size(), c.rowSize);
        // The common prefix: subnode name (0–128), system name (128–256), a 16-byte field of
        // digits only (256–272), the interval (272), then the server name padded to 256 (276–532).
        // Table columns start at 532 with the process id.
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
        // The golden covers everything from the interval on. The subnode name, system name and
        // digit field vary between runs, so they are checked above and left out of the hex.
        EXPECT_EQ(hex(row.substr(272)), c.golden);
    }
}

// What each request asks of each server's getSamples: the table's sample type, the query's
// name (the class name; ZEVMCDWL's first workload name), the kind and the new-sample flag.
TEST_F(LockTables, EachTableAsksForItsSampleTypeKindAndNewSampleFlag) {
    build();
    using Ask = std::function<void(RequestDetail&, const std::vector<std::string>&)>;
    // A request with no subnode reaches neither server, so both call lists stay empty.
    const Ask none = [](RequestDetail&, const std::vector<std::string>&) {};
    const Ask both = [](RequestDetail& d, const std::vector<std::string>& s) { d.AddSubnode(s[0]).AddSubnode(s[1]); };
    // History narrowed by ORIGINNODE to the first server: only that server is asked, with the kind
    // field set to 1.
    const Ask history1 = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, s[0]);
    };
    const Ask historyAll = [](RequestDetail& d, const std::vector<std::string>&) { d.SetHistory(true); };
    // The TOP parameter NEW_SAMP;1 sets the last field of the call, the new-sample flag, and
    // leaves the kind at 0.
    const Ask newSample1 = [](RequestDetail& d, const std::vector<std::string>& s) {
        d.AddSubnode(s[0]).AddParma("TOP;NEW_SAMP;1");
    };
    // An equality on the table's name column passes its value, "X", into the query anchor's name.
    const auto named = [](const char* column) {
        return Ask([column](RequestDetail& d, const std::vector<std::string>& s) {
            d.AddSubnode(s[0]).AddTextPredicate(column, INTF_EQ, "X");
        });
    };
    // A not-equal predicate on the same column leaves the anchor's name empty; the framework
    // applies it to the rows later.
    const auto notEqual = [](const char* column) {
        return Ask([column](RequestDetail& d, const std::vector<std::string>& s) {
            d.AddSubnode(s[0]).AddTextPredicate(column, INTF_NE, "X");
        });
    };
    struct Case {
        const char* name;
        const char* table;
        int type;
        Ask ask;
        std::vector<GetSamplesCall> server1, server2;
    };
    std::vector<Case> cases;
    const std::pair<const char*, int> tables[] = {{"ZEVMCCMS", 78}, {"ZEVMCMW", 79}, {"ZEVMCDCM", 77}, {"ZEVMCDWL", 76}};
    for (const auto& [table, type] : tables) {
        // ZEVMCDWL (type 76) names its query by the first workload name; the other three use the
        // class name.
        const char* nameColumn = type == 76 ? "WORK_NM1" : "CLAS_NAME";
        // Field order is type, name, kind and new-sample flag; current and history differ only in
        // the kind.
        const GetSamplesCall current{type, "", 0, 0}, history{type, "", 1, 0};
        cases.push_back({"no subnode: no call", table, type, none, {}, {}});
        cases.push_back({"both subnodes", table, type, both, {current}, {current}});
        cases.push_back({"history of server1", table, type, history1, {history}, {}});
        cases.push_back({"history of every server", table, type, historyAll, {history}, {history}});
        cases.push_back({"NEW_SAMP 1", table, type, newSample1, {{type, "", 0, 1}}, {}});
        // Only the first server's subnode is in these requests, so the second server's expected
        // list is empty.
        cases.push_back({"the name narrows the query", table, type, named(nameColumn), {{type, "X", 0, 0}}, {}});
        cases.push_back({"NE leaves the query open", table, type, notEqual(nameColumn), {current}, {}});
    }
    const std::vector<std::string> s = {servers[0]->getSubnodeName(), servers[1]->getSubnodeName()};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.name);
        RequestDetail detail;
        c.ask(detail, s);
        rowsOf(c.table, std::move(detail));
        // callsOfType keeps only calls for this table's sample type.
        EXPECT_EQ(servers[0]->callsOfType(c.type), c.server1);
        EXPECT_EQ(servers[1]->callsOfType(c.type), c.server2);
    }
}

// Only an equality narrows the query anchor: the samples the anchor selects show it, the
// framework's check of each row then keeps what the request asks. No PID reaches the anchor
// as 0 (any process), two WORK_TYPE predicates leave the type open.
TEST_F(LockTables, OnlyEqualitiesNarrowTheQueryAndTheFrameworkChecksTheRows) {
    build();
    // Three ZEVMCMW samples on the first server: pid 1234 with workload type 2, pid 1234 with type
    // 1, and pid 99 with type 2. Key 4 and key 1312 are overwritten to set them.
    const std::pair<int, int> workloads[] = {{1234, 2}, {1234, 1}, {99, 2}};  // pid, workload type
    for (auto [pid, type] : workloads) {
        Frame frame = accessByWorkload(1, 1);
        frame.numbers[4] = pid;
        frame.numbers[1312] = type;
        file(*servers[0], frame);
    }
    // Labels a sample or row as "pid/type", so rows and selected samples compare as plain strings.
    const auto label = [](long long pid, long long type) { return std::to_string(pid) + "/" + std::to_string(type); };
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::vector<std::string> selected, rows;  // sorted
    };
    // "selected" is what the anchor handed out and "rows" is what survived the framework. With PID
    // GT 100, the anchor stays open and selects all three, and the framework drops 99/2. With
    // WORK_TYPE EQ 2 and NE 1, the anchor again selects all three, and the rows keep both type-2
    // samples.
    const Case cases[] = {
        {"no filter", [](RequestDetail&) {}, {"1234/1", "1234/2", "99/2"}, {"1234/1", "1234/2", "99/2"}},
        {"PID 1234 and WORK_TYPE 2",
         [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_EQ, 1234).AddIntegerPredicate("WORK_TYPE", INTF_EQ, 2); },
         {"1234/2"}, {"1234/2"}},
        {"PID 1234", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_EQ, 1234); }, {"1234/1", "1234/2"},
         {"1234/1", "1234/2"}},
        {"PID GT 100: processes above 100", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_GT, 100); },
         {"1234/1", "1234/2", "99/2"}, {"1234/1", "1234/2"}},
        {"two WORK_TYPE predicates leave the type open",
         [](RequestDetail& d) {
             d.AddIntegerPredicate("WORK_TYPE", INTF_EQ, 2).AddIntegerPredicate("WORK_TYPE", INTF_NE, 1);
         },
         {"1234/1", "1234/2", "99/2"}, {"1234/2", "99/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail = subnodes(1);
        c.ask(detail);
        std::vector<std::string> rows;
        for (const std::string& row : rowsOf("ZEVMCMW", std::move(detail)))
            rows.push_back(label(integerAt(row, 532), integerAt(row, 792)));
        std::vector<std::string> selected;
        for (const auto& sample : servers[0]->handed)
            selected.push_back(label(sample->getNumericData(4), sample->getNumericData(1312)));
        // Both lists are sorted, because these cases check membership and not delivery order.
        std::sort(rows.begin(), rows.end());
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(rows, c.rows);
    }
}

// Each case gives a count, a total time and the expected average. Large times saturate: 1 into
// 2^40 gives INT_MAX and 1 into -2^40 gives INT_MIN, instead of wrapping. A count of 0 or -1 gives
// 0 instead of trapping on a division.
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
    // The call takes 64-bit inputs and returns an int, so every case pins how a wide value lands
    // in the narrow column.
    for (const Case& c : cases)
        EXPECT_EQ(zevlock::averageLockTime(c.count, c.time), c.average) << c.count << " " << c.time;
}

// A count of 0 or -1 right after a row with an average shows 0, never the previous average.
TEST_F(LockTables, AverageOfARowWithoutCountIsZeroAfterARowWithOne) {
    build();
    // Three ZEVMCCMS rows in one poll sequence: A with count 3 (11/3 = 3), then B with count 0 and
    // C with count -1. Later rows must not inherit A's 3.
    file(*servers[0], accessSummary(3, 11, "A", "a"));
    file(*servers[0], accessSummary(0, 11, "B", "b"));
    file(*servers[0], accessSummary(-1, 11, "C", "c"));
    std::map<std::string, int> averages;
    // Keys each row by its class at 536 and takes the average from 796, so the check does not
    // depend on row order.
    for (const std::string& row : rowsOf("ZEVMCCMS", subnodes())) averages[textAt(row, 536)] = integerAt(row, 796);
    EXPECT_EQ(averages, (std::map<std::string, int>{{"A", 3}, {"B", 0}, {"C", 0}}));
}

TEST(LockFullName, ClassAndMethodFitIn32Characters) {
    const std::string cls39 = "com/shop/cart/internal/CartServiceImpl1";
    ASSERT_EQ(cls39.size(), 39u);
    // A 39-character class with ",get" does not fit 32 characters. The class is cut from the front
    // to its last 25 characters behind "...": 3 + 25 + 4 = 32.
    const std::string fitted = ZEVTableSampling::createWorkloadName(cls39.c_str(), "get", 32).data();
    EXPECT_EQ(fitted, "..." + cls39.substr(39 - 25) + ",get");
    EXPECT_EQ(fitted.size(), 32u);
    // Names that fit pass through as class, comma, method.
    EXPECT_EQ(std::string(ZEVTableSampling::createWorkloadName("A", "b", 32).data()), "A,b");
}

TEST_F(LockTables, FullNameIsPaddedToTheColumn) {
    build();
    file(*servers[0], accessSummary(1, 1, "A", "b"));
    const std::vector<std::string> rows = rowsOf("ZEVMCCMS", subnodes());
    ASSERT_EQ(rows.size(), 1u);
    // The fitted name from createWorkloadName is stored at 808 and padded with spaces to the full
    // 128-byte column.
    EXPECT_EQ(rows[0].substr(808, 128), padded("A,b", 128));
}

// Row numbers run over the whole request: 1, 2, 3 on one subnode, 4 on the next, and from
// 1 again on a new request.
TEST_F(LockTables, RowNumbersRunOverTheRequest) {
    build();
    // Each of the three samples gets its own lock class ("L10", "L20", "L30") and uses t for both
    // time and maxTime. That gives three separate rows, told apart by the time at 1064.
    for (long long t : {10, 20, 30}) file(*servers[0], accessByWorkload(1, t, t, "L" + std::to_string(t)));
    // The second server's only row, with time 40, must come after the first server's three and be
    // numbered 4.
    file(*servers[1], accessByWorkload(1, 40, 40));
    std::map<int, int> numberOfTime;
    // Two identical requests show numbering starts again at 1 for each request, instead of
    // continuing from the last.
    for (int round = 0; round < 2; ++round) {
        std::vector<int> numbers;
        for (const std::string& row : rowsOf("ZEVMCMW", subnodes())) {
            // The ZEVMCMW row number sits at 1196 and the time at 1064; numberOfTime maps each
            // time to its number.
            numbers.push_back(integerAt(row, 1196));
            numberOfTime[integerAt(row, 1064)] = integerAt(row, 1196);
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4})) << round;
    }
    EXPECT_EQ(numberOfTime.at(40), 4);
    // The filter rejects rows after they were numbered: the row kept keeps its number.
    RequestDetail filtered = subnodes(1);
    // LOC_TIME is compared as text here. Only the row with time 30 survives, still carrying the
    // number it had in the unfiltered request.
    filtered.AddTextPredicate("LOC_TIME", INTF_EQ, "30");
    const std::vector<std::string> kept = rowsOf("ZEVMCMW", std::move(filtered));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(integerAt(kept[0], 1196), numberOfTime.at(30));
}

TEST_F(LockTables, SortedPassesNumberTheirRowsInSortedOrder) {
    build();
    // maxTime 30, 10 and 20 arrive in that order.
    file(*servers[0], contentionByWorkload("A", "a", "B", "b", 30));
    file(*servers[0], contentionByWorkload("A", "a", "C", "c", 10));
    file(*servers[0], contentionByWorkload("A", "a", "D", "d", 20));
    RequestDetail detail = subnodes(1);
    // Ascending by max_loc and cut to two rows, so 10 and 20 remain. They are numbered 1 and 2 in
    // sorted order, not in their arrival order of 2 and 3.
    detail.AddParma("TOP;COLUMN;max_loc;ROWS;2;ORDER;ASC");
    std::vector<std::pair<int, int>> rows;
    for (const std::string& row : rowsOf("ZEVMCDWL", std::move(detail)))
        rows.emplace_back(integerAt(row, 1316), integerAt(row, 1452));
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{10, 1}, {20, 2}}));
}

// The query matches a pair in either order (the samples the anchor selects show it); the
// framework's own filter keeps the rows whose columns satisfy the request.
TEST_F(LockTables, PairQueriesMatchEitherOrderAndRowsKeepTheirColumns) {
    build();
    // Three ZEVMCDWL pairs forming a ring, A/m–B/n, B/n–C/o and C/o–A/m, so every class appears
    // once on each side.
    file(*servers[0], contentionByWorkload("A", "m", "B", "n"));
    file(*servers[0], contentionByWorkload("B", "n", "C", "o"));
    file(*servers[0], contentionByWorkload("C", "o", "A", "m"));
    // Two ZEVMCDCM pairs with A on opposite sides: A is type 2 first, then X is type 1 with A as
    // type 2 second.
    file(*servers[0], contentionByMethod(2, "A", 1, "W"));
    file(*servers[0], contentionByMethod(1, "X", 2, "A"));
    struct Case {
        const char* what;
        const char* table;
        std::function<void(RequestDetail&)> ask;
        std::size_t offset;
        std::vector<std::string> firstColumn;  // of the rows, sorted
        std::vector<std::string> selected;     // first/second of the samples selected, sorted
    };
    // A's equality selects A/B and C/A, because A appears on either side. Only A/B has A at
    // CLAS_NAME1 (536), so one row remains. For CLAS_NAME2 B, the anchor picks A/B and B/C, and
    // the framework keeps A/B. For NE, the anchor stays open, and the rows whose first class is
    // not A remain.
    const Case cases[] = {
        {"CLAS_NAME1 A and MTD_NAME1 m", "ZEVMCDWL",
         [](RequestDetail& d) {
             d.AddTextPredicate("CLAS_NAME1", INTF_EQ, "A");
             d.AddTextPredicate("MTD_NAME1", INTF_EQ, "m");
         },
         536, {"A"}, {"A/B", "C/A"}},
        {"CLAS_NAME2 B", "ZEVMCDWL", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME2", INTF_EQ, "B"); }, 536,
         {"A"}, {"A/B", "B/C"}},
        {"CLAS_NAME1 NE A", "ZEVMCDWL", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME1", INTF_NE, "A"); },
         536, {"B", "C"}, {"A/B", "B/C", "C/A"}},
        {"WORK_TYPE 2 and WORK_NM1 A", "ZEVMCDCM",
         [](RequestDetail& d) {
             d.AddTextPredicate("WORK_TYPE", INTF_EQ, "2");
             d.AddTextPredicate("WORK_NM1", INTF_EQ, "A");
         },
         796, {"A"}, {"A/W", "X/A"}},
        {"every contention by method", "ZEVMCDCM", [](RequestDetail&) {}, 796, {"A", "X"}, {"A/W", "X/A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestDetail detail = subnodes(1);
        c.ask(detail);
        std::vector<std::string> firsts;
        for (const std::string& row : rowsOf(c.table, std::move(detail))) firsts.push_back(textAt(row, c.offset));
        std::sort(firsts.begin(), firsts.end());
        EXPECT_EQ(firsts, c.firstColumn);
        // The two tables store their pairs under different keys, 1306/1307 and 1300/1301, so the
        // label source depends on the table.
        const bool byWorkload = std::string(c.table) == "ZEVMCDWL";
        std::vector<std::string> selected;
        for (const auto& sample : servers[0]->handed)
            selected.push_back(std::string(sample->getStringData(byWorkload ? 1306 : 1300).data()) + "/" +
                               sample->getStringData(byWorkload ? 1307 : 1301).data());
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected);
    }
}

TEST_F(LockTables, ProcessFilterNarrowsByEqualityOnly) {
    build();
    // A keeps the default pid 4711, the first server's own; B carries pid 99.
    file(*servers[0], accessSummary(1, 1, "A", "a"));
    Frame other = accessSummary(1, 1, "B", "b");
    other.numbers[4] = 99;
    file(*servers[0], other);
    struct Case {
        const char* op;
        _IntfOper oper;
        const char* value;
        std::vector<std::string> classes;
    };
    // Only EQ narrows the anchor; the other operators select both samples and the framework drops
    // the row that fails. 4711 > 100 keeps A, and 99 < 100 keeps B.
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
    // num_loc sorts descending by default and cuts to ROWS: 5, 3 with 2 rows, and 5, 3, 2 with 3.
    const Case cases[] = {
        {"TOP;COLUMN;num_loc;ROWS;2", {5, 3}},
        {"TOP;COLUMN;num_loc;ROWS;3", {5, 3, 2}},
        {"TOP;COLUMN;avg_loc;ROWS;1", {5}},
    };
    for (const Case& c : cases) {
        RequestDetail detail = subnodes(1);
        detail.AddParma(c.parma);
        std::vector<int> counts;
        // The ZEVMCMW count sits at 1052.
        for (const std::string& row : rowsOf("ZEVMCMW", std::move(detail))) counts.push_back(integerAt(row, 1052));
        EXPECT_EQ(counts, c.counts) << c.parma;
    }
}

// Three samples per table whose sort values are 3, 1 and 2 (the workload type; ZEVMCCMS: key
// 1319, which no column shows), told apart by a text column ending in that digit. wld_type,
// wld_type1 and num_wld sort and limit; work_type and ref_num sort nothing and limit nothing;
// a sort on a name keeps the order in which the samples came, cut to its ROWS.
TEST_F(LockTables, ParmaSortsByWorkloadTypeAndWorkloadCountAndNamesKeepArrivalOrder) {
    build();
    struct Table {
        const char* name;
        const char* sortColumn;
        std::size_t labelOffset;
        std::function<Frame(int)> frame;
        bool namesSort;  // clas_name is a keyword row
    };
    // Digit suffixes indexed by sort value, so the sample with value v carries a label ending in
    // the digit v.
    const std::string d[] = {"0", "1", "2", "3"};
    // For each table: its sort column, the offset of a text column whose second character is the
    // label digit, a frame builder for value v, and whether a clas_name sort is cut to ROWS.
    const Table tables[] = {
        {"ZEVMCCMS", "num_wld", 536,
         [&](int v) {
             Frame f = accessSummary(1, 1, "C" + d[v], "m");
             f.numbers[1319] = v;
             return f;
         },
         true},
        {"ZEVMCMW", "wld_type", 1068,
         [&](int v) {
             Frame f = accessByWorkload(1, 1, 9, "L" + d[v]);
             f.numbers[1312] = v;
             return f;
         },
         true},
        {"ZEVMCDCM", "wld_type1", 796,
         [&](int v) { return contentionByMethod(v, ("W" + d[v]).c_str(), 2, "ShopEJB"); }, true},
        {"ZEVMCDWL", "wld_type", 536,
         [&](int v) {
             Frame f = contentionByWorkload(("C" + d[v]).c_str(), "m", "D", "n");
             f.numbers[1312] = v;
             return f;
         },
         false},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // Values arrive as 3, 1, 2. Each table uses its own sample type, so frames filed for
        // earlier tables in this loop do not show up in later tables' rows.
        for (int v : {3, 1, 2}) file(*servers[0], t.frame(v));
        const auto labels = [&](const char* parma) {
            RequestDetail detail = subnodes(1);
            if (parma) detail.AddParma(parma);
            std::string out;
            // Takes one character per row, the digit after the one-letter prefix ("C", "L" or
            // "W"), so the result spells the rows in order, for example "312".
            for (const std::string& row : rowsOf(t.name, std::move(detail))) out += row[t.labelOffset + 1];
            return out;
        };
        const std::string arrival = labels(nullptr);
        ASSERT_EQ(arrival.size(), 3u);
        const std::string sortColumn = t.sortColumn;
        // Descending by default: the two largest values, 3 then 2.
        EXPECT_EQ(labels(("TOP;COLUMN;" + sortColumn + ";ROWS;2").c_str()), "32");
        EXPECT_EQ(labels(("TOP;COLUMN;" + sortColumn + ";ROWS;3;ORDER;ASC").c_str()), "123");
        // work_type and ref_num neither reorder nor cut: ROWS 1 still yields all three rows in
        // arrival order.
        EXPECT_EQ(labels("TOP;COLUMN;work_type;ROWS;1"), arrival);
        EXPECT_EQ(labels("TOP;COLUMN;ref_num;ROWS;1"), arrival);
        // A clas_name sort keeps arrival order. It is cut to two rows in the first three tables,
        // but ZEVMCDWL leaves all three.
        EXPECT_EQ(labels("TOP;COLUMN;clas_name;ROWS;2"), t.namesSort ? arrival.substr(0, 2) : arrival);
    }
}

// A server whose lock analysis is off is reported under the table's sample type (message 28
// for the first table, the trace for the server's repeats); the next subnode is served.
TEST_F(LockTables, ADisabledLockCollectorIsReportedAndTheNextSubnodeServed) {
    build();
    // Turns on flow tracing for ZEVCARET so the disabled-collector trace can be captured; the
    // saved flags are put back when the loop ends.
    const unsigned flags = TAV6_FlagsFor("ZEVCARET");
    TAV6_SetFlags("ZEVCARET", flags | TAV6_FLOW);
    bool first = true;
    // Only the second server has data, one frame of each type, so every table must return exactly
    // the second server's row.
    file(*servers[1], accessSummary(1, 1));
    file(*servers[1], accessByWorkload(1, 1));
    file(*servers[1], contentionByMethod(1, "ShopWeb", 2, "ShopEJB"));
    file(*servers[1], contentionByWorkload(ShopClass, "update", "com/shop/Order", "save"));
    // Its data collector has connected, and its lock analysis is switched off.
    servers[0]->getDataUnavailableNotices().collectorAdmitted(servers[0]->getProcessId());
    // The first server now has an admitted data collector but lock analysis off, and every table
    // must report it.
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
        // Message ZEV0028 is expected only for the first table queried. The sample type's name and
        // the disabled-collector trace are expected once per table.
        EXPECT_EQ(capture.count("ZEV0028"), first ? 1u : 0u);
        EXPECT_EQ(capture.count(c.typeName), 1u);
        EXPECT_EQ(capture.count("the collector for Lock Analysis data is disabled"), 1u);
        first = false;
    }
    // Restores the ZEVCARET trace flags saved before the loop.
    TAV6_SetFlags("ZEVCARET", flags);
}

}  // namespace
