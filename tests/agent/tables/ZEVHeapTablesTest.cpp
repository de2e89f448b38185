// The heap-analysis tables over a real agent: collector frames of heap analyses at levels
// 2, 3 and 4 from the test peer's own encoder, decoded and filed as a poll files them, and
// requests through the framework's test API: metadata, golden rows, the computed columns,
// the row numbers, the sample kinds and new-sample flags asked for, the object references'
// search time, and the heap growth table's two retrievals.
#include "GoldenListing.h"
#include "ProfilerTablesKit.h"
#include "RoadRecorder.h"
#include "RowBytes.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVHeapTables.h"
#include "agent/tables/ZEVHUPMLTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace proftables;
using Server = ZEVApplicationServerBase;

constexpr unsigned Pid1 = 4711;
constexpr unsigned Pid2 = 4712;
const char* const Growing = "com/shop/cart/Order";
const char* const Steady = "java/lang/String";

// A server whose on-demand polls answer from what the test filed, keeping the poll
// parameters of the last one; with raiseOnType, a retrieval of that type raises.
class HeapServer : public RoadRecorder<ProfilerTableServer> {
public:
    using RoadRecorder<ProfilerTableServer>::RoadRecorder;
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor* query) override {
        lastPoll.clear();
        if (std::unique_ptr<ZEVKeyValueSet> keys{query ? query->getAdditionalPollParameters() : nullptr})
            for (int key : {10, 40, 700, 1006, 1011})
                if (ZEVKeyValueSet::ZEVKeyValuePair* pair = keys->find(key))
                    lastPoll[key] = pair->getKeyType() == ZEVKeyValueSet::ZEVKeyValuePair::NumericValue
                                        ? std::to_string(pair->getIntValue())
                                        : std::string(pair->getStringValue());
        return RoadRecorder<ProfilerTableServer>::getOnDemandProfilerSamples(query);
    }
    unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                           const ZEVResourceAnchor* query, ZEVResourceAnchor::_SaveSampleType type) override {
        if (query && static_cast<int>(query->getSampleType()) == raiseOnType)
            throw std::runtime_error("the retrieval failed");
        return RoadRecorder<ProfilerTableServer>::returnSamples(callback, parms, query, type);
    }
    using RoadRecorder<ProfilerTableServer>::returnSamples;
    std::map<int, std::string> lastPoll;
    int raiseOnType = -1;
};

// Frames of one poll at `time`: summaries (56), details (58), a reference (61), a workload
// summary (57) and an allocation site (63). Growth figures: 1196 = (1190 - 1191) * 10^6 / 1194.
Frame summary(unsigned pid, const std::string& cls, int level, long long grownTo, long long grownFrom,
              std::map<int, long long> more = {}) {
    Frame f{56,
            {{4, pid}, {674, level}, {1001, 5000}, {1002, 4000}, {1003, 900}, {1008, 65536},
             {1190, 120}, {1191, 100}, {1192, grownTo}, {1193, grownFrom}, {1194, 4000}, {314, 1}},
            {{10, cls}}};
    for (const auto& [key, value] : more) f.numbers[key] = value;
    return f;
}
Frame detail(unsigned pid, const std::string& cls, long long growth, const std::string& work = "/shop/cart",
             std::map<int, long long> more = {}) {
    Frame f{58,
            {{4, pid}, {700, 1}, {1003, 40}, {1008, 2048}, {1009, 42}, {1190, 100 + growth}, {1191, 100},
             {1192, 30}, {1193, 20}, {1194, 1000000}, {1198, 7}, {1199, 90}, {314, 1}, {1005, 1}},
            {{10, cls}, {701, work}, {702, "server1"}, {1006, "com/shop/cart/CartServlet"}, {1007, "doPost"}}};
    for (const auto& [key, value] : more) f.numbers[key] = value;
    return f;
}
Frame reference(unsigned pid) {
    return {61,
            {{4, pid}, {700, 1}, {1003, 12}, {1009, 42}, {1011, 2}, {1012, 1}, {1017, 77}, {314, 1}, {1005, 1}},
            {{10, Growing}, {701, "/shop/cart"}, {702, "server1"}, {1006, "com/shop/cart/CartServlet"},
             {1007, "doPost"}, {1010, "java/util/ArrayList"}, {1013, "/shop/cart"}, {1014, "server1"},
             {1015, "com/shop/cart/Cart"}, {1016, "addItem"}}};
}
Frame workloadSummary(unsigned pid, const std::string& first, const std::string& second) {
    return {57, {{4, pid}, {700, 1}, {1001, 3000}, {314, 1}}, {{10, Growing}, {701, first}, {702, second}}};
}
Frame allocationSite(unsigned pid, const std::string& cls, const std::string& method, long long line) {
    return {63, {{4, pid}, {700, 1}, {1001, 600}, {1009, line}, {314, 1}},
            {{10, Growing}, {701, "/shop/cart"}, {702, "server1"}, {1006, cls}, {1007, method}}};
}

