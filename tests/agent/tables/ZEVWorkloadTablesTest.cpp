// The workload tables over a real agent: a running server of the later class, collector
// frames of the workload samples decoded by the agent's record decoder and filed, and
// requests through the framework's test API: golden metadata and rows, computed columns,
// filters and sorts, what each request asks of the server, history and failing subnodes.
#include "GoldenListing.h"
#include "ProfilerTablesKit.h"
#include "RoadRecorder.h"
#include "RowBytes.h"

#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "platform/rw/RWSlistCollectables.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVWorkloadTables.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using proftables::Frame;
// Records each getSamples call and keeps a copy of its query anchor.
class RoadServer : public RoadRecorder<proftables::ProfilerTableServer> {
public:
    using RoadRecorder::RoadRecorder;
    unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms, const ZEVResourceAnchor* query,
                           ZEVResourceAnchor::_SaveSampleType type) override {
        if (query) queries.emplace_back(query->clone());
        return RoadRecorder::returnSamples(callback, parms, query, type);
    }
    using RoadRecorder::returnSamples;
    std::vector<std::unique_ptr<ZEVResourceAnchor>> queries;
};

// 2026-03-02 10:15:00 UTC as the collector's time: seconds since 1901.
const long long Time1901 = 1772446500LL + 2177452800LL;

// A data-source frame of the collector, process 4711, with the given totals (-1: not sent).
Frame dataSource(const std::string& name, long long connWait, long long query, long long update) {
    Frame f{34,
            {{20, Time1901}, {21, 60}, {4, 4711}, {783, 40}, {785, 95}, {786, 300}, {788, 12}},
            {{8, name}, {781, "ZDB"}, {782, "ZDB09075"}}};
    if (connWait != -1) f.numbers[784] = connWait;
    if (query != -1) f.numbers[787] = query;
    if (update != -1) f.numbers[789] = update;
    return f;
}

// An MQ access frame of the collector for process `pid` (-1 totals: not sent).
Frame mqAccess(const std::string& manager, const std::string& queue, long long getTime, long long putTime,
               long long browseTime, long long pid = 4711) {
    Frame f{35,
            {{20, Time1901}, {21, 60}, {4, pid}, {802, 30}, {803, 12}, {804, 0}, {808, 1}},
            {{800, manager}, {801, queue}}};
    if (getTime != -1) f.numbers[805] = getTime;
    if (putTime != -1) f.numbers[806] = putTime;
    if (browseTime != -1) f.numbers[807] = browseTime;
    return f;
}

// A gateway summary frame of the collector for process 4711 (-1 values: not sent).
Frame gateway(const std::string& host, const std::string& port, const std::string& cics,
              std::map<int, long long> values) {
    Frame f{66, {{20, Time1901}, {21, 60}, {4, 4711}}, {{1170, host}, {1171, port}, {1172, cics}}};
    for (const auto& [key, value] : values)
        if (value != -1) f.numbers[key] = value;
    return f;
}

const std::string Sql =
    "SELECT o.ID, o.TOTAL FROM ORDERS o WHERE o.CUSTOMER = ? AND o.STATUS IN ('OPEN', 'HELD')";

// A delay frame of /snoop of DefaultApplication (a servlet) for process 4711; numbers override
// the realistic SQL delay's (-1: not sent).
Frame delay(int type, const std::string& name1, const std::string& name2, std::map<int, long long> numbers = {}) {
    Frame f{32,
            {{20, Time1901}, {21, 60}, {4, 4711}, {700, 1}, {750, type}, {753, 35}, {754, 4400}, {755, 610},
             {756, 900}, {757, 40}, {758, 20}, {759, 12}, {760, 8}, {761, 60000}, {762, 2048}},
            {{701, "DefaultApplication"}, {702, "/snoop"}, {751, name1}, {752, name2}}};
    for (const auto& [key, value] : numbers) {
        if (value == -1)
            f.numbers.erase(key);
        else
            f.numbers[key] = value;
    }
    return f;
}

// A workload summary frame of the given names for process 4711; numbers override the
// realistic servlet summary's (-1: not sent).
Frame summary(const std::string& name1, const std::string& name2, std::map<int, long long> numbers = {}) {
    Frame f{31,
            {{20, Time1901}, {21, 60}, {4, 4711}, {700, 1}, {703, 120}, {704, 9600}, {705, 410}, {706, 118},
             {707, 2100}, {714, 35}, {715, 4400}, {734, 2}, {735, 80}, {1316, 12}, {1317, 40}, {1318, 6}},
            {{701, name1}, {702, name2}}};
    for (const auto& [key, value] : numbers) {
        if (value == -1)
            f.numbers.erase(key);
        else
            f.numbers[key] = value;
    }
    return f;
}

// An exception frame of DefaultApplication for process 4711 (-1 numbers: not sent).
Frame exception(int type, const std::string& name2, const std::string& text, long long responseTime,
                long long javaMs = 1772446501234LL) {
    Frame f{36,
            {{20, Time1901}, {21, 60}, {4, 4711}, {700, type}, {703, 1}, {704, responseTime}, {812, responseTime}},
            {{701, "DefaultApplication"}, {702, name2}, {810, "java.lang.IllegalStateException"},
             {811, "com/example/SnoopServlet.doGet"}, {814, text}}};
    if (responseTime == -1) f.numbers.erase(812);
    if (javaMs != -1) f.numbers[813] = javaMs;
    return f;
}

class WorkloadTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVWorkloadSamples::registerSampleClasses(); }
    void TearDown() override {
        TAV6_Configure(nullptr);
        FrameworkTest::Reset();
        ZEVWorkloadTables::group().releaseManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }
    // A running server1 that keeps history and answers every query with a fresh poll when
    // the new-sample flag allows (so the recorder tells the flag); with `second`, server2 too.
    void build(bool second = false) {
        const char* attributes =
            " StatisticInterval=\"0\" CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\" JVMProfilerSampleInterval=\"0\"";
        startAgent(std::string("<MonitorAppServer Name=\"server1\"") + attributes + "/>\n" +
                   (second ? std::string("<MonitorAppServer Name=\"server2\"") + attributes + "/>\n" : ""));
        ZEVWorkloadTables::registerTables();
        ASSERT_EQ(ZEVTableLoader::loadTables(), 6);
        server = addServer("server1", 4711);
        if (second) server2 = addServer("server2", 4712);
    }
    RoadServer* addServer(const char* name, unsigned pid) {
        auto* added = new RoadServer(name, Server::Running, pid);
        added->init();
        agent->defineNewAppServer(added);
        return added;
    }
    // Files the frame under the server, in an interval of its own unless one is given.
    void file(const Frame& f, unsigned intervalId = 0, RoadServer* under = nullptr) {
        ASSERT_EQ(proftables::filePoll(under ? *under : *server, {f}, intervalId ? intervalId : ++id), 1);
    }
    std::vector<std::string> rowsOf(const char* table, const std::function<void(RequestDetail&)>& shape = {}) {
        RequestDetail detail;
        detail.AddSubnode(server->getSubnodeName());
        if (shape) shape(detail);
        return rowsOf(table, std::move(detail));
    }
    std::vector<std::string> rowsOf(const char* table, RequestDetail detail) {
        auto request = FrameworkTest::Open(table, std::move(detail));
        EXPECT_TRUE(request) << table;
        if (!request) return {};
        EXPECT_TRUE(request->TakeSample());
        return request->Rows();
    }
    // A request shaped by a filter or PARMA, and the texts of its rows it answers in order
    // (in any order where the case is not `ordered`).
    struct ShapeCase {
        const char* what;
        std::function<void(RequestDetail&)> shape;
        std::vector<std::string> expected;
        bool ordered;
    };
    // The texts at `offset` (`width` wide) of the table's rows for each case's request.
    void expectShapes(const char* table, std::size_t offset, std::size_t width, const std::vector<ShapeCase>& cases) {
        for (const ShapeCase& c : cases) {
            std::vector<std::string> got;
            for (const std::string& row : rowsOf(table, c.shape)) got.push_back(trimmed(row.substr(offset, width)));
            if (!c.ordered) std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
    RoadServer* server = nullptr;
    RoadServer* server2 = nullptr;
    unsigned id = 100;
};

// Every table's metadata (column catalogue, row size, allocation default) and keyword table
// as the golden listing in tests/agent/tables/golden/workload_tables.txt lists them from the
// catalogues.
TEST_F(WorkloadTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build();
    expectGoldenListing(ZEVWorkloadTables::group());
}

// The data source of the realistic frame, column by column.
TEST_F(WorkloadTables, DataSourceGoldenRow) {
    build();
    file(dataSource("jdbc/TradeDataSource", 1200, 9000, 600));
    const auto rows = rowsOf("ZEVDATAS");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(trimmed(row.substr(128, 256)), "server1");
    EXPECT_EQ(trimmed(row.substr(532, 256)), "jdbc/TradeDataSource");
    EXPECT_EQ(trimmed(row.substr(788, 128)), "ZDB");
    EXPECT_EQ(trimmed(row.substr(916, 128)), "ZDB09075");
    const std::pair<std::size_t, int> integers[] = {
        {528, 60},    {1044, 10800}, {1048, 40},  {1056, 1200}, {1064, 95},  {1068, 300},
        {1076, 9000}, {1084, 12},    {1092, 600}, {1100, 4711},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(row, offset), value) << offset;
}

// tot_wait: a total the sample lacks counts 0; -1 only when all three are missing; 64-bit sum.
TEST_F(WorkloadTables, DataSourceTotalWaitSumsThePartsThatHaveValues) {
    build();
    const struct {
        const char* name;
        long long connWait, query, update;
        int totWait;
    } cases[] = {
        {"ds/all", 1200, 9000, 600, 10800},
        {"ds/noconn", -1, 9000, 600, 9600},
        {"ds/onlyupdate", -1, -1, 600, 600},
        {"ds/none", -1, -1, -1, -1},
        {"ds/zero", 0, 0, 0, 0},
        {"ds/wide", 0x7fffffffLL, 0x7fffffffLL, 2, 0},
        {"ds/past64", 0x7fffffffffffffffLL, 1, 2, 2},
    };
    for (const auto& c : cases) file(dataSource(c.name, c.connWait, c.query, c.update));
    std::map<std::string, int> seen;
    for (const std::string& row : rowsOf("ZEVDATAS")) seen[trimmed(row.substr(532, 256))] = integerAt(row, 1044);
    for (const auto& c : cases) EXPECT_EQ(seen[c.name], c.totWait) << c.name;
}

// NAME narrows the query anchor to one data source; PARMA sorts on the keyword columns only.
TEST_F(WorkloadTables, DataSourceFiltersAndSorts) {
    build();
    file(dataSource("ds/a", 10, 10, 300));
    file(dataSource("ds/b", 10, 10, 100));
    file(dataSource("ds/c", 10, 10, 200));
    expectShapes("ZEVDATAS", 532, 256, {
        {"NAME", [](RequestDetail& d) { d.AddTextPredicate("NAME", INTF_EQ, "ds/b"); }, {"ds/b"}, true},
        {"tot_uresp", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;TOT_URESP"); }, {"ds/a", "ds/c", "ds/b"}, true},
        {"tot_uresp asc", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;tot_uresp;ORDER;ASC;ROWS;2"); },
         {"ds/b", "ds/c"}, true},
        {"avg_cwait sorts nothing", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;avg_cwait"); },
         {"ds/a", "ds/b", "ds/c"}, false},
    });
}

// The queue of the realistic frame, column by column.
TEST_F(WorkloadTables, MqAccessGoldenRow) {
    build();
    file(mqAccess("QM1", "APP.REQUEST.QUEUE", 900, 240, -1));
    const auto rows = rowsOf("ZEVMQSAC");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(trimmed(row.substr(128, 256)), "server1");
    EXPECT_EQ(trimmed(row.substr(532, 48)), "QM1");
    EXPECT_EQ(trimmed(row.substr(580, 48)), "APP.REQUEST.QUEUE");
    EXPECT_EQ(row.substr(684, 100), std::string("QM1/APP.REQUEST.QUEUE") + std::string(79, ' '));
    const std::pair<std::size_t, int> integers[] = {
        {528, 60}, {628, 1140}, {632, 30}, {640, 900}, {648, 12}, {656, 240},
        {664, 0},  {672, -1},   {680, 4711}, {784, 1},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(row, offset), value) << offset;
}

// tot_time sums the totals that have values; full_name joins the whole names and is cut at
// 100 while the name columns are cut at 48.
TEST_F(WorkloadTables, MqAccessComputedColumns) {
    build();
    const std::string longManager(70, 'M'), longQueue(60, 'Q');
    const struct {
        std::string manager, queue;
        long long getTime, putTime, browseTime;
        int totTime;
        std::string fullName;
    } cases[] = {
        {"QM1", "A", 900, 240, 60, 1200, "QM1/A"},
        {"QM1", "B", -1, 240, -1, 240, "QM1/B"},
        {"QM1", "C", -1, -1, -1, -1, "QM1/C"},
        {"QM1", "D", 0x7fffffffLL, 0x7fffffffLL, 2, 0, "QM1/D"},
        {"", "", 1, 2, 3, 6, "/"},
        {longManager, longQueue, 1, 1, 1, 3, (longManager + "/" + longQueue).substr(0, 100)},
    };
    for (const auto& c : cases) file(mqAccess(c.manager, c.queue, c.getTime, c.putTime, c.browseTime));
    const auto rows = rowsOf("ZEVMQSAC");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return r.substr(684, 100) == c.fullName + std::string(100 - c.fullName.size(), ' ');
        });
        ASSERT_NE(row, rows.end()) << c.fullName;
        EXPECT_EQ(integerAt(*row, 628), c.totTime) << c.fullName;
        EXPECT_EQ(trimmed(row->substr(532, 48)), c.manager.substr(0, 48));
        EXPECT_EQ(trimmed(row->substr(580, 48)), c.queue.substr(0, 48));
    }
}

