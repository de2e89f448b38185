// The PMI service tables over a real agent: two running servers of the later class, the
// later versions' PMI records built through the real sample classes and filed an interval
// apart (so counters, statistics and rates exist), and requests through the framework's
// test API: golden rows and metadata, first samples, filters, sorts and row numbers,
// history requests and a failing subnode.
#include "RowBytes.h"
#include "TableChecks.h"
#include "GoldenListing.h"
#include "ServiceTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "platform/rw/RWSlistCollectables.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVSERVSTable.h"
#include "agent/tables/ZEVServiceTables.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

// Offset where a row's table-specific bytes begin. The bytes before it are the subnode name
// (0–127), the server name (128–383), the system name (384–511) and a 16-digit field (512–527),
// and the golden test checks them one by one. The golden images are taken from this offset on, so
// they hold no per-server or per-run values.
constexpr std::size_t IntTimeOffset = 528;

// Finds the fixture whose table name equals the argument. It dereferences the search result
// directly, so callers pass only tables listed in serviceTableFixtures().
const ServiceFixture& fixture(const std::string& table) {
    return *std::find_if(serviceTableFixtures().begin(), serviceTableFixtures().end(),
                         [&](const ServiceFixture& f) { return table == f.table; });
}

// The server name fills the 256 bytes from offset 128; trimming drops its padding so it compares
// equal to "server1" or "server2".
std::string serverOf(const std::string& row) { return trimmed(row.substr(128, 256)); }

// "server/name" of a row; a table that shows no name is told by the integer at labelOffset.
std::string label(const ServiceFixture& f, const std::string& row, std::size_t labelOffset) {
    // With a name column, the label is server plus trimmed name, e.g. "server1/bank". Otherwise it
    // is the integer at labelOffset, e.g. ZEVCACHE read at 544 gives "server1/120".
    if (f.nameWidth) return serverOf(row) + "/" + trimmed(row.substr(f.nameOffset, f.nameWidth));
    return serverOf(row) + "/" + std::to_string(integerAt(row, labelOffset));
}

class ServiceTables : public AppServerAgent {
protected:
    // The PMI sample classes are registered once for the whole suite, before any test builds or
    // files a record.
    static void SetUpTestSuite() { ZEVPMISamples::registerClasses(); }
    // Open requests are reset first, then the table group drops its managers and the loader
    // forgets its tables, and only then does the base agent tear down, so each test's build()
    // starts from nothing.
    void TearDown() override {
        FrameworkTest::Reset();
        ZEVServiceTables::group().releaseManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // Two running servers keeping history, the tables loaded the way the agent loads them,
    // and every fixture record filed on both.
    void build(bool fileRecords = true) {
        // StatisticInterval 0 and CollectHistorical ALL on both servers give the history requests
        // later on their samples.
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\" CollectHistorical=\"ALL\"/>\n"
                   "<MonitorAppServer Name=\"server2\" StatisticInterval=\"0\" CollectHistorical=\"ALL\"/>\n");
        ZEVServiceTables::registerTables();
        // The loader must report nine tables, one for each entry of the kept map in the
        // first-sample test.
        ASSERT_EQ(ZEVTableLoader::loadTables(), 9);
        const unsigned pids[] = {4711, 4712};
        for (int i = 0; i < 2; ++i) {
            const std::string name = "server" + std::to_string(i + 1);
            // Each server is created running, with its own pid (4711, 4712), initialised, kept in
            // servers and handed to the agent. servers[0] is therefore always server1.
            auto* server = new TableServer(name.c_str(), Server::Running, pids[i]);
            server->init();
            servers.push_back(server);
            agent->defineNewAppServer(server);
        }
        // build(false) leaves both servers without records, so a test can file exactly the samples
        // it needs.
        if (fileRecords)
            for (TableServer* server : servers) fileServiceRecords(*server, clockNow);
    }
    // One subnode per server, in servers order; most requests ask both.
    RequestDetail bothServers() const {
        RequestDetail detail;
        for (Server* server : servers) detail.AddSubnode(server->getSubnodeName());
        return detail;
    }
    // Opens the table, takes one sample and returns the rows of that sample. If the open fails it
    // records a test failure and returns no rows, so the caller's loops simply run zero times.
    std::vector<std::string> rowsOf(const char* table, RequestDetail detail) {
        auto request = FrameworkTest::Open(table, std::move(detail));
        EXPECT_TRUE(request) << table;
        if (!request) return {};
        EXPECT_TRUE(request->TakeSample());
        return request->Rows();
    }
    std::vector<TableServer*> servers;
};

