// The server and container tables over a real agent: two running servers, realistic PMI
// records built through the real sample classes and filed an interval apart (so rates
// exist), and requests through the framework's test API. The application-server table's
// servers are of the later class, file their own records with the roll-up totals and the
// process CPU time the PMI monitor adds, and carry minimal workload-analysis samples for
// its nested queries.
#include "RowBytes.h"
#include "GoldenListing.h"
#include "ServerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVAPPSRVTable.h"
#include "agent/tables/ZEVAPPTable.h"
#include "agent/tables/ZEVCONTNRTable.h"
#include "agent/tables/ZEVDBCONPTable.h"
#include "agent/tables/ZEVEBOPTable.h"
#include "agent/tables/ZEVEJBMTDTable.h"
#include "agent/tables/ZEVEJBTable.h"
#include "agent/tables/ZEVSERVLTTable.h"
#include "agent/tables/ZEVServerTables.h"
#include "agent/tables/ZEVTRANSTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

// Each test builds its own agent in build(). TearDown drops the framework's open requests, then
// the table managers and the loader's state, and only then the agent, so the next build loads the
// tables again.
class ServerTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVPMISamples::registerClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        deleteServerTableManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // Two running servers, the tables loaded the way the agent loads them, and every
    // fixture record filed on both servers.
    void build() {
        startAgent("<MonitorAppServer Name=\"server1\"/>\n<MonitorAppServer Name=\"server2\"/>\n");
        ZEVServerTables::registerTables();
        // At least nine tables must load: the nine server and container tables these tests query.
        ASSERT_GE(ZEVTableLoader::loadTables(), 9);
        for (const char* name : {"server1", "server2"}) {
            // makeServer hands back an owning pointer. The test keeps the raw pointer and passes
            // ownership to the agent through release().
            auto server = makeServer(name, Server::Running);
            servers.push_back(server.get());
            agent->defineNewAppServer(server.release());
        }
        for (Server* server : servers) fileFixtureRecords(*server, clockNow);
    }
    // A request that names each server's subnode, so rows of both servers come back.
    RequestDetail bothServers() const {
        RequestDetail detail;
        for (Server* server : servers)
            detail.AddSubnode(server->getSubnodeName());
        return detail;
    }
    std::vector<Server*> servers;
};