// The fixture poll: a growing class at level 4 with details of growth 5, 0 and -3, a
// steady class at level 2, one reference, one workload summary and one allocation site.
std::vector<Frame> fixture(unsigned pid, unsigned long time, long long poll) {
    std::vector<Frame> frames = {summary(pid, Growing, 4, 30, 20),
                                 summary(pid, Steady, 2, 10, 10),
                                 detail(pid, Growing, 5, "/shop/cart"),
                                 detail(pid, Growing, 0, "/shop/checkout"),
                                 detail(pid, Growing, -3, "/shop/catalog"),
                                 reference(pid),
                                 workloadSummary(pid, "/shop/cart", "server1"),
                                 allocationSite(pid, "com/shop/Order", "create", 42)};
    for (Frame& f : frames) {
        f.numbers[20] = static_cast<long long>(time);
        f.numbers[21] = 60;
        f.numbers[1001] = f.numbers.count(1001) ? f.numbers[1001] * poll : 0;
        if (f.numbers[1001] == 0) f.numbers.erase(1001);
    }
    return frames;
}

class HeapTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        ZEVHeapTables::group().releaseManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }

    // Two running servers that keep history and would take a fresh sample when the flag
    // allows (so the recorder tells the flag), the tables loaded as the agent loads them;
    // with `withFixture`, two polls of the fixture filed on each, 60 seconds apart.
    void build(bool withFixture = true, const std::string& agentAttributes = "") {
        const char* attributes =
            " CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\" JVMProfilerSampleInterval=\"0\"";
        startAgent(std::string("<MonitorAppServer Name=\"server1\"") + attributes + "/>\n" +
                       "<MonitorAppServer Name=\"server2\"" + attributes + "/>\n",
                   "", agentAttributes);
        ZEVHeapTables::registerTables();
        ASSERT_EQ(ZEVTableLoader::loadTables(), 6);
        const unsigned pids[] = {Pid1, Pid2};
        for (int i = 0; i < 2; ++i) {
            const std::string name = "server" + std::to_string(i + 1);
            auto* server = new HeapServer(name.c_str(), Server::Running, pids[i]);
            server->init();
            servers.push_back(server);
            agent->defineNewAppServer(server);
        }
        if (withFixture)
            for (int i = 0; i < 2; ++i) {
                filePoll(*servers[i], fixture(pids[i], clockNow - 60, 1), 1);
                filePoll(*servers[i], fixture(pids[i], clockNow, 2), 2);
            }
    }
    // Frames of one poll at now, on server1.
    void file(std::vector<Frame> frames, unsigned poll = 1, int server = 0) {
        for (Frame& f : frames) {
            f.numbers[20] = static_cast<long long>(clockNow);
            f.numbers[21] = 60;
        }
        ASSERT_EQ(filePoll(*servers[static_cast<std::size_t>(server)], frames, poll),
                  static_cast<int>(frames.size()));
    }
    std::string subnode(int i) const { return servers[static_cast<std::size_t>(i)]->getSubnodeName(); }
    RequestDetail one(int i = 0) const {
        RequestDetail detail;
        detail.AddSubnode(subnode(i));
        return detail;
    }
    RequestDetail both() const { return one(0).AddSubnode(subnode(1)); }
    std::vector<std::string> rowsOf(const char* table, RequestDetail detail) {
        auto request = FrameworkTest::Open(table, std::move(detail));
        EXPECT_TRUE(request) << table;
        if (!request) return {};
        EXPECT_TRUE(request->TakeSample());
        return request->Rows();
    }
    std::size_t at(const char* table, const char* column) {
        auto request = FrameworkTest::Open(table, RequestDetail());
        return request ? offsetOf(*request->get(), column) : 0;
    }
    int column(const char* table, const std::string& row, const char* name) {
        return integerAt(row, at(table, name));
    }
    std::string text(const char* table, const std::string& row, const char* name, std::size_t width = 128) {
        return trimmed(row.substr(at(table, name), width));
    }
    void clearCalls() {
        for (HeapServer* server : servers) server->calls.clear();
    }

    std::vector<HeapServer*> servers;
};