// QMGR_NAME and QUEUE_NAME narrow the anchors; a PID only through the framework's filter,
// and a PID that is no number matches every process.
TEST_F(WorkloadTables, MqAccessFilters) {
    build();
    file(mqAccess("QM1", "APP.REQUEST.QUEUE", 1, 1, 1, 4711));
    file(mqAccess("QM1", "APP.REPLY.QUEUE", 1, 1, 1, 4712));
    file(mqAccess("QM2", "APP.REQUEST.QUEUE", 1, 1, 1, 4711));
    auto fullNames = [&](const std::function<void(RequestDetail&)>& shape) {
        std::vector<std::string> out;
        for (const std::string& row : rowsOf("ZEVMQSAC", shape)) out.push_back(trimmed(row.substr(684, 100)));
        std::sort(out.begin(), out.end());
        return out;
    };
    const struct {
        const char* what;
        std::function<void(RequestDetail&)> shape;
        std::vector<std::string> expected;
    } cases[] = {
        {"none", {}, {"QM1/APP.REPLY.QUEUE", "QM1/APP.REQUEST.QUEUE", "QM2/APP.REQUEST.QUEUE"}},
        {"QMGR_NAME", [](RequestDetail& d) { d.AddTextPredicate("QMGR_NAME", INTF_EQ, "QM1"); },
         {"QM1/APP.REPLY.QUEUE", "QM1/APP.REQUEST.QUEUE"}},
        {"QUEUE_NAME", [](RequestDetail& d) { d.AddTextPredicate("QUEUE_NAME", INTF_EQ, "APP.REQUEST.QUEUE"); },
         {"QM1/APP.REQUEST.QUEUE", "QM2/APP.REQUEST.QUEUE"}},
        {"PID", [](RequestDetail& d) { d.AddTextPredicate("PID", INTF_EQ, "4712"); }, {"QM1/APP.REPLY.QUEUE"}},
    };
    for (const auto& c : cases) EXPECT_EQ(fullNames(c.shape), c.expected) << c.what;
}