TEST_F(ServerTables, EveryTableAnswersWithGoldenRowsOfBothServers) {
    build();
    for (const ServerTableFixture& f : tableFixtures()) {
        SCOPED_TRACE(f.table);
        auto request = FrameworkTest::Open(f.table, bothServers());
        ASSERT_TRUE(request);
        ASSERT_TRUE(request->TakeSample());
        std::vector<std::string> seen;
        for (const std::string& row : request->Rows()) {
            // Every row has the layout these checks rely on. Bytes 0–128 hold the subnode, 128–384
            // the server name, 384–640 the system name and 640–656 only digits, and the table's
            // own columns start at 656.
            ASSERT_EQ(row.size(), f.rowSize);
            const std::string server = trimmed(row.substr(128, 256));
            const std::string name = trimmed(row.substr(f.nameOffset, f.nameWidth));
            seen.push_back(server + "/" + name);
            // Rows are matched to their server by the name column; any name other than server1 is
            // taken as server2.
            const Server* owner = servers[server == "server1" ? 0 : 1];
            EXPECT_EQ(row.substr(0, 128), padded(owner->getSubnodeName(), 128));
            EXPECT_EQ(row.substr(384, 256), padded(systemName, 256));
            EXPECT_EQ(row.substr(640, 16).find_first_not_of("0123456789"), std::string::npos);
            // Only the fixture's golden row is compared byte for byte, as hex of everything from
            // offset 656 on.
            if (name == f.goldenName) {
                EXPECT_EQ(hex(row.substr(656)), f.golden) << server;
            }
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected;
        // The expected list has one "server/name" entry for each fixture record on each server.
        // The name is the text after the fixture's name keyword, up to the end of its line. With
        // the keyword "bean_name=", a record holding "bean_name=OrderBean\n" gives
        // "server1/OrderBean".
        for (const char* server : {"server1", "server2"})
            for (const auto& record : f.records) {
                std::string text = record.second;
                std::size_t start = text.find(f.nameKeyword) + std::strlen(f.nameKeyword);
                expected.push_back(std::string(server) + "/" +
                                   text.substr(start, text.find('\n', start) - start));
            }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
}

// One narrowed request: the table, the changes made to a both-servers RequestDetail, and the rows
// expected.
struct RequestCase {
    const char* name;
    const char* table;
    std::function<void(RequestDetail&)> ask;
    std::vector<std::string> rows; // "server/container", in answer order
};

TEST_F(ServerTables, FiltersSortsAndLimitsNarrowTheAnswer) {
    build();
    const std::vector<RequestCase> cases = {
        {"SUMMARY 1 keeps the summary pools",
         "ZEVEBOP",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_EQ, "1"); },
         {"server1/OrderBeans", "server2/OrderBeans"}},
        {"no transaction sample is a summary",
         "ZEVTRANS",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_EQ, "1"); },
         {}},
        {"CONT_NAME EQ narrows to the container",
         "ZEVTRANS",
         [](RequestDetail& d) { d.AddTextPredicate("CONT_NAME", INTF_EQ, "EJBContainer1"); },
         {"server1/EJBContainer1", "server2/EJBContainer1"}},
        {"CONT_NAME NE keeps the other containers",
         "ZEVEBOP",
         [](RequestDetail& d) { d.AddTextPredicate("CONT_NAME", INTF_NE, "OrderBeans"); },
         {"server1/EJBContainer1", "server2/EJBContainer1"}},
        {"NAME EQ narrows to the data source",
         "ZEVDBCONP",
         [](RequestDetail& d) { d.AddTextPredicate("NAME", INTF_EQ, "jdbc/Accounts"); },
         {"server1/jdbc/Accounts", "server2/jdbc/Accounts"}},
        {"VHOST_NAME EQ narrows to the host's applications",
         "ZEVAPP",
         [](RequestDetail& d) { d.AddTextPredicate("VHOST_NAME", INTF_EQ, "admin_host"); },
         {"server1/shop", "server2/shop"}},
        {"APPL_NAME NE keeps the other applications",
         "ZEVAPP",
         [](RequestDetail& d) { d.AddTextPredicate("APPL_NAME", INTF_NE, "shop"); },
         {"server1/bank", "server2/bank"}},
        {"TOP by the serving level no column shows",
         "ZEVAPP",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;serve_il;ROWS;1"); },
         {"server1/shop", "server2/shop"}},
        {"TOP with ROWS but no COLUMN cuts each subnode's containers in the order the store hands them out",
         "ZEVCONTNR",
         [](RequestDetail& d) { d.AddParma("TOP;ROWS;1"); },
         {"server1/EJBContainer1", "server2/EJBContainer1"}},
        {"TOP with a COLUMN but no ROWS sorts no container",
         "ZEVCONTNR",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_mt_cal"); },
         {"server1/EJBContainer1", "server1/OrderContainer", "server2/EJBContainer1",
          "server2/OrderContainer"}},
        {"BEAN_NAME EQ returns the bean in every container",
         "ZEVEJB",
         [](RequestDetail& d) { d.AddTextPredicate("BEAN_NAME", INTF_EQ, "OrderBean"); },
         {"server1/OrderBean", "server2/OrderBean"}},
        {"BEAN_NAME NE keeps the other beans",
         "ZEVEJB",
         [](RequestDetail& d) { d.AddTextPredicate("BEAN_NAME", INTF_NE, "OrderBean"); },
         {"server1/AccountBean", "server2/AccountBean"}},
        {"TOP by the rate of method calls, one bean per subnode",
         "ZEVEJB",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_mt_cal;ROWS;1"); },
         {"server1/OrderBean", "server2/OrderBean"}},
        {"TOP by the rate of gets, one pool per subnode",
         "ZEVEBOP",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_gets;ROWS;1"); },
         {"server1/OrderBeans", "server2/OrderBeans"}},
        {"TOP by the instrumentation level no column shows",
         "ZEVEBOP",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;bop_il;ROWS;1"); },
         {"server1/EJBContainer1", "server2/EJBContainer1"}},
        {"TOP by the rate of gets, five pools per subnode at most",
         "ZEVEBOP",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_gets;ROWS;5"); },
         {"server1/OrderBeans", "server1/EJBContainer1", "server2/OrderBeans", "server2/EJBContainer1"}},
        {"MTHD_NAME EQ returns the method in every container and bean",
         "ZEVEJBMTD",
         [](RequestDetail& d) { d.AddTextPredicate("MTHD_NAME", INTF_EQ, "place"); },
         {"server1/place", "server2/place"}},
        {"CONT_NAME NE keeps the methods of the other containers",
         "ZEVEJBMTD",
         [](RequestDetail& d) { d.AddTextPredicate("CONT_NAME", INTF_NE, "OrderContainer"); },
         {"server1/deposit", "server2/deposit"}},
        {"TOP by the rate of calls, one method per subnode",
         "ZEVEJBMTD",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_calls;ROWS;1"); },
         {"server1/deposit", "server2/deposit"}},
        {"SVLT_TYPE 1 keeps the pages of type 1",
         "ZEVSERVLT",
         [](RequestDetail& d) { d.AddTextPredicate("SVLT_TYPE", INTF_EQ, "1"); },
         {"server1/Transfer", "server2/Transfer"}},
        {"APPL_NAME NE keeps the servlets of the other applications",
         "ZEVSERVLT",
         [](RequestDetail& d) { d.AddTextPredicate("APPL_NAME", INTF_NE, "shop"); },
         {"server1/Transfer", "server2/Transfer"}},
        {"TOP by the rate of errors, one servlet per subnode",
         "ZEVSERVLT",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_errors;ROWS;1"); },
         {"server1/Transfer", "server2/Transfer"}},
        {"TOP by the serving level, the lowest first",
         "ZEVSERVLT",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;serve_il;ORDER;ASC;ROWS;1"); },
         {"server1/Login", "server2/Login"}},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail = bothServers();
        c.ask(detail);
        auto request = FrameworkTest::Open(c.table, detail);
        ASSERT_TRUE(request);
        ASSERT_TRUE(request->TakeSample());
        // The fixture of the case's table gives the offset and width of the name column that
        // identifies each row.
        const ServerTableFixture& f =
            *std::find_if(tableFixtures().begin(), tableFixtures().end(),
                          [&](const ServerTableFixture& t) { return std::string(t.table) == c.table; });
        std::vector<std::string> rows;
        for (const std::string& row : request->Rows())
            rows.push_back(trimmed(row.substr(128, 256)) + "/" +
                           trimmed(row.substr(f.nameOffset, f.nameWidth)));
        // TOP answers keep their order; the others stand in the order the anchors hand out
        // their samples and are compared sorted.
        if (std::string(c.name).rfind("TOP", 0) != 0)
            std::sort(rows.begin(), rows.end());
        // Because of the prefix check above, every case whose name starts with "TOP" keeps its
        // order; this includes the ROWS-only and COLUMN-only TOP cases.
        EXPECT_EQ(rows, c.rows);
    }
}