TEST_F(ServiceTables, EveryTableAnswersWithGoldenRowsOfBothServers) {
    build();
    for (const ServiceFixture& f : serviceTableFixtures()) {
        SCOPED_TRACE(f.table);
        std::map<std::string, std::vector<std::string>> images;
        for (const std::string& row : rowsOf(f.table, bothServers())) {
            ASSERT_EQ(row.size(), f.rowSize);
            const std::string server = serverOf(row);
            // Any row not from server1 is counted as server2's, so a stray server name shows up as
            // a golden mismatch.
            const Server* owner = servers[server == "server1" ? 0 : 1];
            EXPECT_EQ(row.substr(0, 128), padded(owner->getSubnodeName(), 128));
            EXPECT_EQ(row.substr(384, 128), padded(systemName, 128));
            // Only the form of bytes 512–527 is checked: all 16 must be digits. Their value
            // differs per run and is not compared.
            EXPECT_EQ(row.substr(512, 16).find_first_not_of("0123456789"), std::string::npos);
            std::string image = row.substr(IntTimeOffset);
            // The row number depends on the order in which rows come out, so its 4 bytes are
            // zeroed in the image. The offset is made relative to the image start: a row number at
            // 600 lands at index 72.
            if (f.rowNumberOffset) std::memset(&image[f.rowNumberOffset - IntTimeOffset], 0, 4);
            images[server].push_back(hex(image));
        }
        // Goldens and seen images are both sorted, because rows arrive in no fixed order and only
        // the set of rows, with duplicates, is compared.
        std::vector<std::string> goldens = f.goldens;
        std::sort(goldens.begin(), goldens.end());
        for (const char* server : {"server1", "server2"}) {
            std::vector<std::string>& seen = images[server];
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(seen, goldens) << server;
        }
    }
}

// A resource's first sample has nothing to compare with: every counter, rate and statistic
// reads -1; plain values, the interval, iltype, the row number and the constant keep theirs.
TEST_F(ServiceTables, AFirstSampleShowsMinusOneInEveryCounterRateAndStatistic) {
    // Without build()'s records, each fixture record is filed once, on server1 only, so every
    // resource has just its first sample.
    build(false);
    for (const ServiceFixture& f : serviceTableFixtures())
        for (const auto& record : f.records) fileRecord(*servers[0], f.sampleType, record.second, clockNow, 1);
    // Per table, the integer columns that keep their own value on a first sample; every other
    // integer column except iltype must read -1.
    const std::map<std::string, std::set<std::string>> kept = {
        {"ZEVSERVS", {"servses_il", "summary", "tot_sess", "avg_sess", "min_sess", "max_sess"}},
        {"ZEVCACHE", {"cache_il", "max_size", "cache_size"}},
        {"ZEVCACHT", {"cachet_il", "summary", "num_create", "rates", "pct_used", "ref_num"}},
        {"ZEVJ2C", {"j2c_il", "summary", "num_mgcon", "num_conn", "row_num", "max_size"}},
        {"ZEVTHRDP", {"thrdp_il", "summary", "max_size"}},
        {"ZEVWLMSR", {"wlms_il", "srv_weight"}},
        {"ZEVORBR", {"orb_il"}},
        {"ZEVORBIN", {"orb_il", "summary"}},
        {"ZEVWLMCL", {"wlmc_il"}}};
    for (const ServiceFixture& f : serviceTableFixtures()) {
        SCOPED_TRACE(f.table);
        RequestDetail detail;
        detail.AddSubnode(servers[0]->getSubnodeName());
        auto request = FrameworkTest::Open(f.table, detail);
        ASSERT_TRUE(request && request->TakeSample());
        ASSERT_EQ(request->Rows().size(), f.records.size());
        vuaxo* base = request->get();
        for (const std::string& row : request->Rows()) {
            // Columns from index 5 on are checked, so the first five are left out.
            for (int i = 5; i < static_cast<int>(base->NumColumns()); ++i) {
                ColumnInfo info{};
                ASSERT_EQ(base->GetColumnInfo(&info, i), 0u);
                const std::string name = info.name;
                // kept.at throws for a table missing from the map, which would fail the test; all
                // nine loaded tables are listed.
                if (info.type != COLUMNINFO_TYPE_INTEGER || name == "iltype" || kept.at(f.table).count(name))
                    continue;
                EXPECT_EQ(integerAt(row, info.offset), -1) << name;
            }
        }
        // Besides its integers, ZEVSERVS shows lact_time at offset 868 as zero time on a first
        // sample.
        if (std::string(f.table) == "ZEVSERVS") {
            for (const std::string& row : request->Rows())
                EXPECT_EQ(row.substr(868, 16), padded("00:00:00.000", 16));
        }
    }
}