// The gateway of the realistic frame, column by column: no EPI time, so tot_time counts it 0.
TEST_F(WorkloadTables, GatewayGoldenRow) {
    build();
    file(gateway("ctghost.example.com", "2006", "CICSA",
                 {{1174, 5400}, {1176, 30}, {1178, 900}, {1180, 0}, {1184, 2}, {1186, 80}}));
    const auto rows = rowsOf("ZEVTGSUM");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(trimmed(row.substr(532, 64)), "ctghost.example.com");
    EXPECT_EQ(trimmed(row.substr(596, 8)), "2006");
    EXPECT_EQ(trimmed(row.substr(604, 12)), "CICSA");
    EXPECT_EQ(trimmed(row.substr(680, 128)), "ctghost.example.com,2006,CICSA");
    const std::pair<std::size_t, int> integers[] = {
        {528, 60},  {616, 32},  {620, 980}, {624, 30}, {628, 30},  {636, 900},
        {644, 0},   {652, -1},  {660, 2},   {668, 80}, {676, 4711},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(row, offset), value) << offset;
}

// tot_req and tot_time sum the parts that have values; avg_ctg divides only when tot_req is
// above 0; full_name keeps a 70-character host whole while ctg_host cuts it to 64.
TEST_F(WorkloadTables, GatewayComputedColumns) {
    build();
    const std::string longHost(70, 'h');
    const struct {
        std::string host;
        std::map<int, long long> values;
        int totReq, totTime, avgCtg;
        std::string fullName;
    } cases[] = {
        {"h1", {{1176, 2}, {1178, 7}}, 2, 7, 3, "h1,2006,CICSA"},
        {"h3", {{1176, 0}, {1178, 5}}, 0, 5, 0, "h3,2006,CICSA"},
        {"h4", {}, -1, -1, 0, "h4,2006,CICSA"},
        {"h7", {{1176, 2}, {1178, (1LL << 32) - 7}}, 2, -7, -3, "h7,2006,CICSA"},
        {"h5", {{1176, 3}, {1180, 4}, {1184, -1}, {1178, 10}, {1186, 11}}, 7, 21, 3, "h5,2006,CICSA"},
        {"h6", {{1176, 0x7fffffffLL}, {1180, 0x7fffffffLL}, {1184, 2}}, 0, -1, 0, "h6,2006,CICSA"},
        {longHost, {{1176, 1}}, 1, -1, -1, longHost + ",2006,CICSA"},
    };
    for (const auto& c : cases) file(gateway(c.host, "2006", "CICSA", c.values));
    const auto rows = rowsOf("ZEVTGSUM");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return trimmed(r.substr(680, 128)) == c.fullName;
        });
        ASSERT_NE(row, rows.end()) << c.fullName;
        EXPECT_EQ(trimmed(row->substr(532, 64)), c.host.substr(0, 64));
        EXPECT_EQ(integerAt(*row, 616), c.totReq) << c.host;
        EXPECT_EQ(integerAt(*row, 620), c.totTime) << c.host;
        EXPECT_EQ(integerAt(*row, 624), c.avgCtg) << c.host;
    }
}

// CICS_SERVR narrows the anchors; a rate keyword sorts by the rate; tot_req sorts nothing.
TEST_F(WorkloadTables, GatewayFiltersAndSorts) {
    build();
    file(gateway("g1", "2006", "CICSA", {{1176, 10}, {1180, 1}}));
    file(gateway("g2", "2006", "CICSB", {{1176, 30}, {1180, 3}}));
    file(gateway("g3", "2006", "CICSA", {{1176, 20}, {1180, 2}}));
    expectShapes("ZEVTGSUM", 532, 64, {
        {"CICS_SERVR", [](RequestDetail& d) { d.AddTextPredicate("CICS_SERVR", INTF_EQ, "CICSA"); },
         {"g1", "g3"}, false},
        {"eci_rate", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;eci_rate"); }, {"g2", "g3", "g1"}, true},
        {"epi_rate asc, two", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;epi_rate;ORDER;ASC;ROWS;2"); },
         {"g1", "g3"}, true},
        {"tot_req sorts nothing", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;tot_req"); },
         {"g1", "g2", "g3"}, false},
    });
}

// The SQL delay of the realistic frame, column by column.
TEST_F(WorkloadTables, WorkloadDetailGoldenRow) {
    build();
    file(delay(14, Sql, "jdbc/TradeDataSource"));
    const auto rows = rowsOf("ZEVWKLDD");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(trimmed(row.substr(536, 128)), "DefaultApplication");
    EXPECT_EQ(trimmed(row.substr(664, 128)), "/snoop");
    EXPECT_EQ(trimmed(row.substr(796, 128)), Sql);
    EXPECT_EQ(trimmed(row.substr(924, 128)), "jdbc/TradeDataSource");
    EXPECT_EQ(row.substr(1108, 128), "SQL Query,... 'HELD'),jdbc/Tr..." + std::string(96, ' '));
    const std::pair<std::size_t, int> integers[] = {
        {528, 60},   {532, 1},   {792, 14},   {1052, 35},  {1056, 4400}, {1064, 610},
        {1068, 73},  {1072, 900}, {1076, 40}, {1080, 20},  {1088, 12},   {1096, 8},
        {1104, 4711}, {1236, 2048},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(row, offset), value) << offset;
}

// pct_time divides only positive times; delay_name holds the type's text and both names in
// 32 characters.
TEST_F(WorkloadTables, WorkloadDetailComputedColumns) {
    build();
    const std::string name1 = std::string(23, 'a') + "bcdefgh", name2 = "uvwxyz" + std::string(24, 'q');
    const struct {
        std::string delayName1;
        int type;
        std::map<int, long long> numbers;
        std::string secondName;
        int pctTime;
        std::string delayName;
    } cases[] = {
        {"t0", 14, {{754, 0}, {761, 5}}, "", 0, "SQL Query,t0,"},
        {"t500", 14, {{754, 500}, {761, 2000}}, "", 250, "SQL Query,t500,"},
        {"t3m", 14, {{754, 3000000}, {761, 6000000}}, "", 500, "SQL Query,t3m,"},
        {"nov", 14, {{754, 5}, {761, -1}}, "", -1, "SQL Query,nov,"},
        {"neg", 14, {{754, -5}}, "", -1, "SQL Query,neg,"},
        {"p", 74, {}, "", 73, "Portlet,p,"},
        {"over", 75, {}, "", 73, ",over,"},
        {"zero", 0, {}, "", 73, ",zero,"},
        {name1, 1, {}, name2, 73, "Method Call,...bcdefgh,uvwxyz..."},
    };
    for (const auto& c : cases) file(delay(c.type, c.delayName1, c.secondName, c.numbers));
    const auto rows = rowsOf("ZEVWKLDD");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return trimmed(r.substr(796, 128)) == c.delayName1;
        });
        ASSERT_NE(row, rows.end()) << c.delayName1;
        EXPECT_EQ(integerAt(*row, 1068), c.pctTime) << c.delayName1;
        EXPECT_EQ(trimmed(row->substr(1108, 128)), c.delayName) << c.delayName1;
    }
    EXPECT_EQ(std::string("Method Call,...bcdefgh,uvwxyz...").size(), 32u);
}