// The metadata of every table (columns with name, type, width and offset; their count, the
// row size and the allocation default) and its keyword table, listed as the group's golden
// listing in tests/agent/tables/golden lists them.
TEST_F(ServerTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build();
    expectGoldenListing(ZEVServerTables::group());
}

// A record with a 100-character bean name and a 40-character method name checks that the full
// method name is cut. A second request checks the servlets' load-time column.
TEST_F(ServerTables, MethodFullNamesAndServletLoadTimes) {
    build();
    // The full name joins the whole names, then is cut to its 128 characters.
    const std::string bean(100, 'B'), method(40, 'm');
    fileRecord(*servers[0], 6,
         ("cont_name=LongNames\nbean_name=" + bean + "\nmthd_name=" + method + "\nmethodCalls=1\n").c_str(),
         clockNow, 2);
    RequestDetail methods = bothServers();
    methods.AddTextPredicate("CONT_NAME", INTF_EQ, "LongNames");
    auto request = FrameworkTest::Open("ZEVEJBMTD", methods);
    ASSERT_TRUE(request->TakeSample());
    ASSERT_EQ(request->Rows().size(), 1u);
    const std::string row = request->Rows()[0];
    // The bean, method and full name are three 128-byte columns, at offsets 728, 856 and 984.
    EXPECT_EQ(row.substr(728, 128), padded(bean, 128));
    EXPECT_EQ(row.substr(856, 128), padded(method, 128));
    // "bean.method" is 100 + 1 + 40 = 141 characters. The cut keeps all 100 B's, the dot and the
    // first 27 m's.
    EXPECT_EQ(row.substr(984, 128), (bean + "." + method).substr(0, 128));

    struct LoadTime {
        const char* servlet;
        std::string stamp;
    };
    auto servlets = FrameworkTest::Open("ZEVSERVLT", bothServers());
    ASSERT_TRUE(servlets->TakeSample());
    std::map<std::string, std::string> loadTimes;
    // Load times are keyed by the trimmed servlet name at 856, and each one is the 16 bytes at
    // 1128.
    for (const std::string& r : servlets->Rows()) loadTimes[trimmed(r.substr(856, 128))] = r.substr(1128, 16);
    // Login has no load time, so its column is 16 blanks. A servlet missing from the answer would
    // read as an empty string from the map and fail against any of these values.
    for (const LoadTime& t : std::vector<LoadTime>{{"Transfer", "1251206054640000"},
                                                   {"Login", std::string(16, ' ')},
                                                   {"Epoch", "1700101000000000"}})
        EXPECT_EQ(loadTimes[t.servlet], t.stamp) << t.servlet;
}

