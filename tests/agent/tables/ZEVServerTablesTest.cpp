// The server and container tables over a real agent: two running servers, realistic PMI
// records built through the real sample classes and filed an interval apart (so rates
// exist), and requests through the framework's test API.
#include "AppServerTestKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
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
};

class ServerTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVPMISamples::registerClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        delete zev_zevebop_static_manager.exchange(nullptr);
        delete zev_zevtrans_static_manager.exchange(nullptr);
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // Two running servers, the tables loaded the way the agent loads them, and every
    // fixture record filed on both servers.
    void build() {
        startAgent("<MonitorAppServer Name=\"server1\"/>\n<MonitorAppServer Name=\"server2\"/>\n");
        ZEVServerTables::registerTables();
        ASSERT_GE(ZEVTableLoader::loadTables(), 2);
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
                std::size_t start = text.find("cont_name=") + 10;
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
        const std::size_t nameOffset = std::string(c.table) == "ZEVEBOP" ? 660 : 664;
        std::vector<std::string> rows;
        for (const std::string& row : request->Rows())
            rows.push_back(trimmed(row.substr(128, 256)) + "/" + trimmed(row.substr(nameOffset, 64)));
        // Unsorted answers stand in the order the anchors hand out their samples.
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
        std::vector<std::string> keywords;
    };
    const Meta metas[] = {
        {"ZEVEBOP",
         26,
         804,
         {"num_gets", "num_get_fn", "num_put", "num_put_ds", "num_drain", "avg_dr_sz", "pool_size",
          "rte_gets", "rte_get_fn", "rte_put", "rte_put_ds", "rte_drain", "summary", "bop_il"}},
        {"ZEVTRANS", 48, 892, {}},
    };
    for (const Meta& m : metas) {
        SCOPED_TRACE(m.table);
        auto request = FrameworkTest::Open(m.table, bothServers());
        ASSERT_TRUE(request);
        EXPECT_EQ(request->get()->NumColumns(), static_cast<unsigned long>(m.columns));
        EXPECT_EQ(request->get()->RowSize(), m.rowSize);
        EXPECT_EQ(request->get()->AllocationDefault(), 25);
    }
    std::vector<std::string> names;
    for (const ZEVAgent::_KeywordTable* k = zev_zevebop_agent::KeywordTable; k->column; ++k)
        names.push_back(k->column);
    EXPECT_EQ(names, metas[0].keywords);
    int transKeywords = 0;
    for (const ZEVAgent::_KeywordTable* k = zev_zevtrans_agent::KeywordTable; k->column; ++k)
        ++transKeywords;
    EXPECT_EQ(transKeywords, 41);
}

} // namespace