// The metadata of every table (columns with name, type, width and offset; their count, the
// row size and the allocation default) and its keyword table, as the golden listing in
// tests/agent/tables/golden/service_tables.txt lists them from the catalogues.
TEST_F(ServiceTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build(false);
    // Compares every loaded table's metadata and keyword table, as reported by the group, with the
    // listing file.
    expectGoldenListing(ZEVServiceTables::group());
}

TEST_F(ServiceTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build(false);
    // Each entry names a table, a column index, the expected column name and offset. A null name
    // means GetColumnInfo must refuse the index, e.g. 11 on ZEVCACHE, one past its last column 10,
    // and -1 on any table.
    tablechecks::expectColumnInfo(
        {
            {"ZEVCACHE", 10, "rte_ttout", 552},
            {"ZEVCACHE", 11, nullptr, 0},
            {"ZEVCACHT", 40, "ref_num", 924},
            {"ZEVCACHT", 8, "cachet_nam", 544},
            {"ZEVCACHT", 41, nullptr, 0},
            {"ZEVJ2C", 30, nullptr, 0},
            {"ZEVTHRDP", 18, nullptr, 0},
            {"ZEVWLMSR", 22, nullptr, 0},
            {"ZEVORBR", 11, nullptr, 0},
            {"ZEVORBIN", 10, nullptr, 0},
            {"ZEVWLMCL", 12, nullptr, 0},
            {"ZEVSERVS", 33, nullptr, 0},
            {"ZEVSERVS", -1, nullptr, 0},
            {"ZEVJ2C", -1, nullptr, 0},
        },
        bothServers());
}