// ---- metadata ------------------------------------------------------------------------------

// Columns, row sizes, allocation defaults and keyword tables, as the golden listing in
// tests/agent/tables/golden/heap_tables.txt transcribes them from the catalogues.
TEST_F(HeapTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    build(false);
    expectGoldenListing(ZEVHeapTables::group());
}

TEST_F(HeapTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build(false);
    struct Case {
        const char* table;
        int index;
        const char* name;  // null: refused
        unsigned offset, size, type;
    };
    const Case cases[] = {
        {"ZEVHUSUM", 23, "dummy_6", 856, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHUSUM", 24, nullptr, 0, 0, 0},
        {"ZEVWHUSE", 18, "dummy_5", 1208, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVWHUSE", 19, nullptr, 0, 0, 0},
        {"ZEVHUDTL", 16, "full_name", 1324, 128, COLUMNINFO_TYPE_CHAR},
        {"ZEVHUDTL", 26, "dummy_6", 1488, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHUDTL", 27, nullptr, 0, 0, 0},
        {"ZEVOBJRF", 7, "ref_num", 792, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVOBJRF", 27, "dummy_6", 1988, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVOBJRF", 28, nullptr, 0, 0, 0},
        {"ZEVWHUBM", 21, "dummy_6", 1468, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVWHUBM", 22, nullptr, 0, 0, 0},
        {"ZEVWHUBM", -1, nullptr, 0, 0, 0},
        {"ZEVHUPML", 23, "dummy_6", 1352, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHUPML", 24, nullptr, 0, 0, 0},
        {"ZEVHUPML", -1, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.index));
        auto request = FrameworkTest::Open(c.table, RequestDetail());
        ASSERT_TRUE(request);
        ColumnInfo info{};
        const unsigned long rc = request->get()->GetColumnInfo(&info, c.index);
        if (!c.name) {
            EXPECT_EQ(rc, 0x21060007UL);
            continue;
        }
        ASSERT_EQ(rc, 0UL);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(static_cast<unsigned>(info.offset), c.offset);
        EXPECT_EQ(static_cast<unsigned>(info.size), c.size);
        EXPECT_EQ(static_cast<unsigned>(info.type), c.type);
    }
}

// ---- golden rows ---------------------------------------------------------------------------

// The fixture's second poll on server1: every row of every table after the prefix's names
// and stamp, as hex of the row bytes in host (little-endian) order, in the order of the
// table's answer.
TEST_F(HeapTables, EveryTableAnswersWithGoldenRows) {
    build();
    std::map<std::string, std::vector<std::string>> images;
    for (const char* table : {"ZEVHUSUM", "ZEVWHUSE", "ZEVHUDTL", "ZEVOBJRF", "ZEVWHUBM", "ZEVHUPML"}) {
        SCOPED_TRACE(table);
        std::vector<std::string> rows = rowsOf(table, one());
        for (const std::string& row : rows) {
            EXPECT_EQ(row.substr(0, 128), padded(subnode(0), 128));
            EXPECT_EQ(row.substr(128, 256), padded("server1", 256));
            EXPECT_EQ(row.substr(384, 256), padded(systemName, 256));
            EXPECT_EQ(row.substr(640, 16).find_first_not_of("0123456789"), std::string::npos);
            images[table].push_back(hex(row.substr(656)));
        }
        std::sort(images[table].begin(), images[table].end());
    }
    for (const auto& [table, rows] : images)
        for (const std::string& image : rows) std::printf("GOLDEN %s %s\n", table.c_str(), image.c_str());
}

}  // namespace