// ---- the application-server table --------------------------------------------------------

// server1's row from int_time (offset 656) to the end. as_cpup (offset 916) depends on the
// host's processors and is checked apart; here it reads 0.
// int_time 60; sessm_il, otp_il 3; pid 4711; memory 120000 300000 180000; sessions created
// 60, invalidated 30, finalized 6 over the interval; lifetime mean 2000 (factor 1);
// invalidate-to-finalize 50000, active 3000, live 6000; their rates 1000 500 100; ORB
// threads created 3, destroyed 0, max 50, active 3000, pool 6000, maxed 0, rates 50 0;
// web-container threads created 6, destroyed 3, max 50, active 5000, pool 10000, maxed
// 10000, rates 100 50; status 3; containers 2; rates of instantiations 500, transactions
// 1000, commits 983, rollbacks 16; connections created 2, destroyed 1, allocated 600; rates
// of errors 16 and requests 10000; prof_act 0; prof_type "WG"; prof_aval 1; prof_clas 64
// zero bytes; as_cpu 6000; as_cpup; was_vers blank; stdate_tim "1251206054640000";
// jvm_il, wc_thrd_il, to_thrd_il 3; threads created 3, destroyed 0, active 1500, pool 4000,
// maxed 0, rates 50 0; http_sess 9, http_sessa 12, sess_creat 40, sess_utrak 8; type 1; s1 3;
// s2 25; s3 10; s4 3.
const char* const GoldenServer1 =
    "3c000000030000000300000067120000c0d40100e093040020bf02003c0000001e00000006000000"
    "d007000050c30000b80b000070170000e8030000f401000064000000030000000000000032000000"
    "b80b0000701700000000000032000000000000000600000003000000320000008813000010270000"
    "1027000064000000320000000300000002000000f4010000e8030000d70300001000000002000000"
    "01000000580200001000000010270000000000005747202020202020010000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000701700000000000020202020202020203132353132303630"
    "35343634303030300300000003000000030000000300000000000000dc050000a00f000000000000"
    "3200000000000000090000000c00000028000000080000000100000003000000190000000a000000"
    "03000000";

// The ZEVAPPSRV table over TableServer servers that file their own records. server1 is set up with
// every optional source and server2 with none, so the same row shows both its filled and its
// default values.
class AppServerTable : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVPMISamples::registerClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        deleteServerTableManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // server1 runs the workload and GC collections, is connected with its collector and has
    // workload samples; server2 has none of these and no known start time. Both keep
    // history.
    void build() {
        // Both servers keep history (CollectHistorical="ALL"), which the history request in the
        // nested-counts test reads.
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\" CollectHistorical=\"ALL\"/>\n"
                   "<MonitorAppServer Name=\"server2\" StatisticInterval=\"0\" CollectHistorical=\"ALL\"/>\n");
        ZEVServerTables::registerTables();
        ASSERT_GE(ZEVTableLoader::loadTables(), 1);
        const unsigned pids[] = {4711, 4712};
        for (int i = 0; i < 2; ++i) {
            const std::string name = "server" + std::to_string(i + 1);
            // Each TableServer is initialised before the agent takes it over; the raw pointer is
            // kept only to change it later.
            auto* server = new TableServer(name.c_str(), Server::Running, pids[i]);
            server->init();
            servers.push_back(server);
            agent->defineNewAppServer(server);
        }
        TableServer& first = *servers[0];
        first.workload = first.gc = first.connected = 1;
        // The two percents 25 and 10 appear as s2 and s3 in server1's golden row.
        first.setCapturePercents(25, 10);
        first.setStartupTime(1765000000000LL);
        // With a start time of -1, server2's stdate_tim column is blank.
        servers[1]->setStartupTime(-1);
        for (TableServer* server : servers) fileOwnRecords(*server, clockNow);
        // Only server1 gets workload samples, so only its nested session counts are filled in.
        fileWorkloadSamples(first, clockNow);
    }
    RequestDetail bothServers() const {
        RequestDetail detail;
        for (Server* server : servers) detail.AddSubnode(server->getSubnodeName());
        return detail;
    }
    // The rows of a request by server name.
    std::map<std::string, std::string> rowsOf(RequestDetail detail) {
        // Rows are keyed by trimmed server name; if a name comes twice, the later row replaces the
        // earlier one.
        std::map<std::string, std::string> rows;
        auto request = FrameworkTest::Open("ZEVAPPSRV", std::move(detail));
        EXPECT_TRUE(request);
        if (!request) return rows;
        EXPECT_TRUE(request->TakeSample());
        for (const std::string& row : request->Rows()) {
            // Every ZEVAPPSRV row is 1020 bytes.
            EXPECT_EQ(row.size(), 1020u);
            rows[trimmed(row.substr(128, 256))] = row;
        }
        return rows;
    }
    std::vector<TableServer*> servers;
};