// Cases traced: 3723456 ms is 1 h 2 min 3.456 s and reads "01:02:03.000", because fractions are
// dropped. Zero and negative values read as zero. 360000000 ms is 100 h, and the hours widen to
// three digits. 2^62 ms is 1281023894007 h 36 min 27.904 s, and the 16 compared characters end at
// ":36".
TEST(ServletSessions, LastActivationReadsAsHoursMinutesAndWholeSeconds) {
    struct Case {
        long long milliseconds;
        const char* column;  // the 16 characters of lact_time
    };
    const Case cases[] = {
        {3723456, "01:02:03.000    "},
        {1234, "00:00:01.000    "},
        {0, "00:00:00.000    "},
        {-1, "00:00:00.000    "},
        {-7200000, "00:00:00.000    "},
        {360000000, "100:00:00.000   "},
        {59999, "00:00:59.000    "},
        {1LL << 62, "1281023894007:36"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padded(zevservs::lastActivationText(c.milliseconds), 16), c.column) << c.milliseconds;
}

// One filter, sort or limit case: its table, how it changes the request, and the labels expected
// back.
struct QueryCase {
    const char* name;
    const char* table;
    // Adds predicates or a TOP parameter to a detail that already names both subnodes.
    std::function<void(RequestDetail&)> ask;
    std::vector<std::string> rows;  // "server/name" in answer order (sorted unless a TOP case)
    // Used only when the table's fixture has no name width, e.g. 544 for the cache size of
    // ZEVCACHE rows.
    std::size_t labelOffset;        // for tables that show no name
};

TEST_F(ServiceTables, FiltersSortsAndLimitsNarrowTheAnswer) {
    build();
    const std::vector<QueryCase> cases = {
        {"SUMMARY 0 keeps the applications' sessions", "ZEVSERVS",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_EQ, "0"); },
         {"server1/bank", "server2/bank"}, 0},
        {"SUMMARY 1 keeps the summary", "ZEVSERVS",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_EQ, "1"); },
         {"server1/WebApplications", "server2/WebApplications"}, 0},
        {"SUMMARY NE 1 keeps the pools whose flag is not 1", "ZEVTHRDP",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_NE, "1"); },
         {"server1/WebContainer", "server2/WebContainer"}, 0},
        {"SUMMARY 1 keeps the summary interceptors", "ZEVORBIN",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_EQ, "1"); },
         {"server1/Interceptors", "server2/Interceptors"}, 0},
        {"SUMMARY 0 keeps the templates", "ZEVCACHT",
         [](RequestDetail& d) { d.AddTextPredicate("SUMMARY", INTF_EQ, "0"); },
         {"server1//bank/quote.jsp", "server2//bank/quote.jsp"}, 0},
        {"a factory no server has", "ZEVJ2C",
         [](RequestDetail& d) { d.AddTextPredicate("CFACT_NAME", INTF_EQ, "eis/NoSuchCF"); }, {}, 0},
        {"a template no server has", "ZEVCACHT",
         [](RequestDetail& d) { d.AddTextPredicate("CACHET_NAM", INTF_EQ, "/no/such.jsp"); }, {}, 0},
        {"THRDP_NAME EQ narrows to the pool", "ZEVTHRDP",
         [](RequestDetail& d) { d.AddTextPredicate("THRDP_NAME", INTF_EQ, "WebContainer"); },
         {"server1/WebContainer", "server2/WebContainer"}, 0},
        {"ICEPTR_NAM NE leaves the name open", "ZEVORBIN",
         [](RequestDetail& d) { d.AddTextPredicate("ICEPTR_NAM", INTF_NE, "Interceptors"); },
         {"server1/com.telvor.SecurityInterceptor", "server2/com.telvor.SecurityInterceptor"}, 0},
        {"CFACT_NAME GE leaves the name open", "ZEVJ2C",
         [](RequestDetail& d) { d.AddTextPredicate("CFACT_NAME", INTF_GE, "eis/A"); },
         {"server1/eis/AccountsCF", "server2/eis/AccountsCF"}, 0},
        {"WAPPL_NAME EQ narrows to the application", "ZEVSERVS",
         [](RequestDetail& d) { d.AddTextPredicate("WAPPL_NAME", INTF_EQ, "bank"); },
         {"server1/bank", "server2/bank"}, 0},
        {"TOP by cache size, the smallest first", "ZEVCACHE",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;CACHE_SIZE;ORDER;ASC"); },
         {"server1/120", "server1/450", "server2/120", "server2/450"}, 544},
        {"TOP by the rate of timeouts, one cache per subnode", "ZEVCACHE",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_ttout;ROWS;1"); },
         {"server1/450", "server2/450"}, 544},
        {"COLUMN originnode neither sorts nor limits", "ZEVCACHE",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;originnode;ROWS;1"); },
         {"server1/120", "server1/450", "server2/120", "server2/450"}, 544},
        {"COLUMN avg_inact neither sorts nor limits", "ZEVTHRDP",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;avg_inact;ROWS;1"); },
         {"server1/ThreadPools", "server1/WebContainer", "server2/ThreadPools", "server2/WebContainer"}, 0},
        {"TOP by the rate of creates, one pool per subnode", "ZEVTHRDP",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_create;ROWS;1"); },
         {"server1/WebContainer", "server2/WebContainer"}, 0},
        {"TOP by the rate of allocations, one pool per subnode", "ZEVJ2C",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;rte_alloc;ROWS;1"); },
         {"server1/JCAConnectionPools", "server2/JCAConnectionPools"}, 0},
        {"TOP by the last activation, its milliseconds", "ZEVSERVS",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;lact_time;ROWS;1"); },
         {"server1/bank", "server2/bank"}, 0},
        {"TOP by the processing time, the lowest first", "ZEVORBIN",
         [](RequestDetail& d) { d.AddParma("TOP;COLUMN;proc_time;ORDER;ASC"); },
         {"server1/com.telvor.SecurityInterceptor", "server1/Interceptors",
          "server2/com.telvor.SecurityInterceptor", "server2/Interceptors"}, 0},
        {"SERVER_NAM keeps one server's requests", "ZEVORBR",
         [](RequestDetail& d) { d.AddTextPredicate("SERVER_NAM", INTF_EQ, "server2"); },
         {"server2/10000"}, 548},
        {"every WLM server sample", "ZEVWLMSR", [](RequestDetail&) {},
         {"server1/10000", "server2/10000"}, 544},
        {"every WLM client sample", "ZEVWLMCL", [](RequestDetail&) {},
         {"server1/5000", "server2/5000"}, 544},
    };
    // Every case starts from both servers with the fixture records filed, so each server answers
    // the same resources and expected lists come in server1/server2 pairs.
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail = bothServers();
        c.ask(detail);
        const ServiceFixture& f = fixture(c.table);
        std::vector<std::string> rows;
        // Rows are reduced to "server/name" labels, so the comparison ignores every other column.
        for (const std::string& row : rowsOf(c.table, std::move(detail)))
            rows.push_back(label(f, row, c.labelOffset));
        // TOP answers keep their order; the others stand in the order the anchors hand out
        // their samples and are compared sorted.
        if (std::string(c.name).rfind("TOP", 0) != 0) std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
    }
}