// DELAY_TYPE equal to 14 narrows the anchors, not equal returns every other type; a percent
// keyword sorts by the percent of its key, total_time sorts nothing.
TEST_F(WorkloadTables, WorkloadDetailFiltersAndSorts) {
    build();
    file(delay(14, "q1", "", {{754, 100}, {760, 10}}));
    file(delay(2, "q2", "", {{754, 100}, {760, 30}}));
    file(delay(3, "q3", "", {{754, 100}, {760, 20}}));
    expectShapes("ZEVWKLDD", 796, 128, {
        {"DELAY_TYPE 14", [](RequestDetail& d) { d.AddTextPredicate("DELAY_TYPE", INTF_EQ, "14"); }, {"q1"}, true},
        {"DELAY_TYPE not 14", [](RequestDetail& d) { d.AddTextPredicate("DELAY_TYPE", INTF_NE, "14"); },
         {"q2", "q3"}, false},
        {"cpu_pct_w", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;cpu_pct_w"); }, {"q2", "q3", "q1"}, true},
        {"total_time sorts nothing", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;total_time"); },
         {"q1", "q2", "q3"}, false},
    });
}

// The servlet workload of the realistic frame: per-count columns divide by the count, a
// delay category the frame does not carry shows -1.
TEST_F(WorkloadTables, WorkloadSummaryGoldenRow) {
    build();
    file(summary("DefaultApplication", "/snoop"));
    const auto rows = rowsOf("ZEVWLDS2");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(trimmed(row.substr(536, 128)), "DefaultApplication");
    EXPECT_EQ(trimmed(row.substr(664, 128)), "/snoop");
    EXPECT_EQ(trimmed(row.substr(960, 128)), "DefaultApplication,/snoop");
    const std::pair<std::size_t, int> integers[] = {
        {528, 60},    {532, 1},    {792, 120},  {800, 9600}, {808, 410}, {812, 118},
        {816, 17},    {824, -1},   {828, -1},   {860, 35},   {864, 36},  {956, 4711}, {1120, 2},
        {1124, 0},    {1164, 6},   {1168, 6},   {1172, 0},   {1176, 0},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(row, offset), value) << offset;
}

// c13 (key 707 per count), c52, c72 and c73 over the edges; every row writes them all.
TEST_F(WorkloadTables, WorkloadSummaryComputedColumns) {
    build();
    const struct {
        std::string name1, name2;
        std::map<int, long long> numbers;
        int c13, c72, c73;
        std::string c52;
    } cases[] = {
        {"abc", "def", {}, 17, 6, 6, "abc,def"},
        {"zero", "count", {{703, 0}}, 0, 6, 6, "zero,count"},
        {"no", "count", {{703, -1}}, -1, 6, 6, "no,count"},
        {"no", "value", {{707, -1}}, -1, 6, 6, "no,value"},
        {"wide", "value", {{703, 1}, {707, (1LL << 32) + 5}}, 5, 6, 6, "wide,value"},
        {"no", "locks", {{1318, 0}}, 17, 0, 0, "no,locks"},
        {"negative", "locks", {{1318, -3}}, 17, 0, 0, "negative,locks"},
        {"missing", "locks", {{1318, -1}}, 17, 0, 0, "missing,locks"},
        {std::string(40, 'a') + "bcdefghijklmnop", "/" + std::string(40, 'z'), {}, 17, 6, 6,
         "...defghijklmnop,/zzzzzzzzzzz..."},
    };
    for (const auto& c : cases) file(summary(c.name1, c.name2, c.numbers));
    const auto rows = rowsOf("ZEVWLDS2");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return trimmed(r.substr(536, 128)) == c.name1 && trimmed(r.substr(664, 128)) == c.name2;
        });
        ASSERT_NE(row, rows.end()) << c.c52;
        EXPECT_EQ(integerAt(*row, 816), c.c13) << c.c52;
        EXPECT_EQ(integerAt(*row, 1164), c.c72) << c.c52;
        EXPECT_EQ(integerAt(*row, 1168), c.c73) << c.c52;
        EXPECT_EQ(trimmed(row->substr(960, 128)), c.c52);
    }
}