const std::size_t AsCpuPercentOffset = 916;

TEST_F(AppServerTable, EachServerAnswersWithItsGoldenRow) {
    build();
    auto rows = rowsOf(bothServers());
    ASSERT_EQ(rows.size(), 2u);
    const std::string& row = rows["server1"];
    EXPECT_EQ(trimmed(row.substr(0, 128)), servers[0]->getSubnodeName());
    EXPECT_EQ(trimmed(row.substr(384, 256)), systemName);
    EXPECT_EQ(row.substr(640, 16).find_first_not_of("0123456789"), std::string::npos);
    std::string image = row.substr(656);
    const long long processors = ZEVAppServerSample::getNumProcessors();
    // as_cpup is as_cpu over the interval and the host's processors, in tenths of a percent. With
    // 2 processors, 6000 / (60 * 2) = 50. The checked value is then zeroed in the image at 916 −
    // 656 = 260, so the golden hex does not depend on the host.
    EXPECT_EQ(integerAt(row, AsCpuPercentOffset), 6000 / (60 * processors));
    std::memset(&image[AsCpuPercentOffset - 656], 0, 4);
    EXPECT_EQ(hex(image), GoldenServer1);

    // server2: no collections, no collector, no start time, no workload samples.
    const std::string& other = rows["server2"];
    struct Expect {
        const char* what;
        std::size_t offset;
        int value;
    };
    // With no workload samples, server2's session columns read -1 and its http_sessa and s1–s4
    // read 0. Its pid is 4712, and prof_aval is 0 because it has no collector.
    for (const Expect& e : std::vector<Expect>{{"pid", 668, 4712},
                                               {"prof_aval", 844, 0},
                                               {"http_sess", 984, -1},
                                               {"http_sessa", 988, 0},
                                               {"sess_creat", 992, -1},
                                               {"sess_utrak", 996, -1},
                                               {"s1", 1004, 0},
                                               {"s2", 1008, 0},
                                               {"s3", 1012, 0},
                                               {"s4", 1016, 0}})
        EXPECT_EQ(integerAt(other, e.offset), e.value) << e.what;
    // prof_type (836), stdate_tim (928) and was_vers (920) are left as blanks when there is no
    // collection, no start time or no version.
    EXPECT_EQ(other.substr(836, 8), std::string(8, ' '));
    EXPECT_EQ(other.substr(928, 16), std::string(16, ' '));
    EXPECT_EQ(other.substr(920, 8), std::string(8, ' '));
}

TEST_F(AppServerTable, CpuUseIsTenthsOfAPercentAndNeverDividesByZero) {
    struct Case {
        long long cpu, seconds, processors, expected;
    };
    // 6000 over 60 seconds on 2 processors gives 50. Division truncates: 119 / 120 gives 0 and 120
    // / 120 gives 1. A zero interval, a cpu of -1 or zero processors gives -1 in place of a
    // division.
    for (const Case& c : std::vector<Case>{{6000, 60, 2, 50},
                                          {6000, 0, 2, -1},
                                          {-1, 60, 2, -1},
                                          {6000, 60, 0, -1},
                                          {0, 60, 2, 0},
                                          {119, 60, 2, 0},
                                          {120, 60, 2, 1}})
        EXPECT_EQ(zevappsrv::cpuTenthsOfPercent(c.cpu, c.seconds, c.processors), c.expected)
            << c.cpu << " " << c.seconds << " " << c.processors;
}

