// The server and container tables over a real agent: two running servers, realistic PMI
// records built through the real sample classes and filed an interval apart (so rates
// exist), and requests through the framework's test API.
#include "AppServerTestKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVAPPTable.h"
#include "agent/tables/ZEVCONTNRTable.h"
#include "agent/tables/ZEVEJBTable.h"
#include "agent/tables/ZEVDBCONPTable.h"
#include "agent/tables/ZEVEBOPTable.h"
#include "agent/tables/ZEVServerTables.h"
#include "agent/tables/ZEVTRANSTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

std::string trimmed(const std::string& field) {
    std::size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

std::string padded(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// One table's fixture: two records of each resource, the first an interval before the
// second, and the golden image of the row of `goldenName` after the prefix's names and
// stamp (from int_time on): counters are the interval's growth, statistics the interval's
// mean, rates per 1000 seconds (per second for the local transactions' counters), -1 where
// the interval gives no value, then iltype and the reserved -1 columns.
struct TableFixture {
    const char* table;
    int sampleType;
    unsigned rowSize;
    std::size_t nameOffset, nameWidth;
    const char* nameKeyword;                                  // the record's line that names the resource
    std::vector<std::pair<const char*, const char*>> records; // before, now
    const char* goldenName;
    const char* golden;
};

const TableFixture Fixtures[] = {
    {"ZEVEBOP",
     4,
     804,
     660,
     64,
     "cont_name=",
     {{"cont_name=EJBContainer1\nbop_il=3\ngetsFromPool=440\ngetsFound=420\nreturnsToPool=430\n"
       "returnsDiscarded=4\ndrainsFromPool=3\navgDrainSize=12/3\npoolSize=10/1\nsummary=0\n",
       "cont_name=EJBContainer1\nbop_il=3\ngetsFromPool=500\ngetsFound=480\nreturnsToPool=490\n"
       "returnsDiscarded=10\ndrainsFromPool=3\navgDrainSize=12/3\npoolSize=10/1\nsummary=0\n"},
      {"cont_name=OrderBeans\nbop_il=3\ngetsFromPool=10\ngetsFound=9\nreturnsToPool=10\n"
       "returnsDiscarded=0\ndrainsFromPool=0\navgDrainSize=0/0\npoolSize=2/1\nsummary=1\n",
       "cont_name=OrderBeans\nbop_il=1\ngetsFromPool=130\ngetsFound=129\nreturnsToPool=130\n"
       "returnsDiscarded=0\ndrainsFromPool=1\navgDrainSize=4/1\npoolSize=3/1\nsummary=1\n"}},
     "OrderBeans",
     "3c0000004f726465724265616e732020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020780000007800000078000000"
     "0000000001000000a00f0000ffffffffd0070000d0070000d0070000000000001000000001000000"
     "06000000ffffffffffffffffffffffffffffffffffffffffffffffff"},
    {"ZEVTRANS",
     3,
     892,
     664,
     64,
     "cont_name=",
     {{"cont_name=EJBContainer1\ntrans_il=3\nactiveTrans=1/2\navgTranDuration=4000/90\n"
       "numBeansPerTran=270/90\nnumMethodsPerTran=450/90\nnumTransactions=240\n"
       "numTransCommitted=236\nnumTransRolledBack=4\nglobalTransBegun=70\nglobalTransInvolved=80\n"
       "localTransBegun=170\nactiveGlobalTrans=3\nactiveLocalTrans=4\nglobalTranDuration=5000/70\n"
       "localTranDuration=3000/170\nglobalBeforeCompletionDuration=400/70\n"
       "globalPrepareDuration=600/70\nglobalCommitDuration=800/70\n"
       "localBeforeCompletionDuration=200/170\nlocalCommitDuration=400/170\nnumOptimization=1\n"
       "globalTransCommitted=68\nlocalTransCommitted=169\nglobalTransRolledBack=2\n"
       "localTransRolledBack=1\nglobalTransTimeout=0\nlocalTransTimeout=0\nsummary=0\n",
       "cont_name=EJBContainer1\ntrans_il=3\nactiveTrans=1/2\navgTranDuration=4500/100\n"
       "numBeansPerTran=300/100\nnumMethodsPerTran=500/100\nnumTransactions=300\n"
       "numTransCommitted=295\nnumTransRolledBack=5\nglobalTransBegun=100\nglobalTransInvolved=110\n"
       "localTransBegun=200\nactiveGlobalTrans=3\nactiveLocalTrans=4\nglobalTranDuration=6000/100\n"
       "localTranDuration=4000/200\nglobalBeforeCompletionDuration=500/100\n"
       "globalPrepareDuration=700/100\nglobalCommitDuration=900/100\n"
       "localBeforeCompletionDuration=300/200\nlocalCommitDuration=500/200\nnumOptimization=7\n"
       "globalTransCommitted=98\nlocalTransCommitted=199\nglobalTransRolledBack=2\n"
       "localTransRolledBack=1\nglobalTransTimeout=0\nlocalTransTimeout=0\nsummary=0\n"}},
     "EJBContainer1",
     "3c00000003000000454a42436f6e7461696e65723120202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020203c0000003b000000"
     "01000000ffffffff50c30000b80b000088130000e8030000d7030000100000000000000005000000"
     "1e0000001e0000001e000000f4010000f40100000000000000000000000000003582000035820000"
     "050d0000050d0000050d0000050d0000050d0000060000001e0000001e0000000000000000000000"
     "000000000000000064000000f40100000000000000000000000000000000000000000000"},
    {"ZEVDBCONP",
     7,
     1024,
     664,
     256,
     "dbname=",
     {{"dbname=jdbc/Accounts\ndcp_il=3\nnumCreates=10\nnumDestroys=1\nnumAllocates=300\nnumReturns=295\n"
       "concurrentWaiters=0/5\nfaults=0\navgWaitTime=10/5\navgTimeHeld=200/5\npoolSize=10/1\n"
       "percentUsed=20/1\npercentMaxed=0/1\nprepStmtCacheDiscards=0\n"
       "connectionPoolConfiguredMaxSize=20\nsummary=0\n",
       "dbname=jdbc/Accounts\ndcp_il=3\nnumCreates=12\nnumDestroys=2\nnumAllocates=900\nnumReturns=895\n"
       "concurrentWaiters=0/10\nfaults=0\navgWaitTime=30/10\navgTimeHeld=400/10\npoolSize=10/1\n"
       "percentUsed=30/2\npercentMaxed=0/1\nprepStmtCacheDiscards=0\n"
       "connectionPoolConfiguredMaxSize=20\nsummary=0\n"}},
     "jdbc/Accounts",
     "3c000000030000006a6462632f4163636f756e747320202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202002000000010000005802000000000000"
     "ffffffff00000000a00f0000409c000010270000ffffffff21000000100000001027000000000000"
     "00000000030000000000000000000000580200001027000014000000ffffffffffffffffffffffff"
     "ffffffffffffffff"},
    {"ZEVAPP",
     8,
     924,
     724,
     128,
     "appl_name=",
     {{"appl_name=bank\nvhost_name=default_host\nserve_il=3\nweb_il=3\nwebsub_il=3\nnumLoadedServlets=3\n"
       "numReloads=0\nconcurrentRequests=1/10\nresponseTime=800/2\nnumErrors=1\ntotalRequests=900\n"
       "summary=0\n",
       "appl_name=bank\nvhost_name=default_host\nserve_il=3\nweb_il=3\nwebsub_il=3\nnumLoadedServlets=3\n"
       "numReloads=0\nconcurrentRequests=1/15\nresponseTime=1200/4\nnumErrors=2\ntotalRequests=1500\n"
       "summary=0\n"},
      {"appl_name=shop\nvhost_name=admin_host\nserve_il=1\nweb_il=1\nwebsub_il=1\nnumLoadedServlets=1\n"
       "numReloads=0\nconcurrentRequests=0/1\nresponseTime=10/1\nnumErrors=0\ntotalRequests=10\n"
       "summary=1\n",
       "appl_name=shop\nvhost_name=admin_host\nserve_il=5\nweb_il=1\nwebsub_il=1\nnumLoadedServlets=1\n"
       "numReloads=1\nconcurrentRequests=0/2\nresponseTime=20/2\nnumErrors=0\ntotalRequests=20\n"
       "summary=1\n"}},
     "bank",
     "3c00000064656661756c745f686f7374202020202020202020202020202020202020202020202020"
     "2020202020202020202020202020202020202020202020202020202062616e6b2020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202001000000"
     "5802000000000000400d030010000000102700000300000000000000000000000400000003000000"
     "03000000ffffffffffffffffffffffffffffffffffffffffffffffff"},
    {"ZEVCONTNR",
     2,
     996,
     660,
     64,
     "cont_name=",
     {{"cont_name=EJBContainer1\ncont_il=3\navgMethodRt=1000/80\ntotalMethodCalls=680\nstatelessBeansLive=3/"
       "1\n"
       "statelessBeanInstantiates=10\nstatelessBeanDestroys=2\nentityBeansLive=29/1\nentityBeansActive=11/1\n"
       "instantiates=50\ndestroys=10\ncreates=7\nremoves=8\nactivates=170\npassivates=150\nloads=340\nstores="
       "100\n"
       "statefulBeansLive=3/1\nstatefulBeansActive=1/1\nconcurrentLives=6/1\nconcurrentActives=12/1\n"
       "activeMethods=1/1\navgCreateTime=20/8\navgRemoveTime=10/8\nsummary=0\n",
       "cont_name=EJBContainer1\ncont_il=3\navgMethodRt=1400/100\ntotalMethodCalls=800\nstatelessBeansLive=4/"
       "1\n"
       "statelessBeanInstantiates=12\nstatelessBeanDestroys=2\nentityBeansLive=30/1\nentityBeansActive=12/1\n"
       "instantiates=60\ndestroys=10\ncreates=9\nremoves=8\nactivates=200\npassivates=150\nloads=400\nstores="
       "120\n"
       "statefulBeansLive=3/1\nstatefulBeansActive=1/1\nconcurrentLives=8/2\nconcurrentActives=13/2\n"
       "activeMethods=2/2\navgCreateTime=30/10\navgRemoveTime=20/10\nsummary=0\n"},
      {"cont_name=OrderContainer\ncont_il=1\navgMethodRt=100/10\ntotalMethodCalls=10\nsummary=0\n",
       "cont_name=OrderContainer\ncont_il=1\navgMethodRt=300/20\ntotalMethodCalls=70\nsummary=0\n"}},
     "EJBContainer1",
     "3c000000454a42436f6e7461696e6572312020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020204e000078000000ffffffff"
     "ffffffffffffffffffffffffd0070000ffffffffffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffffffffffffffff3c00000014000000ffffffffffffffffffffffff"
     "ffffffffffffffffffffffffe80300004d010000ffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "0000000007000000881300008813000002000000000000001e000000000000000c00000000000000"
     "e8030000d0070000e80300002100000000000000f401000000000000c80000000000000003000000"
     "ffffffffffffffffffffffffffffffffffffffff"},
    {"ZEVEJB",
     5,
     1020,
     732,
     128,
     "bean_name=",
     {{"cont_name=EJBContainer1\nbean_name=AccountBean\nbean_il=3\nbean_type=2\nbop_il=3\nmethodRt=1000/90\n"
       "methodCalls=340\nactiveMethods=1/"
       "1\ninstantiates=17\ndestroys=5\ncreates=44\nremoves=40\nactivates=94\n"
       "passivates=80\nloads=170\nstores=60\ngetsFromPool=440\ngetsFound=420\nreturnsToPool=430\n"
       "returnsDiscarded=4\ndrainsFromPool=3\navgDrainSize=4/1\npoolSize=10/1\nconcurrentLives=10/3\n"
       "concurrentActives=5/1\navgCreateTime=20/8\navgRemoveTime=10/8\n",
       "cont_name=EJBContainer1\nbean_name=AccountBean\nbean_il=3\nbean_type=2\nbop_il=3\nmethodRt=1200/100\n"
       "methodCalls=400\nactiveMethods=1/"
       "1\ninstantiates=20\ndestroys=5\ncreates=50\nremoves=40\nactivates=100\n"
       "passivates=80\nloads=200\nstores=60\ngetsFromPool=500\ngetsFound=480\nreturnsToPool=490\n"
       "returnsDiscarded=10\ndrainsFromPool=3\navgDrainSize=4/1\npoolSize=10/1\nconcurrentLives=12/4\n"
       "concurrentActives=5/1\navgCreateTime=30/10\navgRemoveTime=20/10\n"},
      {"cont_name=OrderContainer\nbean_name=OrderBean\nbean_il=1\nbean_type=1\nbop_il=1\nmethodRt=50/5\n"
       "methodCalls=5\n",
       "cont_name=OrderContainer\nbean_name=OrderBean\nbean_il=1\nbean_type=1\nbop_il=1\nmethodRt=150/10\n"
       "methodCalls=605\n"}},
     "AccountBean",
     "3c0000000300000003000000454a42436f6e7461696e657231202020202020202020202020202020"
     "2020202020202020202020202020202020202020202020202020202020202020202020204163636f"
     "756e744265616e202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "2020202002000000060000000000000000000000060000001e000000000000000300000000000000"
     "ffffffffd0070000204e00003c000000ffffffff64000000000000000000000064000000f4010000"
     "000000003200000000000000e80300003c0000003c0000003c0000000600000000000000ffffffff"
     "ffffffffe8030000e8030000e80300006400000000000000070000008813000088130000ffffffff"
     "ffffffff"},
};

class ServerTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVPMISamples::registerClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        delete zev_zevebop_static_manager.exchange(nullptr);
        delete zev_zevtrans_static_manager.exchange(nullptr);
        delete zev_zevdbconp_static_manager.exchange(nullptr);
        delete zev_zevapp_static_manager.exchange(nullptr);
        delete zev_zevcontnr_static_manager.exchange(nullptr);
        delete zev_zevejb_static_manager.exchange(nullptr);
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // Two running servers, the tables loaded the way the agent loads them, and every
    // fixture record filed on both servers.
    void build() {
        startAgent("<MonitorAppServer Name=\"server1\"/>\n<MonitorAppServer Name=\"server2\"/>\n");
        ZEVServerTables::registerTables();
        ASSERT_GE(ZEVTableLoader::loadTables(), 6);
        for (const char* name : {"server1", "server2"}) {
            auto server = makeServer(name, Server::Running);
            servers.push_back(server.get());
            agent->defineNewAppServer(server.release());
        }
        for (Server* server : servers)
            for (const TableFixture& f : Fixtures)
                for (const auto& record : f.records) {
                    file(*server, f.sampleType, record.first, clockNow - 60, 1);
                    file(*server, f.sampleType, record.second, clockNow, 2);
                }
    }
    static void file(Server& server, int type, const char* record, unsigned long time, unsigned id) {
        ZEVSample* sample = ZEVSample::buildFromSampleString(type, record);
        ASSERT_NE(sample, nullptr) << record;
        sample->saveNumericData(ZEVSample::SampleTimeKey, static_cast<long long>(time));
        sample->saveNumericData(ZEVSample::IntervalKey, 60);
        server.saveSample(sample, ZEVResourceAnchor::NormalSample, id);
    }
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
    for (const TableFixture& f : Fixtures) {
        SCOPED_TRACE(f.table);
        auto request = FrameworkTest::Open(f.table, bothServers());
        ASSERT_TRUE(request);
        ASSERT_TRUE(request->TakeSample());
        std::vector<std::string> seen;
        for (const std::string& row : request->Rows()) {
            ASSERT_EQ(row.size(), f.rowSize);
            const std::string server = trimmed(row.substr(128, 256));
            const std::string name = trimmed(row.substr(f.nameOffset, f.nameWidth));
            seen.push_back(server + "/" + name);
            const Server* owner = servers[server == "server1" ? 0 : 1];
            EXPECT_EQ(row.substr(0, 128), padded(owner->getSubnodeName(), 128));
            EXPECT_EQ(row.substr(384, 256), padded(systemName, 256));
            EXPECT_EQ(row.substr(640, 16).find_first_not_of("0123456789"), std::string::npos);
            if (name == f.goldenName) {
                EXPECT_EQ(hex(row.substr(656)), f.golden) << server;
            }
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected;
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
        {"TOP with ROWS but no COLUMN cuts each subnode's containers in arrival order",
         "ZEVCONTNR",
         [](RequestDetail& d) { d.AddParma("TOP;ROWS;1"); },
         {"server1/OrderContainer", "server2/OrderContainer"}},
        {"TOP with a COLUMN but no ROWS sorts no container",
         "ZEVCONTNR",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_mt_cal"); },
         {"server1/OrderContainer", "server1/EJBContainer1", "server2/OrderContainer",
          "server2/EJBContainer1"}},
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
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail = bothServers();
        c.ask(detail);
        auto request = FrameworkTest::Open(c.table, detail);
        ASSERT_TRUE(request);
        ASSERT_TRUE(request->TakeSample());
        const TableFixture& f =
            *std::find_if(std::begin(Fixtures), std::end(Fixtures),
                          [&](const TableFixture& t) { return std::string(t.table) == c.table; });
        std::vector<std::string> rows;
        for (const std::string& row : request->Rows())
            rows.push_back(trimmed(row.substr(128, 256)) + "/" +
                           trimmed(row.substr(f.nameOffset, f.nameWidth)));
        // TOP answers keep their order; the others stand in the order the anchors hand out
        // their samples and are compared sorted.
        if (std::string(c.name).rfind("TOP", 0) != 0)
            std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(ServerTables, MetadataAndKeywordTablesFollowTheColumns) {
    build();
    struct Meta {
        const char* table;
        int columns;
        unsigned rowSize;
        int allocation;
        std::vector<std::string> keywords;
    };
    const Meta metas[] = {
        {"ZEVEBOP",
         26,
         804,
         25,
         {"num_gets", "num_get_fn", "num_put", "num_put_ds", "num_drain", "avg_dr_sz", "pool_size",
          "rte_gets", "rte_get_fn", "rte_put", "rte_put_ds", "rte_drain", "summary", "bop_il"}},
        {"ZEVTRANS", 48, 892, 25, {}},
        {"ZEVDBCONP", 33, 1024, 20, {}},
        {"ZEVAPP", 25, 924, 25, {}},
        {"ZEVCONTNR", 74, 996, 25, {}},
        {"ZEVEJB", 49, 1020, 25, {}},
    };
    for (const Meta& m : metas) {
        SCOPED_TRACE(m.table);
        auto request = FrameworkTest::Open(m.table, bothServers());
        ASSERT_TRUE(request);
        EXPECT_EQ(request->get()->NumColumns(), static_cast<unsigned long>(m.columns));
        EXPECT_EQ(request->get()->RowSize(), m.rowSize);
        EXPECT_EQ(request->get()->AllocationDefault(), m.allocation);
    }
    std::vector<std::string> names;
    for (const ZEVAgent::_KeywordTable* k = zev_zevebop_agent::KeywordTable; k->column; ++k)
        names.push_back(k->column);
    EXPECT_EQ(names, metas[0].keywords);
    // The pool's configured maximum stands where other tables have their first reserved column.
    ColumnInfo info;
    auto pools = FrameworkTest::Open("ZEVDBCONP", bothServers());
    ASSERT_EQ(pools->get()->GetColumnInfo(&info, 27), 0u);
    EXPECT_STREQ(info.name, "max_size");
    names.clear();
    for (const ZEVAgent::_KeywordTable* k = zev_zevapp_agent::KeywordTable; k->column; ++k)
        names.push_back(k->column);
    EXPECT_EQ(names, (std::vector<std::string>{"num_errors", "num_req", "avg_creq", "avg_rt", "rte_errors",
                                               "rte_req", "num_svrlt", "num_reload", "summary", "web_il",
                                               "websub_il", "serve_il"}));
    // The entity-bean method load keeps its spelling in the keyword table too.
    std::vector<std::string> containerKeywords;
    for (const ZEVAgent::_KeywordTable* k = zev_zevcontnr_agent::KeywordTable; k->column; ++k)
        containerKeywords.push_back(k->column);
    EXPECT_EQ(containerKeywords.size(), 62u);
    EXPECT_NE(std::find(containerKeywords.begin(), containerKeywords.end(), "avt_eb_ml"),
              containerKeywords.end());
    int beanKeywords = 0;
    for (const ZEVAgent::_KeywordTable* k = zev_zevejb_agent::KeywordTable; k->column; ++k)
        ++beanKeywords;
    EXPECT_EQ(beanKeywords, 39);
    int transKeywords = 0;
    for (const ZEVAgent::_KeywordTable* k = zev_zevtrans_agent::KeywordTable; k->column; ++k)
        ++transKeywords;
    EXPECT_EQ(transKeywords, 41);
}

} // namespace