// WORK_TYPE narrows the anchors; COLUMN=c13 sorts by key 707, not by the quotient.
TEST_F(WorkloadTables, WorkloadSummaryFiltersAndSorts) {
    build();
    file(summary("app", "w1", {{703, 1}, {707, 100}}));
    file(summary("app", "w2", {{703, 100}, {707, 300}}));
    file(summary("app", "w3", {{700, 2}, {703, 10}, {707, 200}}));
    expectShapes("ZEVWLDS2", 664, 128, {
        {"WORK_TYPE 2", [](RequestDetail& d) { d.AddTextPredicate("WORK_TYPE", INTF_EQ, "2"); }, {"w3"}, true},
        {"WORK_TYPE 1", [](RequestDetail& d) { d.AddTextPredicate("WORK_TYPE", INTF_EQ, "1"); },
         {"w1", "w2"}, false},
        {"c13", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;c13"); }, {"w2", "w3", "w1"}, true},
        {"c13 two", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;C13;ROWS;2"); }, {"w2", "w3"}, true},
    });
}

// The exception of the realistic frame, column by column.
TEST_F(WorkloadTables, WorkloadExceptionGoldenRow) {
    build();
    file(exception(1, "/snoop", "Invalid state", 12500));
    const auto rows = rowsOf("ZEVWLEX2");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& row = rows[0];
    EXPECT_EQ(row.substr(512, 16), "1260302101501000");
    EXPECT_EQ(trimmed(row.substr(664, 128)), "/snoop(Invalid state)");
    EXPECT_EQ(trimmed(row.substr(792, 128)), "java.lang.IllegalStateException");
    EXPECT_EQ(trimmed(row.substr(920, 32)), "com/example/SnoopServlet.doGet");
    EXPECT_EQ(trimmed(row.substr(1104, 128)), "DefaultApplication,/snoop");
    EXPECT_EQ(trimmed(row.substr(1236, 128)), "Invalid state");
    const std::pair<std::size_t, int> integers[] = {
        {528, 12}, {532, 1}, {952, 12500}, {1100, 4711}, {1428, 0}, {1440, 0},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(row, offset), value) << offset;
}

// work_nm2's room for the text, c3 from the response time, c54 of a User workload, c2 of no
// time.
TEST_F(WorkloadTables, WorkloadExceptionComputedColumns) {
    build();
    const std::string name100(100, 'n'), text40 = std::string(23, 't') + std::string(17, 'u');
    const struct {
        int type;
        std::string name2, text;
        long long responseTime, javaMs;
        std::string workName2, c54;
        int c3;
        bool blankTime;
    } cases[] = {
        {1, name100, text40, 1999, 1, name100 + "(" + std::string(23, 't') + "...)", text40, 1, false},
        {1, "/a", std::string(26, 'x'), -1, 1, "/a(" + std::string(26, 'x') + ")", std::string(26, 'x'), 0, false},
        {1, "/b", "", -2500, 1, "/b", "", -2, false},
        {3, "/user", "boom", 0, -1, "/user(boom)", "", 0, true},
        {1, std::string(125, 'r'), "long text", 1, 1, std::string(125, 'r'), "long text", 0, false},
        {1, std::string(127, 's'), "t", 1, 1, std::string(127, 's') + "(", "t", 0, false},
    };
    for (const auto& c : cases) file(exception(c.type, c.name2, c.text, c.responseTime, c.javaMs));
    const auto rows = rowsOf("ZEVWLEX2");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return trimmed(r.substr(664, 128)) == c.workName2;
        });
        ASSERT_NE(row, rows.end()) << c.workName2;
        EXPECT_EQ(trimmed(row->substr(1236, 128)), c.c54) << c.workName2;
        EXPECT_EQ(integerAt(*row, 528), c.c3) << c.workName2;
        if (c.blankTime) {
            EXPECT_EQ(row->substr(512, 16), std::string(16, ' '));
        }
    }
}

// The realistic frame of each table's sample type, by table.
const std::map<std::string, Frame>& realisticFrames() {
    static const std::map<std::string, Frame> frames = {
        {"ZEVDATAS", dataSource("jdbc/TradeDataSource", 1200, 9000, 600)},
        {"ZEVMQSAC", mqAccess("QM1", "APP.REQUEST.QUEUE", 900, 240, -1)},
        {"ZEVTGSUM", gateway("ctghost.example.com", "2006", "CICSA", {{1176, 30}, {1178, 900}})},
        {"ZEVWKLDD", delay(14, Sql, "jdbc/TradeDataSource")},
        {"ZEVWLDS2", summary("DefaultApplication", "/snoop")},
        {"ZEVWLEX2", exception(1, "/snoop", "Invalid state", 12500)},
    };
    return frames;
}