// A web-application name longer than its column selects by the whole name: of two
// applications whose names differ only after 256 characters, the request builds the row of
// the one it names (the component trace keeps each row built, before the framework's
// filter), and a row shows the first 256 characters.
TEST_F(ServiceTables, ALongApplicationNameSelectsByTheWholeName) {
    // build() has already filed the fixture records; the two long-named applications are added on
    // server1 only.
    build();
    // The stem alone fills the 256-byte name column, so the two application names differ only in
    // bytes the row cannot show.
    const std::string stem(256, 'w');
    for (const char* tail : {"-one", "-two"})
        fileRecord(*servers[0], 72,
                   ("appl_name=" + stem + tail + "\nsession_il=3\ncreatedSessions=1\nsummary=0\n").c_str(),
                   clockNow, 3);
    RequestDetail detail;
    detail.AddSubnode(servers[0]->getSubnodeName()).AddTextPredicate("WAPPL_NAME", INTF_EQ, stem + "-two");
    // Any row returned shows exactly the stem, since the name is cut at the column width.
    for (const std::string& row : rowsOf("ZEVSERVS", std::move(detail))) EXPECT_EQ(row.substr(540, 256), stem);
    ASSERT_TRUE(agent->getComponentTrace());
    std::vector<std::string> built;
    RWSlistCollectablesIterator entries(*agent->getComponentTrace());
    // Walks every component-trace entry and its arguments. An argument titled "Add data value"
    // holds a built row, and its 256 bytes from offset 540 are the name column.
    while (RWCollectable* item = entries()) {
        auto* entry = static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item);
        RWSlistCollectablesIterator arguments(const_cast<RWSlistCollectables&>(entry->getArguments()));
        while (RWCollectable* a = arguments()) {
            auto* argument = static_cast<ZEVComponentTraceEntryArgument*>(a);
            if (std::string(argument->getTitle()->data()) != "Add data value") continue;
            built.push_back(std::string(argument->getValue()->data() + 540, 256));
        }
    }
    // Exactly one row was built for these two applications, so the selection used the full name
    // before the row cut it down.
    EXPECT_EQ(built, std::vector<std::string>{stem});
}