TEST_F(AppServerTable, CollectionLettersFollowTheServersCollections) {
    build();
    struct Case {
        int workload, gc, heap, lockAnalysis;
        const char* letters;
    };
    // The letters W, G, H and L are packed to the left in that order and padded with blanks to 8.
    // Heap and lock analysis alone give "HL      ", and no collection gives 8 blanks.
    for (const Case& c : std::vector<Case>{{0, 0, 1, 1, "HL      "},
                                          {1, 1, 1, 1, "WGHL    "},
                                          {0, 1, 0, 0, "G       "},
                                          {0, 0, 0, 0, "        "}}) {
        TableServer& server = *servers[0];
        server.workload = c.workload;
        server.gc = c.gc;
        server.heap = c.heap;
        server.lockAnalysis = c.lockAnalysis;
        auto rows = rowsOf(bothServers());
        const std::string& row = rows["server1"];
        EXPECT_EQ(row.substr(836, 8), c.letters);
        // Whatever collections run, prof_act stays 0 and prof_clas stays 64 zero bytes.
        EXPECT_EQ(integerAt(row, 832), 0) << "prof_act";
        EXPECT_EQ(row.substr(848, 64), std::string(64, '\0')) << "prof_clas";
    }
}

TEST_F(AppServerTable, NestedCountsHoldInHistoryAndInTheSortedReplay) {
    build();
    // http_sess, http_sessa, sess_creat, sess_utrak, s1 and s4; the expected 9, 12, 40, 8, 3 and 3
    // are the golden row's values.
    auto nested = [](const std::string& row) {
        return std::vector<int>{integerAt(row, 984), integerAt(row, 988), integerAt(row, 992),
                                integerAt(row, 996), integerAt(row, 1004), integerAt(row, 1016)};
    };
    const std::vector<int> expected = {9, 12, 40, 8, 3, 3};
    RequestDetail history;
    // The history request names server1's subnode through ORIGINNODE rather than through subnodes.
    history.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, servers[0]->getSubnodeName());
    auto rows = rowsOf(std::move(history));
    ASSERT_EQ(rows.count("server1"), 1u);
    EXPECT_EQ(nested(rows["server1"]), expected);

    RequestDetail sorted = bothServers();
    // A TOP request replays sorted rows; the nested counts, and s2 at 1008 (25 from
    // setCapturePercents), must survive it.
    sorted.AddParma("TOP;COLUMN;rte_req;ROWS;1");
    rows = rowsOf(std::move(sorted));
    ASSERT_EQ(rows.count("server1"), 1u);
    EXPECT_EQ(nested(rows["server1"]), expected);
    EXPECT_EQ(integerAt(rows["server1"], 1008), 25);
}

TEST_F(AppServerTable, AServerThatIsNotRunningShowsItsPlaceholderRow) {
    build();
    // Once stopped, server2 shows its placeholder row: its status, an int_time of 0, an as_cpup of
    // -1 because there is no interval to divide by, http_sess -1 and s1 0.
    servers[1]->setServerStatus(Server::Stopped);
    auto rows = rowsOf(bothServers());
    ASSERT_EQ(rows.count("server2"), 1u);
    const std::string& row = rows["server2"];
    EXPECT_EQ(integerAt(row, 788), static_cast<int>(Server::Stopped)) << "status";
    EXPECT_EQ(integerAt(row, 656), 0) << "int_time";
    EXPECT_EQ(integerAt(row, AsCpuPercentOffset), -1) << "as_cpup without an interval";
    EXPECT_EQ(integerAt(row, 984), -1) << "http_sess";
    EXPECT_EQ(integerAt(row, 1004), 0) << "s1";
    // The running server keeps its full row.
    EXPECT_EQ(integerAt(rows["server1"], 1004), 3);
}

TEST_F(AppServerTable, SERVER_NAMNarrowsToOneServer) {
    build();
    struct Case {
        const char* name;
        _IntfOper oper;
        std::vector<std::string> servers;
    };
    // rowsOf returns a map, so the server names come out sorted by name. NE on server2 leaves only
    // server1.
    for (const Case& c : std::vector<Case>{{"server2", INTF_EQ, {"server2"}}, {"server2", INTF_NE, {"server1"}}}) {
        RequestDetail detail = bothServers();
        detail.AddTextPredicate("SERVER_NAM", c.oper, c.name);
        std::vector<std::string> seen;
        for (const auto& entry : rowsOf(std::move(detail))) seen.push_back(entry.first);
        EXPECT_EQ(seen, c.servers);
    }
}

} // namespace