// What each request asks of the server: samples of its type, current or historical, with
// the request's new-sample flag passed on, for a query anchor that only equality filters
// narrow. A PID never narrows the anchor: the framework's filter tests it on the rows (and a
// PID that is no number there matches no process).
TEST_F(WorkloadTables, EachRequestAsksForItsAnchorKindAndNewSampleFlag) {
    build();
    for (const auto& [table, frame] : realisticFrames()) file(frame);
    const std::string subnode = server->getSubnodeName();
    struct Case {
        const char* what;
        const char* table;
        std::function<void(RequestDetail&)> shape;
        std::vector<std::pair<int, int>> calls;  // kind, new sample
        bool anchorMatches;                      // the query anchor matches the realistic frame's
        std::size_t rows;
    };
    const auto on = [subnode](std::function<void(RequestDetail&)> more) {
        return [subnode, more](RequestDetail& d) {
            d.AddSubnode(subnode);
            if (more) more(d);
        };
    };
    const auto text = [](const char* column, _IntfOper op, const char* value) {
        return [=](RequestDetail& d) { d.AddTextPredicate(column, op, value); };
    };
    const auto newSample = [](RequestDetail& d) { d.AddParma("TOP;NEW_SAMP;1"); };
    const auto history = [subnode](RequestDetail& d) {
        d.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnode);
    };
    const Case cases[] = {
        {"no subnode: no call", "ZEVWLDS2", [](RequestDetail&) {}, {}, true, 0},
        {"every workload", "ZEVWLDS2", on({}), {{0, 0}}, true, 1},
        {"WORK_TYPE 1", "ZEVWLDS2", on(text("WORK_TYPE", INTF_EQ, "1")), {{0, 0}}, true, 1},
        {"WORK_TYPE 2", "ZEVWLDS2", on(text("WORK_TYPE", INTF_EQ, "2")), {{0, 0}}, false, 0},
        {"WORK_TYPE not 1 leaves it open", "ZEVWLDS2", on(text("WORK_TYPE", INTF_NE, "1")), {{0, 0}}, true, 0},
        {"WORK_NM2 of another", "ZEVWLEX2", on(text("WORK_NM2", INTF_EQ, "/hello")), {{0, 0}}, false, 0},
        {"WORK_NM1", "ZEVWLEX2", on(text("WORK_NM1", INTF_EQ, "DefaultApplication")), {{0, 0}}, true, 1},
        {"PID of another process", "ZEVWLDS2", on(text("PID", INTF_EQ, "4712")), {{0, 0}}, true, 0},
        {"PID of the process", "ZEVWKLDD", on(text("PID", INTF_EQ, "4711")), {{0, 0}}, true, 1},
        {"PID of no number", "ZEVWLDS2", on(text("PID", INTF_EQ, "abc")), {{0, 0}}, true, 0},
        {"DELAY_TYPE 14", "ZEVWKLDD", on(text("DELAY_TYPE", INTF_EQ, "14")), {{0, 0}}, true, 1},
        {"DELAY_TYPE 2", "ZEVWKLDD", on(text("DELAY_TYPE", INTF_EQ, "2")), {{0, 0}}, false, 0},
        {"DELAY_TYPE not 14 leaves it open", "ZEVWKLDD", on(text("DELAY_TYPE", INTF_NE, "14")), {{0, 0}}, true, 0},
        {"NAME of another", "ZEVDATAS", on(text("NAME", INTF_EQ, "jdbc/Other")), {{0, 0}}, false, 0},
        {"QMGR_NAME", "ZEVMQSAC", on(text("QMGR_NAME", INTF_EQ, "QM1")), {{0, 0}}, true, 1},
        {"CICS_SERVR of another", "ZEVTGSUM", on(text("CICS_SERVR", INTF_EQ, "CICSB")), {{0, 0}}, false, 0},
        {"NEW_SAMP 1 is passed on", "ZEVDATAS", on(newSample), {{0, 1}}, true, 1},
        {"NEW_SAMP 1 is passed on", "ZEVTGSUM", on(newSample), {{0, 1}}, true, 1},
        {"history of server1", "ZEVMQSAC", history, {{1, 0}}, true, 1},
        {"history of server1", "ZEVWLEX2", history, {{1, 0}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.what);
        const Frame& frame = realisticFrames().at(c.table);
        server->calls.clear();
        server->queries.clear();
        RequestDetail detail;
        c.shape(detail);
        EXPECT_EQ(rowsOf(c.table, std::move(detail)).size(), c.rows);
        std::vector<std::pair<int, int>> seen;
        for (const GetSamplesCall& call : server->callsOfType(frame.type)) seen.emplace_back(call.kind, call.newSample);
        EXPECT_EQ(seen, c.calls);
        if (server->queries.empty()) continue;
        std::unique_ptr<ZEVSample> sample = proftables::decode(proftables::encode(frame));
        ASSERT_NE(sample, nullptr);
        std::unique_ptr<ZEVResourceAnchor> filed(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
        ASSERT_NE(filed, nullptr);
        EXPECT_EQ(filed->doesItMatch(*server->queries.front()) != 0, c.anchorMatches);
    }
}

// A history request of the summary table shows the intervals summed with their counts; it
// takes the history, so a second one finds none.
TEST_F(WorkloadTables, AHistoryRowSumsTheIntervalsAndItsCounts) {
    build();
    file(summary("DefaultApplication", "/snoop"), 1);
    file(summary("DefaultApplication", "/snoop", {{703, 80}, {704, 4000}, {707, 900}}), 2);
    RequestDetail history;
    history.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, server->getSubnodeName());
    const std::vector<std::string> rows = rowsOf("ZEVWLDS2", history);
    ASSERT_EQ(rows.size(), 1u);
    const std::pair<std::size_t, int> integers[] = {
        {528, 120}, {792, 200}, {800, 13600}, {816, 15}, {860, 70},
    };
    for (const auto& [offset, value] : integers) EXPECT_EQ(integerAt(rows[0], offset), value) << offset;
    EXPECT_TRUE(rowsOf("ZEVWLDS2", history).empty());
}