// Seven more templates with 1000 to 7000 misses a second (per 1000 s) beside the fixture's
// two (200 and 500).
void fileMissingTemplates(ZEVApplicationServerBase& server) {
    // For k = 1..7 a template gets misses 0, filed 60 s before clockNow, then 60·k at clockNow.
    // That is k misses a second, e.g. k = 7 gives 420 misses in 60 s.
    for (int k = 1; k <= 7; ++k) {
        const std::string name = "templ_name=/t/" + std::to_string(k) + "\ncache_il=3\nsummary=0\nmisses=";
        fileRecord(server, 68, (name + "0\n").c_str(), clockNow - 60, 1);
        fileRecord(server, 68, (name + std::to_string(60 * k) + "\n").c_str(), clockNow, 2);
    }
}

// The row numbers of an answer by "server/name".
std::map<std::string, int> numbers(const std::vector<std::string>& rows, const ServiceFixture& f) {
    // Maps "server/name" to row number; label offset 0 is enough because the tables asked here
    // show a name.
    std::map<std::string, int> out;
    for (const std::string& row : rows) out[label(f, row, 0)] = integerAt(row, f.rowNumberOffset);
    return out;
}

// Row numbers of one server in answer order; callers sort them unless order is part of the check.
std::vector<int> numbersOfServer(const std::vector<std::string>& rows, const ServiceFixture& f,
                                 const std::string& server) {
    std::vector<int> out;
    for (const std::string& row : rows)
        if (serverOf(row) == server) out.push_back(integerAt(row, f.rowNumberOffset));
    return out;
}

// 1..n in order; oneTo(0) is empty.
std::vector<int> oneTo(int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
}

TEST_F(ServiceTables, RowNumbersCountEachPassBeforeTheFilter) {
    build();
    for (TableServer* server : servers) fileMissingTemplates(*server);
    const ServiceFixture& templates = fixture("ZEVCACHT");
    const ServiceFixture& pools = fixture("ZEVJ2C");

    // Each subnode's pass numbers its rows from 1.
    const std::vector<std::string> all = rowsOf("ZEVCACHT", bothServers());
    // Nine templates a server, two from the fixture and seven added, 18 rows in all.
    ASSERT_EQ(all.size(), 18u);
    for (const char* server : {"server1", "server2"}) {
        std::vector<int> seen = numbersOfServer(all, templates, server);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, oneTo(9)) << server;
    }
    const std::vector<std::string> j2c = rowsOf("ZEVJ2C", bothServers());
    for (const char* server : {"server1", "server2"}) {
        std::vector<int> seen = numbersOfServer(j2c, pools, server);
        std::sort(seen.begin(), seen.end());
        // ZEVJ2C has two fixture resources per server, numbered 1 and 2 in each subnode's pass.
        EXPECT_EQ(seen, oneTo(2)) << server;
    }

    // A filter drops rows after they were numbered: each row that passes keeps its number.
    RequestDetail filtered = bothServers();
    // NUM_MISSES greater than 100 keeps 12 of the 18 rows.
    filtered.AddTextPredicate("NUM_MISSES", INTF_GT, "100");
    const std::vector<std::string> kept = rowsOf("ZEVCACHT", std::move(filtered));
    ASSERT_EQ(kept.size(), 12u);
    const std::map<std::string, int> before = numbers(all, templates);
    // Each kept row must carry the number it had in the unfiltered answer. before.at throws if a
    // kept label was not in that answer.
    for (const auto& entry : numbers(kept, templates)) EXPECT_EQ(entry.second, before.at(entry.first)) << entry.first;

    // The five highest miss rates of each server, numbered in their sorted order.
    RequestDetail top = bothServers();
    // Five rows a subnode by miss rate: /t/7 down to /t/3 (7000 to 3000) rank above the rest.
    top.AddParma("TOP;COLUMN;rte_misses;ROWS;5");
    const std::vector<std::string> best = rowsOf("ZEVCACHT", std::move(top));
    std::vector<std::string> names;
    for (const std::string& row : best) names.push_back(label(templates, row, 0));
    // Within each server the rows come highest rate first, and server1's block comes before
    // server2's.
    EXPECT_EQ(names, (std::vector<std::string>{"server1//t/7", "server1//t/6", "server1//t/5", "server1//t/4",
                                               "server1//t/3", "server2//t/7", "server2//t/6", "server2//t/5",
                                               "server2//t/4", "server2//t/3"}));
    // The numbers follow the sorted order, so each server's five rows read 1 to 5.
    for (const char* server : {"server1", "server2"})
        EXPECT_EQ(numbersOfServer(best, templates, server), oneTo(5)) << server;

    // A history request without ORIGINNODE is one pass over every server: its numbers run on.
    RequestDetail history;
    // No subnode and no ORIGINNODE: the history request covers every server in one pass, so the 18
    // numbers run 1..18 with no restart.
    history.SetHistory(true);
    const std::vector<std::string> replayed = rowsOf("ZEVCACHT", std::move(history));
    ASSERT_EQ(replayed.size(), 18u);
    std::vector<int> seen;
    for (const std::string& row : replayed) seen.push_back(integerAt(row, templates.rowNumberOffset));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, oneTo(static_cast<int>(replayed.size())));
}