// The exception anchor keeps the slowest exceptions for history: a history request hands
// them out, slowest last, and the next finds none; a sorted request of the interval keeps
// its order and limit.
TEST_F(WorkloadTables, ExceptionsAnswerSortedAndTheirHistoryOnce) {
    build();
    const long long times[] = {7000, 1000, 12000, 3000, 9000, 2000, 11000, 4000, 10000, 6000, 5000, 8000};
    for (long long time : times) file(exception(1, "/snoop", "Invalid state", time), 1);
    auto responseTimes = [](const std::vector<std::string>& rows) {
        std::vector<int> out;
        for (const std::string& row : rows) out.push_back(integerAt(row, 952));
        return out;
    };
    EXPECT_EQ(responseTimes(rowsOf("ZEVWLEX2", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;c11;ROWS;3"); })),
              (std::vector<int>{12000, 11000, 10000}));
    EXPECT_EQ(responseTimes(rowsOf("ZEVWLEX2", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;c3;ORDER;ASC;ROWS;2"); })),
              (std::vector<int>{1000, 2000}));
    RequestDetail history;
    history.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, server->getSubnodeName());
    EXPECT_EQ(responseTimes(rowsOf("ZEVWLEX2", history)),
              (std::vector<int>{3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000}));
    EXPECT_TRUE(rowsOf("ZEVWLEX2", history).empty());
}

// Over two subnodes a row limit holds per subnode; an unknown subnode is skipped, a stopped
// server is reported once by its sample type's name (message 28 for the first table, the trace
// for the server's repeats), and the next subnode is served.
TEST_F(WorkloadTables, SubnodesAreServedOneByOne) {
    build(true);
    for (const auto& [table, frame] : realisticFrames()) {
        file(frame, 0, server);
        file(frame, 0, server2);
    }
    file(summary("DefaultApplication", "/hello"), 0, server);
    file(summary("DefaultApplication", "/hello"), 0, server2);
    auto serversOf = [](const std::vector<std::string>& rows) {
        std::vector<std::string> out;
        for (const std::string& row : rows) out.push_back(trimmed(row.substr(128, 256)));
        return out;
    };
    RequestDetail both;
    both.AddSubnode(server->getSubnodeName()).AddSubnode(server2->getSubnodeName()).AddParma("TOP;COLUMN;c7;ROWS;1");
    EXPECT_EQ(serversOf(rowsOf("ZEVWLDS2", both)), (std::vector<std::string>{"server1", "server2"}));

    server->setServerStatus(Server::Stopped);
    const unsigned flags = TAV6_FlagsFor("ZEVCARET");
    TAV6_SetFlags("ZEVCARET", flags | TAV6_FLOW);
    bool first = true;
    const std::pair<const char*, const char*> tables[] = {
        {"ZEVDATAS", "DataSource Detail"}, {"ZEVMQSAC", "MQAccess Detail"},   {"ZEVTGSUM", "CTG Summary"},
        {"ZEVWKLDD", "Workload Detail"},   {"ZEVWLDS2", "Workload Summary"}, {"ZEVWLEX2", "Workload Exceptionl"},
    };
    for (const auto& [table, typeName] : tables) {
        SCOPED_TRACE(table);
        RequestDetail detail;
        detail.AddSubnode(server->getSubnodeName()).AddSubnode("NoSuchNode:KEVN").AddSubnode(server2->getSubnodeName());
        TAV6_Capture capture;
        const std::vector<std::string> rows = rowsOf(table, std::move(detail));
        std::set<std::string> seen;
        for (const std::string& name : serversOf(rows)) seen.insert(name);
        EXPECT_EQ(seen, std::set<std::string>{"server2"});
        EXPECT_EQ(capture.count("ZEV0028"), first ? 1u : 0u);
        EXPECT_EQ(capture.count(typeName), 1u);
        first = false;
    }
    TAV6_SetFlags("ZEVCARET", flags);
}

// The trace of a request: the summary table enters and records under its own trace name and
// dumps its rows under it; the MQ line carries the collector's names as text, a per cent
// sign included.
TEST_F(WorkloadTables, TracesNameTheirRequestsAndCarryCollectorNamesAsText) {
    build();
    file(summary("DefaultApplication", "/snoop"));
    file(mqAccess("QM%s%n", "APP.%d.QUEUE", 900, 240, -1));
    TAV6_SetFlags("ZEVWLDS2", 0x0C);
    TAV6_SetFlags("ZEVMQSAC", 0x04);
    TAV6_Capture capture;
    EXPECT_EQ(rowsOf("ZEVWLDS2").size(), 1u);
    EXPECT_EQ(rowsOf("ZEVMQSAC").size(), 1u);
    TAV6_Configure(nullptr);
    EXPECT_EQ(capture.count("ZEVWKLDS Table entered"), 1u);
    EXPECT_EQ(capture.count("Next zevwklds record emitted follows: "), 1u);
    EXPECT_EQ(capture.count("JMS Object type: 0001[0x00000001] Manager: QM%s%n Name: APP.%d.QUEUE"), 1u);
    ASSERT_TRUE(agent->getComponentTrace());
    std::vector<std::string> names;
    RWSlistCollectablesIterator entries(*agent->getComponentTrace());
    while (RWCollectable* item = entries())
        names.push_back(static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item)->getName().data());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "ZEVWKLDS");
    EXPECT_EQ(names[1], "ZEVMQSAC");
}

}  // namespace