TEST_F(ServiceTables, AHistoryRequestReadsTheNamedServerOrEveryServer) {
    build();
    struct Case {
        const char* table;
        const char* originNode;  // null: no ORIGINNODE predicate
        std::set<std::string> servers;
    };
    // The subnode name is held in a local string so the c_str() pointers stored in cases stay
    // valid through the loop.
    const std::string first = servers[0]->getSubnodeName();
    const Case cases[] = {
        {"ZEVWLMCL", nullptr, {"server1", "server2"}},
        {"ZEVORBR", first.c_str(), {"server1"}},
        {"ZEVTHRDP", nullptr, {"server1", "server2"}},
        {"ZEVSERVS", first.c_str(), {"server1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        RequestDetail history;
        history.SetHistory(true);
        // ORIGINNODE limits the history to the named server; without it both servers are read.
        if (c.originNode) history.AddTextPredicate("ORIGINNODE", INTF_EQ, c.originNode);
        std::set<std::string> seen;
        const std::vector<std::string> rows = rowsOf(c.table, std::move(history));
        for (const std::string& row : rows) seen.insert(serverOf(row));
        EXPECT_EQ(seen, c.servers);
        // One historical sample of each resource.
        EXPECT_EQ(rows.size(), c.servers.size() * fixture(c.table).records.size());
    }
}

TEST_F(ServiceTables, AFailingSubnodeIsReportedWithItsTypesNameAndTheNextServed) {
    build();
    // server1 is stopped while still defined, so its subnode cannot be served; server2 keeps
    // answering.
    servers[0]->setServerStatus(Server::Stopped);
    // The ZEVCARET flags are saved so they can be put back after TAV6_FLOW has been added for this
    // test.
    const unsigned flags = TAV6_FlagsFor("ZEVCARET");
    TAV6_SetFlags("ZEVCARET", flags | TAV6_FLOW);
    bool first = true;
    struct Case {
        const char* table;
        const char* typeName;
    };
    for (const Case& c : {Case{"ZEVTHRDP", "Thread Pool"}, Case{"ZEVJ2C", "J2C Connection Pool"},
                          Case{"ZEVORBIN", "Object Request Broker Interceptor"},
                          Case{"ZEVSERVS", "Servlet Sessions"}}) {
        SCOPED_TRACE(c.table);
        RequestDetail detail = bothServers();
        // An unknown subnode is added beside the two known ones; the expectations below count no
        // report for it.
        detail.AddSubnode("NoSuchNode:KEVN");
        TAV6_Capture capture;
        const std::vector<std::string> rows = rowsOf(c.table, std::move(detail));
        std::set<std::string> seen;
        for (const std::string& row : rows) seen.insert(serverOf(row));
        EXPECT_EQ(seen, std::set<std::string>{"server2"});
        // Only the known server that is not running is reported, once: message 28 for the first
        // table, the trace for the server's repeats.
        EXPECT_EQ(capture.count("ZEV0028"), first ? 1u : 0u);
        EXPECT_EQ(capture.count(c.typeName), 1u);
        first = false;
    }
    TAV6_SetFlags("ZEVCARET", flags);
}

// Under trace flag 0x04 each servlet-sessions sample is dumped as its encoded record before
// its row; the thread pools' component-trace entry bears its own name while "Table
// entered" keeps the table id.
TEST_F(ServiceTables, TraceFlagsDumpEachSessionsSampleAndNameTheThreadPoolsEntry) {
    build();
    RequestDetail sessions;
    sessions.AddSubnode(servers[0]->getSubnodeName());
    // The request is opened before the flag is set on ZEVSERVS, so only TakeSample runs under flag
    // 0x04.
    auto request = FrameworkTest::Open("ZEVSERVS", sessions);
    ASSERT_TRUE(request);
    TAV6_SetFlags("ZEVSERVS", 0x04);
    {
        TAV6_Capture capture;
        ASSERT_TRUE(request->TakeSample());
        // server1 holds two sessions resources, so two samples are dumped and two records are
        // emitted.
        EXPECT_EQ(capture.count("ServletSessions sample follows: "), 2u);
        EXPECT_EQ(capture.count("Next zevservs record emitted follows: "), 2u);
        // The record's string field, as the encoder writes it, shows in the dumped bytes.
        std::string bytes;
        bool inDump = false;
        // A dump starts after the header line. It continues over lines with '-' at index 4 and a
        // '*' after it, and its hex bytes sit between those two marks. The first line of another
        // shape ends it.
        for (const TAV6_CapturedLine& line : capture.lines()) {
            if (line.text.find("ServletSessions sample follows: ") != std::string::npos) {
                inDump = true;
                continue;
            }
            const std::size_t dash = line.text.find('-'), star = line.text.find('*');
            if (!inDump || dash != 4 || star == std::string::npos) {
                inDump = false;
                continue;
            }
            for (char c : line.text.substr(dash + 1, star - dash - 1))
                if (c != ' ') bytes += c;
        }
        // The expected hex run must appear somewhere in the gathered bytes, which shows that the
        // string field was encoded into the dumped record.
        EXPECT_NE(bytes.find("62616E6B"), std::string::npos) << bytes;
    }
    // The trace configuration is reset with a null argument before the thread pools part, so flag
    // 0x04 does not reach the next request.
    TAV6_Configure(nullptr);

    RequestDetail pools;
    pools.AddSubnode(servers[0]->getSubnodeName());
    auto poolRequest = FrameworkTest::Open("ZEVTHRDP", pools);
    ASSERT_TRUE(poolRequest);
    // Flag 0x08 on ZEVTHRDP is set after the open and before the sample, as for the sessions
    // table.
    TAV6_SetFlags("ZEVTHRDP", 0x08);
    TAV6_Capture capture;
    ASSERT_TRUE(poolRequest->TakeSample());
    TAV6_Configure(nullptr);
    // The capture keeps its lines after the configuration is reset, so the "Table entered" line,
    // bearing the table id, is counted here.
    EXPECT_EQ(capture.count("ZEVTHRDP Table entered"), 1u);
    ASSERT_TRUE(agent->getComponentTrace());
    std::vector<std::string> names;
    RWSlistCollectablesIterator entries(*agent->getComponentTrace());
    while (RWCollectable* item = entries())
        names.push_back(static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item)->getName().data());
    // The last entry the component trace holds is the thread pools', named "ZEVTHRPD", which
    // differs from the table id.
    EXPECT_EQ(names.back(), "ZEVTHRPD");
}

}  // namespace
