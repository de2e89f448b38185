// The heap-analysis tables over a real agent: collector frames of heap analyses at levels
// 2, 3 and 4 from the test peer's own encoder, decoded and filed as a poll files them, and
// requests through the framework's test API: metadata, golden rows, the computed columns,
// the row numbers, the sample kinds and new-sample flags asked for, the object references'
// search time, and the heap growth table's two retrievals.
#include "GoldenListing.h"
#include "ProfilerTablesKit.h"
#include "RoadRecorder.h"
#include "RowBytes.h"
#include "TableChecks.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "agent/samples/profiler/ZEVClassHeapUsageSummarySample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVHeapTables.h"
#include "agent/tables/ZEVHUPMLTable.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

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

// Process ids of the two servers' frames; build pairs Pid1 with server1 and Pid2 with server2, and
// the last test tells the servers' rows apart by these values in the pid column.
constexpr unsigned Pid1 = 4711;
constexpr unsigned Pid2 = 4712;
// Growing is the fixture's level-4 class, whose live objects go from 20 to 30; Steady is its
// level-2 class, with 10 before and after, so it never reaches the heap growth table.
const char* const Growing = "com/shop/cart/Order";
const char* const Steady = "java/lang/String";

// A class heap summary that cannot be cloned, as the memory manager answers a clone when
// memory runs out.
class UncloneableSummary : public ZEVClassHeapUsageSummarySample {
public:
    // Copies every field through the base class's copy constructor, so only clone differs from the
    // sample it was made from.
    explicit UncloneableSummary(const ZEVClassHeapUsageSummarySample& sample)
        : ZEVClassHeapUsageSummarySample(sample) {}
    // A caller that keeps a summary beyond the callback has to clone it, and here it gets null, as
    // it would when memory runs out.
    ZEVTransportableData* clone() const override { return nullptr; }
};

// A server whose on-demand polls answer from what the test filed, keeping the poll
// parameters of the last one; with raiseOnType, a retrieval of that type raises; with
// refuseClones, its class heap summaries reach the callback as copies that cannot be cloned.
class HeapServer : public RoadRecorder<ProfilerTableServer> {
public:
    using RoadRecorder<ProfilerTableServer>::RoadRecorder;
    // Clears lastPoll first, so a poll without extra parameters leaves it empty rather than
    // showing the previous request's keys. The key set is owned by the unique_ptr and deleted when
    // the if ends. Only the six listed keys are recorded: numeric values as decimal text, any
    // other kind as the string value. The base recorder then serves the poll.
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor* query) override {
        lastPoll.clear();
        // A null query skips the recording step and is still passed on to the base class.
        if (std::unique_ptr<ZEVKeyValueSet> keys{query ? query->getAdditionalPollParameters() : nullptr})
            for (int key : {10, 40, 700, 1006, 1010, 1011})
                if (ZEVKeyValueSet::ZEVKeyValuePair* pair = keys->find(key))
                    lastPoll[key] = pair->getKeyType() == ZEVKeyValueSet::ZEVKeyValuePair::NumericValue
                                        ? std::to_string(pair->getIntValue())
                                        : std::string(pair->getStringValue());
        // Lets the recorder answer from the filed frames and record the call, as every other
        // retrieval does.
        return RoadRecorder<ProfilerTableServer>::getOnDemandProfilerSamples(query);
    }
    // The raise test runs before anything reaches the callback, so a raising retrieval hands over
    // no sample. With refuseClones, the real callback is parked in passedOn and withoutClones
    // stands in for it, because the road takes a plain function pointer that cannot carry this
    // object.
    unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                           const ZEVResourceAnchor* query, ZEVResourceAnchor::_SaveSampleType type) override {
        // The tests set raiseOnType to 58, so the detail retrievals throw out of the road into the
        // table's own code while the summary retrievals go through.
        if (query && static_cast<int>(query->getSampleType()) == raiseOnType)
            throw std::runtime_error("the retrieval failed");
        // Without refuseClones, the request's callback gets the samples unchanged.
        if (!refuseClones) return RoadRecorder<ProfilerTableServer>::returnSamples(callback, parms, query, type);
        passedOn = callback;
        return RoadRecorder<ProfilerTableServer>::returnSamples(&withoutClones, parms, query, type);
    }
    using RoadRecorder<ProfilerTableServer>::returnSamples;
    // Key of a poll parameter mapped to its value as text, from the last on-demand poll; tests
    // read key 40 (the search time) and key 1010.
    std::map<int, std::string> lastPoll;
    // Compared with the retrieval's sample type cast to int.
    int raiseOnType = -1;
    // Read on each retrieval, so a test may flip it between requests on the same server, as the
    // clone test does.
    bool refuseClones = false;

private:
    // The road's callback of the retrieval under way (one at a time on a thread).
    static inline thread_local ZEVSampleCallback passedOn = nullptr;
    // Samples other than class heap summaries pass to the saved callback untouched. A summary is
    // copied into a stack UncloneableSummary that lives only for the call, so anything that keeps
    // it must clone it and gets null.
    static unsigned withoutClones(ZEVSampleCallbackParms* parms, const void* item, const Server* server) {
        // The void pointer is first cast back to ZEVSample, the type the road hands over, so that
        // dynamic_cast can check the dynamic type from there.
        const auto* summary = dynamic_cast<const ZEVClassHeapUsageSummarySample*>(static_cast<const ZEVSample*>(item));
        if (!summary) return passedOn(parms, item, server);
        const UncloneableSummary copy(*summary);
        return passedOn(parms, static_cast<const ZEVSample*>(&copy), server);
    }
};

// Frames of one poll at `time`: summaries (56), details (58), a reference (61), a workload
// summary (57) and an allocation site (63). Growth figures: 1196 = (1190 - 1191) * 10^6 / 1194.
Frame summary(unsigned pid, const std::string& cls, int level, long long grownTo, long long grownFrom,
              std::map<int, long long> more = {}) {
    // Frame type 56 with class name under text key 10. Keys 1192 and 1193 take grownTo and
    // grownFrom. With the defaults, 1190 - 1191 = 20, and the growth figure is 20 * 10^6 / 4000 =
    // 5000; with 1194 set to 1500 it is 13333, as the computed-columns test expects for grow_rate.
    Frame f{56,
            {{4, pid}, {674, level}, {1001, 5000}, {1002, 4000}, {1003, 900}, {1008, 65536},
             {1190, 120}, {1191, 100}, {1192, grownTo}, {1193, grownFrom}, {1194, 4000}, {314, 1}},
            {{10, cls}}};
    // Entries of `more` replace the defaults key by key, which is how tests set 1194, 1001, 1190
    // or other keys on one frame.
    for (const auto& [key, value] : more) f.numbers[key] = value;
    return f;
}
// Frame type 58. Key 1190 is 100 + growth over 1191 = 100, so their difference is `growth`; a
// detail of growth 5 shows 105 in the golden rows' region. `work` goes to text key 701, the
// work_nm1 column.
Frame detail(unsigned pid, const std::string& cls, long long growth, const std::string& work = "/shop/cart",
             std::map<int, long long> more = {}) {
    Frame f{58,
            {{4, pid}, {700, 1}, {1003, 40}, {1008, 2048}, {1009, 42}, {1190, 100 + growth}, {1191, 100},
             {1192, 30}, {1193, 20}, {1194, 1000000}, {1198, 7}, {1199, 90}, {314, 1}, {1005, 1}},
            {{10, cls}, {701, work}, {702, "server1"}, {1006, "com/shop/cart/CartServlet"}, {1007, "doPost"}}};
    // As in summary, `more` overrides defaults; the heap growth test sets 1192 and 1193 equal here
    // to stop a detail from growing.
    for (const auto& [key, value] : more) f.numbers[key] = value;
    return f;
}
Frame reference(unsigned pid) {
    // Frame type 61 for the Growing class. Text key 1010 holds the referencing class name that an
    // RCLAS_NAME equality sends as a poll parameter; the row-number test varies it and key 1011.
    return {61,
            {{4, pid}, {700, 1}, {1003, 12}, {1009, 42}, {1011, 2}, {1012, 1}, {1017, 77}, {314, 1}, {1005, 1}},
            {{10, Growing}, {701, "/shop/cart"}, {702, "server1"}, {1006, "com/shop/cart/CartServlet"},
             {1007, "doPost"}, {1010, "java/util/ArrayList"}, {1013, "/shop/cart"}, {1014, "server1"},
             {1015, "com/shop/cart/Cart"}, {1016, "addItem"}}};
}
Frame workloadSummary(unsigned pid, const std::string& first, const std::string& second) {
    // Frame type 57; `first` and `second` are the two names joined, with a comma, into ZEVWHUSE's
    // work_full, for example "A,B".
    return {57, {{4, pid}, {700, 1}, {1001, 3000}, {314, 1}}, {{10, Growing}, {701, first}, {702, second}}};
}
Frame allocationSite(unsigned pid, const std::string& cls, const std::string& method, long long line) {
    // Frame type 63; `cls`, `method` and the line in key 1009 are joined into ZEVWHUBM's
    // full_name, for example "com/shop/Order,create,42".
    return {63, {{4, pid}, {700, 1}, {1001, 600}, {1009, line}, {314, 1}},
            {{10, Growing}, {701, "/shop/cart"}, {702, "server1"}, {1006, cls}, {1007, method}}};
}

// The fixture poll: a growing class at level 4 with details of growth 5, 0 and -3, a
// steady class at level 2, one reference, one workload summary and one allocation site.
std::vector<Frame> fixture(unsigned pid, unsigned long time, long long poll) {
    // Of the three details, only the first (growth 5) grows, so the Growing class gives ZEVHUPML
    // one row per poll; the 0 and -3 details still give ZEVHUDTL three rows.
    std::vector<Frame> frames = {summary(pid, Growing, 4, 30, 20),
                                 summary(pid, Steady, 2, 10, 10),
                                 detail(pid, Growing, 5, "/shop/cart"),
                                 detail(pid, Growing, 0, "/shop/checkout"),
                                 detail(pid, Growing, -3, "/shop/catalog"),
                                 reference(pid),
                                 workloadSummary(pid, "/shop/cart", "server1"),
                                 allocationSite(pid, "com/shop/Order", "create", 42)};
    // Every frame gets the poll's time in key 20 and 60 in key 21. Key 1001 is multiplied by the
    // poll number, so the second poll's summary shows 10000, its workload summary 6000 and its
    // allocation site 1200. Frames without 1001 get a 0 from the ternary, which is then erased, so
    // they stay without the key.
    for (Frame& f : frames) {
        f.numbers[20] = static_cast<long long>(time);
        f.numbers[21] = 60;
        f.numbers[1001] = f.numbers.count(1001) ? f.numbers[1001] * poll : 0;
        if (f.numbers[1001] == 0) f.numbers.erase(1001);
    }
    return frames;
}

// The fixture's second poll on server1, every row after the prefix's names and stamp (from
// offset 656 on), hex of the row bytes in host (little-endian) order, sorted per table.
const std::map<std::string, std::vector<std::string>> GoldenRows = {
    {"ZEVHUSUM",
     {
         "3c00000067120000636f6d2f73686f702f636172742f4f72646572202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020208403000078000000"
         "10270000a00f00000a8b02006a0401008813000004000000040000000200000000000100ffffffffffffffffffffffff"
         "ffffffffffffffffffffffff",
         "3c000000671200006a6176612f6c616e672f537472696e67202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202020202020ffffffffffffffff"
         "10270000ffffffff0a8b020000000000ffffffffffffffff020000000100000000000100ffffffffffffffffffffffff"
         "ffffffffffffffffffffffff",
     }},
    {"ZEVWHUSE",
     {
         "3c00000067120000010000002f73686f702f636172742020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202073657276"
         "657231202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020636f6d2f73686f702f636172742f4f7264657220"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202070170000a08601002f73686f702f636172742c7365727665723120202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202001000000ffffffffffffffffffffffffffffffffffffffff",
     }},
    {"ZEVHUDTL",
     {
         "0100000067120000636f6d2f73686f702f636172742f4f72646572202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202020202020010000002f73686f"
         "702f63617274202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020207365727665723120202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020636f6d2f73686f702f636172742f43617274536572766c65742020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202020202020202020202020202020202020646f506f"
         "737420202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202a000000280000006900000000080000636f6d2f"
         "73686f702f636172742f43617274536572766c65742c646f506f73742020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202005000000e8030000070000005a000000ffffffff"
         "ffffffffffffffffffffffffffffffffffffffff",
         "0200000067120000636f6d2f73686f702f636172742f4f72646572202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202020202020010000002f73686f"
         "702f636865636b6f75742020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020207365727665723120202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020636f6d2f73686f702f636172742f43617274536572766c65742020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202020202020202020202020202020202020646f506f"
         "737420202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202a000000280000006400000000080000636f6d2f"
         "73686f702f636172742f43617274536572766c65742c646f506f73742020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202000000000e8030000070000005a000000ffffffff"
         "ffffffffffffffffffffffffffffffffffffffff",
         "0300000067120000636f6d2f73686f702f636172742f4f72646572202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202020202020010000002f73686f"
         "702f636174616c6f67202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020207365727665723120202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020636f6d2f73686f702f636172742f43617274536572766c65742020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202020202020202020202020202020202020646f506f"
         "737420202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202a000000280000006100000000080000636f6d2f"
         "73686f702f636172742f43617274536572766c65742c646f506f73742020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020fdffffffe8030000070000005a000000ffffffff"
         "ffffffffffffffffffffffffffffffffffffffff",
     }},
    {"ZEVOBJRF",
     {
         "67120000636f6d2f73686f702f636172742f4f7264657220202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202001000000010000002f73686f"
         "702f63617274202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020207365727665723120202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020636f6d2f73686f702f636172742f43617274536572766c65742020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202020202020202020202020202020202020646f506f"
         "737420202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202a0000006a6176612f7574696c2f41727261794c"
         "697374202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202002000000010000002f73686f702f636172742020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202073657276657231202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202020202020636f6d2f73686f70"
         "2f636172742f436172742020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020206164644974656d2020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020204d0000000c000000ffffffffffffffffffffffffffffffffffffffffffffffff",
     }},
    {"ZEVWHUBM",
     {
         "3c00000067120000010000002f73686f702f636172742020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202073657276"
         "657231202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020636f6d2f73686f702f636172742f4f7264657220"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020636f6d2f73686f702f4f7264657220202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202063726561"
         "746520202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202a000000b0040000204e0000636f6d2f73686f70"
         "2f4f726465722c6372656174652c34322020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020ffffffffffffffffffffffffffffffffffffffffffffffff",
     }},
    {"ZEVHUPML",
     {
         "67120000636f6d2f73686f702f636172742f4f7264657220202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020010000002f73686f702f6361"
         "727420202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020736572766572312020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020636f6d2f73686f702f636172742f43617274536572766c6574202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "20202020202020202020202020202020202020202020202020202020202020202020202020202020646f506f73742020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
         "2020202020202020202020202020202020202020202020202a0000006900000005000000e8030000f401000001000000"
         "00080000ffffffffffffffffffffffffffffffffffffffffffffffff",
     }},
};

// Each test starts from an agent whose tables are not loaded; build loads them, and TearDown
// releases them.
class HeapTables : public TwoServerTables<HeapServer> {
protected:
    // Runs once for the whole suite, before any test builds tables or files frames.
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    // The heap tables are released before the base class tears the agent down, while the agent
    // they were loaded into still exists.
    void TearDown() override {
        releaseTables(ZEVHeapTables::group());
        AppServerAgent::TearDown();
    }

    // Two running servers that keep history and would take a fresh sample when the flag
    // allows (so the recorder tells the flag), the tables loaded as the agent loads them;
    // with `withFixture`, two polls of the fixture filed on each, 60 seconds apart.
    void build(bool withFixture = true, const std::string& agentAttributes = "") {
        // An ASSERT in a void helper returns only from build, not from the test, so a failed start
        // still lets the calling test run on and fail at its own checks. The 6 is startOnTwo's
        // answer for this group, the count of tables this file requests.
        ASSERT_EQ(startOnTwo({"server1", "server2"}, ZEVHeapTables::group(), "", agentAttributes), 6);
        const unsigned pids[] = {Pid1, Pid2};
        addServers({"server1", "server2"}, pids);
        if (withFixture)
            for (int i = 0; i < 2; ++i) {
                // The poll 60 seconds back carries poll number 1 and the poll now carries 2; the
                // golden rows come from the second poll, with its doubled 1001 values.
                filePoll(*servers[i], fixture(pids[i], clockNow - 60, 1), 1);
                filePoll(*servers[i], fixture(pids[i], clockNow, 2), 2);
            }
    }
    // Frames of one poll at now, on server1.
    void file(std::vector<Frame> frames, unsigned poll = 1, int server = 0) {
        // Overwrites any time the frames carry, so every frame filed through file belongs to a
        // poll at clockNow.
        for (Frame& f : frames) {
            f.numbers[20] = static_cast<long long>(clockNow);
            f.numbers[21] = 60;
        }
        // All frames must be filed; the count is compared as int because filePoll returns one.
        ASSERT_EQ(filePoll(*servers[static_cast<std::size_t>(server)], frames, poll),
                  static_cast<int>(frames.size()));
    }
    // Opens a request only to read a column's offset from its metadata. If the open fails, it
    // answers 0, so later reads take the row's first bytes (the subnode name) instead.
    std::size_t at(const char* table, const char* column) {
        auto request = FrameworkTest::Open(table, RequestDetail());
        return request ? offsetOf(*request->get(), column) : 0;
    }
    // Reads the 4-byte integer at the named column's offset in a raw row.
    int column(const char* table, const std::string& row, const char* name) {
        return integerAt(row, at(table, name));
    }
    // Reads `width` characters from the column's offset and trims the padding blanks; 128 suits
    // the name columns read here.
    std::string text(const char* table, const std::string& row, const char* name, std::size_t width = 128) {
        return trimmed(row.substr(at(table, name), width));
    }
};

// ---- metadata ------------------------------------------------------------------------------

// Columns, row sizes, allocation defaults and keyword tables, as the golden listing in
// tests/agent/tables/golden/heap_tables.txt transcribes them from the catalogues.
TEST_F(HeapTables, MetadataAndKeywordTablesEqualTheGoldenListing) {
    // Metadata needs no samples, so nothing is filed.
    build(false);
    expectGoldenListing(ZEVHeapTables::group());
}

TEST_F(HeapTables, ColumnInfoAnswersItsCatalogueAndRefusesOtherIndexes) {
    build(false);
    // Each entry gives table, column index, name, offset, width and type; an index one past the
    // last column, or -1, must answer no name and 0. For example, ZEVHUSUM's last column is index
    // 23, so it has 24.
    tablechecks::expectColumnInfo({
        {"ZEVHUSUM", 23, "dummy_6", 856, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHUSUM", 24, nullptr, 0},
        {"ZEVWHUSE", 18, "dummy_5", 1208, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVWHUSE", 19, nullptr, 0},
        {"ZEVHUDTL", 16, "full_name", 1324, 128, COLUMNINFO_TYPE_CHAR},
        {"ZEVHUDTL", 26, "dummy_6", 1488, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHUDTL", 27, nullptr, 0},
        {"ZEVOBJRF", 7, "ref_num", 792, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVOBJRF", 27, "dummy_6", 1988, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVOBJRF", 28, nullptr, 0},
        {"ZEVWHUBM", 21, "dummy_6", 1468, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVWHUBM", 22, nullptr, 0},
        {"ZEVWHUBM", -1, nullptr, 0},
        {"ZEVHUPML", 23, "dummy_6", 1352, 4, COLUMNINFO_TYPE_INTEGER},
        {"ZEVHUPML", 24, nullptr, 0},
        {"ZEVHUPML", -1, nullptr, 0},
    });
}

// ---- golden rows ---------------------------------------------------------------------------

// The fixture's second poll on server1 gives each table's golden rows: the level-2 class
// shows -1 for what only a fuller analysis finds, the growing level-4 class shows in
// ZEVHUPML through its one detail of positive growth.
TEST_F(HeapTables, EveryTableAnswersWithGoldenRows) {
    // With the fixture, server1 has two polls filed; the rows asked for must come from the second.
    build();
    std::map<std::string, std::vector<std::string>> images;
    for (const char* table : {"ZEVHUSUM", "ZEVWHUSE", "ZEVHUDTL", "ZEVOBJRF", "ZEVWHUBM", "ZEVHUPML"}) {
        SCOPED_TRACE(table);
        // one() asks server1's subnode only, so every row's server column must read server1.
        std::vector<std::string> rows = rowsOf(table, one());
        for (const std::string& row : rows) {
            // The first 656 bytes are the prefix: 128 of subnode, 256 of server name, 256 of
            // system name and a 16-digit stamp. The stamp changes from run to run, so only its
            // digits are checked and everything after it is compared in hex.
            EXPECT_EQ(row.substr(0, 128), padded(subnode(0), 128));
            EXPECT_EQ(row.substr(128, 256), padded("server1", 256));
            EXPECT_EQ(row.substr(384, 256), padded(systemName, 256));
            EXPECT_EQ(row.substr(640, 16).find_first_not_of("0123456789"), std::string::npos);
            images[table].push_back(hex(row.substr(656)));
        }
        // The tables' row order is not part of the check, so each table's images are sorted, as
        // the golden lists are.
        std::sort(images[table].begin(), images[table].end());
    }
    // Comparing whole maps also fails if a table answers no rows and so is missing from `images`.
    EXPECT_EQ(images, GoldenRows);
}

// ---- computed columns ------------------------------------------------------------------------

// The growth time rounds key 1194's milliseconds to seconds without overflowing anywhere.
TEST(HeapTablesGrowTime, RoundsHalfSecondsAwayAndNeverOverflows) {
    // Each expected value is (ms + 500) / 1000 under C++ truncating division: 1499 gives 1, -501
    // gives -1 / 1000 = 0, and -1501 gives -1001 / 1000 = -1. For LLONG_MAX, adding 500 would
    // overflow, so its value is written as LLONG_MAX / 1000 + 1, since its last three digits, 807,
    // are at least 500.
    const std::pair<long long, long long> cases[] = {
        {1499, 1}, {1500, 2}, {-1, 0}, {-500, 0}, {-501, 0}, {-1500, -1}, {-1501, -1}, {0, 0},
        {LLONG_MAX, LLONG_MAX / 1000 + 1}, {LLONG_MIN, (LLONG_MIN + 500) / 1000}};
    for (const auto& [milliseconds, seconds] : cases)
        EXPECT_EQ(ZEVHeapTables::growTime(milliseconds), seconds) << milliseconds;
}

// The collection level decides ZEVHUSUM's fuller columns; key 1194 gives grow_time in the
// three tables that show it.
TEST_F(HeapTables, TheCollectionLevelAndTheGrowthTimeDecideTheComputedColumns) {
    // Each case files its own pid, so nothing from the fixture is needed.
    build(false);
    struct Case {
        const char* name;
        int level;
        long long growthMilliseconds;
        std::map<std::string, int> husum;  // columns of ZEVHUSUM
        int growTime;                      // of ZEVHUDTL and ZEVHUPML
    };
    // Level 3 reads num_obj from key 1003 (900), num_lv_obj from 1190 (120), num_free from 1002
    // (4000), num_alloc from 1001 and tot_heap from 1008; level 2 answers -1 for the first five.
    // grow_rate is 20 * 10^6 / 1194: 13333 at 1500 ms and 8000 at 2500 ms, and 0 when 1194 is -1.
    const Case cases[] = {
        {"level 2", 2, 1499,
         {{"num_obj", -1}, {"num_lv_obj", -1}, {"num_free", -1}, {"grow_rate", -1}, {"grow_time", -1},
          {"rte_free", 0}, {"num_alloc", 5000}, {"tot_heap", 65536}, {"col_level", 2}}, 1},
        {"level 3", 3, 1500,
         {{"num_obj", 900}, {"num_lv_obj", 120}, {"num_free", 4000}, {"grow_rate", 13333}, {"grow_time", 2},
          {"num_alloc", 5000}, {"col_level", 3}}, 2},
        {"level 3, no growth time", 3, -1, {{"grow_time", 0}, {"grow_rate", 0}}, 0},
        {"level 3, 2500 ms", 3, 2500, {{"grow_time", 3}, {"grow_rate", 8000}}, 3},
    };
    // The cases are filed one after another on server1 and stay there, so each uses its own pid
    // (101 to 104) and asks with a PID equality that sees only its own rows.
    int pid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++pid;
        const std::string cls = std::string("c/") + c.name;
        // The same 1194 goes into summary and detail, so the detail's grow_time in ZEVHUDTL and
        // ZEVHUPML rounds like the summary's: 1499 gives 1 and -1 gives 0.
        file({summary(static_cast<unsigned>(pid), cls, c.level, 30, 20, {{1194, c.growthMilliseconds}}),
              detail(static_cast<unsigned>(pid), cls, 5, "/w", {{1194, c.growthMilliseconds}})});
        RequestDetail only = one();
        only.AddIntegerPredicate("PID", INTF_EQ, pid);
        std::vector<std::string> rows = rowsOf("ZEVHUSUM", only);
        // Each case's class grows by 30 - 20 and its detail by 5, so ZEVHUPML has exactly one row
        // for it: a summary row at levels 2 and 3, a detail row at level 4.
        ASSERT_EQ(rows.size(), 1u);
        for (const auto& [name, value] : c.husum) EXPECT_EQ(column("ZEVHUSUM", rows[0], name.c_str()), value) << name;
        rows = rowsOf("ZEVHUDTL", only);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(column("ZEVHUDTL", rows[0], "grow_time"), c.growTime);
        rows = rowsOf("ZEVHUPML", only);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(column("ZEVHUPML", rows[0], "grow_time"), c.growTime);
    }
}

// The names joined in 32 characters: ZEVWHUSE's workload names, ZEVHUDTL's allocating class
// and method, ZEVWHUBM's class, method and line.
TEST_F(HeapTables, JoinedNamesFitTheirWidthWhateverTheNames) {
    build(false);
    // Joined with a comma, the two 20-character names would take 41 characters, over the 32 the
    // column's value may hold.
    const std::string twenty1(20, 'a'), twenty2(20, 'b');
    // The first detail keeps the default allocating class and method; "A" and "B" join to "A,B",
    // well within 32 characters.
    file({workloadSummary(Pid1, "A", "B"), workloadSummary(Pid1, twenty1, twenty2),
          detail(Pid1, "Alpha", 5, "/w"), allocationSite(Pid1, "com/shop/Order", "create", 42),
          allocationSite(Pid1, "com/shop/Order", "remove", -1)});
    {
        // 40 plus 20 characters plus the comma make 61, so the joined full_name must be cut to 32;
        // alpha's "Alpha,run" fits whole.
        Frame long1 = detail(Pid1, "Long", 5, "/w");
        long1.texts[1006] = std::string(40, 'k');
        long1.texts[1007] = std::string(20, 'm');
        Frame alpha = detail(Pid1, "Alpha", 5, "/v");
        alpha.texts[1006] = "Alpha";
        alpha.texts[1007] = "run";
        file({long1, alpha}, 2);
    }
    std::map<std::string, std::string> full;
    // Rows are keyed by their first workload name; the 128 characters of work_full are kept
    // untrimmed, so the padding can be checked too.
    for (const std::string& row : rowsOf("ZEVWHUSE", one()))
        full[text("ZEVWHUSE", row, "work_nm1")] = row.substr(at("ZEVWHUSE", "work_full"), 128);
    EXPECT_EQ(full["A"], padded("A,B", 128));
    // The joined name fills exactly 32 characters and the other 96 of the column stay blank.
    EXPECT_EQ(trimmed(full[twenty1]).size(), 32u);
    EXPECT_EQ(full[twenty1].substr(32), std::string(96, ' '));
    // The table must shorten the names exactly as createWorkloadName does with a limit of 32.
    EXPECT_EQ(trimmed(full[twenty1]), ZEVTableSampling::createWorkloadName(twenty1.c_str(), twenty2.c_str(), 32).data());
    full.clear();
    for (const std::string& row : rowsOf("ZEVHUDTL", one()))
        full[text("ZEVHUDTL", row, "clas_name") + text("ZEVHUDTL", row, "work_nm1")] =
            row.substr(at("ZEVHUDTL", "full_name"), 128);
    EXPECT_EQ(full["Alpha/v"], padded("Alpha,run", 128));
    EXPECT_EQ(trimmed(full["Long/w"]).size(), 32u);
    full.clear();
    for (const std::string& row : rowsOf("ZEVWHUBM", one()))
        full[text("ZEVWHUBM", row, "aloc_meth")] = trimmed(row.substr(at("ZEVWHUBM", "full_name"), 128));
    // The whole "com/shop/Order,create,42" is 24 characters, so nothing is cut.
    EXPECT_EQ(full["create"], "com/shop/Order,create,42");
    // Line -1: the builder gets 29, so class and method share 29 characters.
    EXPECT_EQ(full["remove"], std::string(ZEVTableSampling::createWorkloadName("com/shop/Order", "remove", 29).data()) + ",-1");
    // "com/shop/Order,remove" is 21 characters, under 29, so the builder cuts nothing, and adding
    // ",-1" gives 24 of the 32.
    EXPECT_EQ(full["remove"], "com/shop/Order,remove,-1");
}

// ---- row numbers ---------------------------------------------------------------------------

// aloc_num, row_num, source_num and ref_num number the rows each pass builds, before the
// framework's filter, in the sorted order of a replay; ZEVHUPML numbers its detail rows only.
TEST_F(HeapTables, RowNumbersCountEachPassBeforeTheFilterAndInSortedOrder) {
    // Each server gets its own frames with its own pid, filed through the server index of file.
    build(false);
    for (int s = 0; s < 2; ++s) {
        std::vector<Frame> frames;
        const unsigned pid = s == 0 ? Pid1 : Pid2;
        for (int i = 0; i < 3; ++i) {
            const std::string cls = "c" + std::to_string(i);
            // Three level-3 classes with 1001 of 100, 200 and 300, plus the level-4 class g below
            // at the default 5000, make four ZEVHUSUM rows per server.
            frames.push_back(summary(pid, cls, 3, 30, 20, {{1001, 100 * (i + 1)}, {1190, 100 + i}}));
            // Details of g with growth 5, 6 and 7 and num_obj 1 to 3; all grow, so with g's
            // level-4 summary they give ZEVHUPML three detail rows.
            frames.push_back(detail(pid, "g", 5 + i, "/w" + std::to_string(i), {{1003, i + 1}}));
            // Three references differing in 1010 and in 1011, whose values 1 to 3 match the
            // ref_type values the filter check below rejects at 2.
            Frame r = reference(pid);
            r.texts[1010] = cls;
            r.numbers[1011] = i + 1;
            frames.push_back(r);
            // Three workload summaries with 700 set to 1, 2 and 3, so the TOP on work_type has
            // distinct values to sort.
            Frame w = workloadSummary(pid, "/w" + std::to_string(i), "s");
            w.numbers[4] = pid;
            w.numbers[700] = i + 1;
            frames.push_back(w);
        }
        // Level 4 hides g's summary from ZEVHUPML, leaving the three growing level-3 summaries as
        // its summary rows, numbered 0.
        frames.push_back(summary(pid, "g", 4, 30, 20));
        file(frames, 1, s);
    }
    struct Case {
        const char* table;
        const char* counter;
        std::function<void(RequestDetail&)> ask;
        std::vector<int> numbers;  // of both servers' rows in the answer's order, summary rows 0
    };
    // Leaves the request as both() builds it: no sort and no ROWS limit.
    const auto none = [](RequestDetail&) {};
    // With a TOP, ROWS 2 keeps two rows per server, and each server's pass numbers them 1 and 2 in
    // the sorted order.
    const std::vector<Case> cases = {
        {"ZEVHUSUM", "aloc_num", none, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"ZEVWHUSE", "row_num", none, {1, 2, 3, 1, 2, 3}},
        {"ZEVHUDTL", "source_num", none, {1, 2, 3, 1, 2, 3}},
        {"ZEVOBJRF", "ref_num", none, {1, 2, 3, 1, 2, 3}},
        {"ZEVHUPML", "source_num", none, {0, 0, 0, 1, 2, 3, 0, 0, 0, 1, 2, 3}},
        {"ZEVHUSUM", "aloc_num", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;num_alloc;ROWS;2"); },
         {1, 2, 1, 2}},
        {"ZEVHUDTL", "source_num", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;num_obj;ROWS;2"); },
         {1, 2, 1, 2}},
        {"ZEVOBJRF", "ref_num", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;ref_type;ROWS;2"); },
         {1, 2, 1, 2}},
        {"ZEVWHUSE", "row_num", [](RequestDetail& d) { d.AddParma("TOP;COLUMN;work_type;ROWS;2"); },
         {1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.counter);
        // both() asks both servers' subnodes, so the expected lists hold server1's numbers
        // followed by server2's.
        RequestDetail detail = both();
        c.ask(detail);
        std::vector<int> numbers;
        std::vector<std::string> rows = rowsOf(c.table, detail);
        // Summary rows of ZEVHUPML come in the anchors' order; the detail rows' numbers count.
        for (const std::string& row : rows) numbers.push_back(column(c.table, row, c.counter));
        // Within each server's six ZEVHUPML rows, the order of summary and detail rows is not
        // checked, so each half is sorted before comparing. If the answer is not 12 rows, nothing
        // is sorted and the compare fails on size.
        if (std::string(c.table) == "ZEVHUPML")
            for (std::size_t half = 0; half < 2 && numbers.size() == 12; ++half)
                std::sort(numbers.begin() + static_cast<long>(half * 6), numbers.begin() + static_cast<long>(half * 6 + 6));
        // Only the unsorted ZEVHUSUM case sorts each server's four numbers; in the TOP case the
        // order of the answer is itself under test.
        if (std::string(c.table) == "ZEVHUSUM" && c.numbers.size() == 8)
            for (std::size_t half = 0; half < 2 && numbers.size() == 8; ++half)
                std::sort(numbers.begin() + static_cast<long>(half * 4), numbers.begin() + static_cast<long>(half * 4 + 4));
        EXPECT_EQ(numbers, c.numbers);
    }
    // A row the framework's filter rejects keeps its number: the rows kept carry the numbers
    // they carry in the unfiltered answer, with a gap where the rejected one was.
    struct Filtered {
        const char* table;
        const char* counter;
        const char* column;
        const char* predicate;  // the column's name in a predicate
        int rejected;           // of the integer column
    };
    // num_obj 2 and ref_type 2 occur once per server, so the predicate removes two of the six
    // rows.
    for (const Filtered& f : {Filtered{"ZEVHUDTL", "source_num", "num_obj", "NUM_OBJ", 2},
                              Filtered{"ZEVOBJRF", "ref_num", "ref_type", "REF_TYPE", 2}}) {
        SCOPED_TRACE(f.table);
        std::vector<int> expected, kept;
        // The expected numbers come from the unfiltered answer with the rejected rows skipped, for
        // example 1, 3, 1, 3, so a renumbering after the filter would show up as 1, 2.
        for (const std::string& row : rowsOf(f.table, both()))
            if (column(f.table, row, f.column) != f.rejected) expected.push_back(column(f.table, row, f.counter));
        RequestDetail detail = both();
        detail.AddIntegerPredicate(f.predicate, INTF_NE, f.rejected);
        for (const std::string& row : rowsOf(f.table, detail)) kept.push_back(column(f.table, row, f.counter));
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(kept.size(), 4u);
    }
    // The sorted replay numbers in its order: the two largest allocations, 1 and 2.
    RequestDetail sorted = one();
    // Of server1's ZEVHUSUM rows, num_alloc 5000 (class g) and 300 (c2) are the two largest, so
    // they are numbered 1 and 2 in that order.
    sorted.AddParma("TOP;COLUMN;num_alloc;ROWS;2");
    std::vector<std::pair<int, int>> seen;
    for (const std::string& row : rowsOf("ZEVHUSUM", sorted))
        seen.emplace_back(column("ZEVHUSUM", row, "aloc_num"), column("ZEVHUSUM", row, "num_alloc"));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 5000}, {2, 300}}));
}

// ---- the road: query anchors, sample kinds, new-sample flags -----------------------------

// Only an equality narrows the query; any other operator is the framework's to check.
TEST_F(HeapTables, OnlyAnEqualityNarrowsTheQuery) {
    build(false);
    // Three level-3 summaries that grow from 20 to 30, so each pid shows in both ZEVHUSUM and
    // ZEVHUPML.
    file({summary(1234, "a", 3, 30, 20), summary(5000, "b", 3, 30, 20), summary(99, "c", 3, 30, 20)});
    struct Case {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        std::vector<int> pids;  // sorted
    };
    // The GT and NE cases still come out right because the framework's own filter drops the other
    // rows after the query fetched all three.
    const std::vector<Case> cases = {
        {"no filter", [](RequestDetail&) {}, {99, 1234, 5000}},
        {"PID 1234", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_EQ, 1234); }, {1234}},
        {"PID GT 1234: processes above 1234", [](RequestDetail& d) { d.AddIntegerPredicate("PID", INTF_GT, 1234); },
         {5000}},
        {"CLAS_NAME b", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME", INTF_EQ, "b"); }, {5000}},
        {"CLAS_NAME NE b", [](RequestDetail& d) { d.AddTextPredicate("CLAS_NAME", INTF_NE, "b"); }, {99, 1234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables must answer the same pids, since ZEVHUPML here has only the three summary
        // rows.
        for (const char* table : {"ZEVHUSUM", "ZEVHUPML"}) {
            RequestDetail detail = one();
            c.ask(detail);
            std::vector<int> pids;
            for (const std::string& row : rowsOf(table, detail)) pids.push_back(column(table, row, "pid"));
            std::sort(pids.begin(), pids.end());
            EXPECT_EQ(pids, c.pids) << table;
        }
    }
}

// The sample type, kind and new-sample flag of each getSamples call: the summaries and
// allocation sites are read stored only, whatever PARMA says; the details and references
// take PARMA's NEW_SAMP (0 without it, so a request may collect them on demand).
TEST_F(HeapTables, EachTableAsksForItsSampleKindAndNewSampleFlag) {
    // The fixture is filed, so every retrieval finds samples, though only the calls are checked.
    build();
    struct Case {
        const char* table;
        int type;
        const char* parma;  // "" none
        bool history;
        std::vector<std::pair<int, int>> calls;  // kind, new sample, on server1
    };
    // In the cases shown, the stored summaries, workload summaries and allocation sites are asked
    // with new sample 1, even when PARMA says NEW_SAMP 0, and ZEVHUPML asks for both its sample
    // types with 1. The history cases ask with kind 1 instead of 0.
    const Case cases[] = {
        {"ZEVHUSUM", 56, "", false, {{0, 1}}},
        {"ZEVHUSUM", 56, "TOP;NEW_SAMP;0", false, {{0, 1}}},
        {"ZEVWHUSE", 57, "", false, {{0, 1}}},
        {"ZEVWHUSE", 57, "TOP;NEW_SAMP;0", false, {{0, 1}}},
        {"ZEVWHUBM", 63, "", false, {{0, 1}}},
        {"ZEVHUDTL", 58, "", false, {{0, 0}}},
        {"ZEVHUDTL", 58, "TOP;NEW_SAMP;1", false, {{0, 1}}},
        {"ZEVOBJRF", 61, "", false, {{0, 0}}},
        {"ZEVOBJRF", 61, "TOP;NEW_SAMP;1", false, {{0, 1}}},
        {"ZEVHUPML", 56, "", false, {{0, 1}}},
        {"ZEVHUPML", 58, "", false, {{0, 1}}},
        {"ZEVHUPML", 58, "TOP;NEW_SAMP;0", false, {{0, 1}}},
        {"ZEVHUSUM", 56, "", true, {{1, 1}}},
        {"ZEVHUDTL", 58, "", true, {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " type " + std::to_string(c.type) + " " + c.parma +
                     (c.history ? " history" : ""));
        // Forgets the calls recorded by earlier cases and by build, so each case sees only its
        // own.
        clearCalls();
        RequestDetail detail;
        // A history request names server1 through the ORIGINNODE predicate instead of a subnode.
        if (c.history)
            detail.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnode(0));
        else
            detail.AddSubnode(subnode(0));
        if (*c.parma) detail.AddParma(c.parma);
        // The rows are dropped; only the getSamples calls the request made are checked.
        rowsOf(c.table, detail);
        std::vector<std::pair<int, int>> seen;
        for (const GetSamplesCall& call : servers[0]->callsOfType(c.type)) seen.emplace_back(call.kind, call.newSample);
        EXPECT_EQ(seen, c.calls);
        // Only server1's subnode was asked, so server2 must not be called at all.
        EXPECT_TRUE(servers[1]->calls.empty());
    }
}

// The configured search time reaches the on-demand reference search as key 40, read anew
// for every request; it takes no part in which samples match.
TEST_F(HeapTables, TheReferenceSearchTimeReachesTheOnDemandPollAndMatchesNothing) {
    build(true);
    const std::vector<std::string> before = rowsOf("ZEVOBJRF", one());
    ASSERT_EQ(before.size(), 1u);
    // With no search time set, the on-demand poll for the references carries 5.
    EXPECT_EQ(servers[0]->lastPoll[40], "5");
    // Changed between two requests with the tables already loaded, so a value read once at load
    // would still show 5.
    agent->getConfigParms()->setMaxReferenceSearchTime(10);
    const std::vector<std::string> after = rowsOf("ZEVOBJRF", one());
    EXPECT_EQ(servers[0]->lastPoll[40], "10");
    ASSERT_EQ(after.size(), 1u);
    // Past the prefix, the row is the same byte for byte: the search time changed the poll's
    // parameters but not which sample matched.
    EXPECT_EQ(after[0].substr(656), before[0].substr(656));
}

TEST_F(HeapTables, AConfiguredSearchTimeIsTheFirstRequestsToo) {
    // The attribute is appended to the agent's attributes at start, so the first request already
    // sends 10, not 5.
    build(true, " MaxReferenceSearchTime=\"10\"");
    RequestDetail detail = one();
    // The RCLAS_NAME equality also travels to the poll, as key 1010.
    detail.AddTextPredicate("RCLAS_NAME", INTF_EQ, "java/util/ArrayList");
    EXPECT_EQ(rowsOf("ZEVOBJRF", detail).size(), 1u);
    EXPECT_EQ(servers[0]->lastPoll[40], "10");
    EXPECT_EQ(servers[0]->lastPoll[1010], "java/util/ArrayList");
}

// ---- the heap growth table -------------------------------------------------------------------

TEST_F(HeapTables, GrowingClassesShowAsSummariesOrThroughTheirGrowingDetails) {
    build(false);
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::string> rows;  // "<class>/<work_nm1>/<source_num>", sorted
    };
    // Each case i uses pid 201 + i, matching the predicate below. The cases show that a level-4
    // class gives one row per detail whose 1190 exceeds 1191 and whose 1192 exceeds 1193, and only
    // when its summary grows; a growing level-2 or level-3 class gives one summary row, and any
    // details are ignored.
    const std::vector<Case> cases = {
        {"no growth, no row", {summary(201, "flat", 3, 20, 20), summary(201, "shrinks", 4, 10, 20)}, {}},
        {"level 4 without a growing detail, no row",
         {summary(202, "hidden", 4, 30, 20), detail(202, "hidden", 0, "/a"), detail(202, "hidden", -3, "/b")}, {}},
        {"level 3: one summary row", {summary(203, "mid", 3, 30, 20), detail(203, "mid", 5, "/a")}, {"mid//0"}},
        {"level 2: one summary row", {summary(204, "low", 2, 30, 20)}, {"low//0"}},
        {"a detail of a class that does not grow", {summary(205, "still", 4, 20, 20), detail(205, "still", 5, "/a")}, {}},
        {"a detail whose own live objects do not grow",
         {summary(206, "d", 4, 30, 20), detail(206, "d", 5, "/a", {{1192, 20}, {1193, 20}})}, {}},
        {"two workloads of one class: two rows",
         {summary(207, "two", 4, 30, 20), detail(207, "two", 5, "/a"), detail(207, "two", 2, "/b")},
         {"two//a/1", "two//b/2"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case is filed as its own poll, numbered i + 1, on server1, where the earlier cases'
        // frames stay.
        file(c.frames, static_cast<unsigned>(i + 1));
        RequestDetail detail = one();
        detail.AddIntegerPredicate("PID", INTF_EQ, static_cast<int>(201 + i));
        std::vector<std::string> labels;
        for (const std::string& row : rowsOf("ZEVHUPML", detail)) {
            // Summary rows have a blank work_nm1, so they read "mid//0". Detail work names start
            // with a slash, so they read "two//a/1".
            labels.push_back(text("ZEVHUPML", row, "clas_name") + "/" + text("ZEVHUPML", row, "work_nm1") + "/" +
                             std::to_string(column("ZEVHUPML", row, "source_num")));
            // A summary row leaves the detail-only text columns blank and their integers 0.
            if (column("ZEVHUPML", row, "source_num") == 0) {
                for (const char* blank : {"work_nm1", "work_nm2", "aloc_clas", "aloc_meth"})
                    EXPECT_EQ(row.substr(at("ZEVHUPML", blank), 128), std::string(128, ' ')) << blank;
                EXPECT_EQ(column("ZEVHUPML", row, "work_type"), 0);
                EXPECT_EQ(column("ZEVHUPML", row, "line_num"), 0);
            }
        }
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, c.rows);
    }
}

// With a sort, summary and detail rows come in one order and ROWS counts both.
TEST_F(HeapTables, ASortedHeapGrowthAnswerInterleavesBothKindsAndCountsBoth) {
    build(false);
    // num_lv_obj comes from key 1190: s1 150 and s2 110 as summary rows, and d's details 130 and
    // 120 as detail rows, while d's own level-4 summary gives none.
    file({summary(300, "s1", 3, 30, 20, {{1190, 150}}), summary(300, "s2", 2, 30, 20, {{1190, 110}}),
          summary(300, "d", 4, 30, 20), detail(300, "d", 30, "/a"), detail(300, "d", 20, "/b")});
    RequestDetail detail = one();
    // Sorted by num_lv_obj with ROWS 3, the answer keeps 150, 130 and 120 across both kinds; s2's
    // 110 falls outside the three.
    detail.AddParma("TOP;COLUMN;num_lv_obj;ROWS;3");
    std::vector<std::pair<int, int>> seen;  // num_lv_obj, source_num
    for (const std::string& row : rowsOf("ZEVHUPML", detail))
        seen.emplace_back(column("ZEVHUPML", row, "num_lv_obj"), column("ZEVHUPML", row, "source_num"));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{150, 0}, {130, 1}, {120, 2}}));
}

// A summary retrieval that fails reports the class heap detail and reads no detail; a
// failing detail retrieval leaves the other summaries' rows.
TEST_F(HeapTables, AFailedSummaryRetrievalReadsNoDetails) {
    build();
    // A stopped server1 makes its summary retrieval fail, so its details are never asked for.
    servers[0]->setServerStatus(Server::Stopped);
    clearCalls();
    // Holds the messages issued while it lives, so the count covers this request only.
    TAV6_Capture capture;
    // The one row is server2's fixture detail of growth 5; its Steady class, at 10 before and
    // after, gives none.
    EXPECT_EQ(rowsOf("ZEVHUPML", both()).size(), 1u);
    EXPECT_TRUE(servers[0]->callsOfType(58).empty());
    EXPECT_EQ(servers[1]->callsOfType(58).size(), 1u);
    // The failure is reported once, by message id and by its text naming server1 and its status.
    EXPECT_EQ(capture.count("ZEV0028W"), 1u);
    EXPECT_EQ(capture.count("Class Heap Detail data cannot be collected for application server server1 because "
                            "the server is Stopped"),
              1u);
}

// A raise inside a retrieval leaves no summary clone behind (LeakSanitizer checks the
// process) and the request object holds no list.
TEST_F(HeapTables, ARaiseInADetailRetrievalLeaksNothing) {
    build();
    // Only detail retrievals throw, so server1's summaries are fetched and their level-4 summary
    // cloned before the raise.
    servers[0]->raiseOnType = 58;
    auto request = FrameworkTest::Open("ZEVHUPML", both());
    ASSERT_TRUE(request);
    request->TakeSample();
    // The request's summaries member must be null once TakeSample returns, so no cloned summary is
    // left in it.
    EXPECT_EQ(static_cast<zev_zevhupml_agent*>(request->get())->summaries, nullptr);
    EXPECT_TRUE(request->Rows().empty());
}

// A level-4 summary whose clone cannot be made (the memory manager answered null) is not
// kept for its details: its rows are lost, which the request is told, while the other
// server's rows still come, sorted or not.
TEST_F(HeapTables, ASummaryThatCannotBeClonedLosesItsDetailRowsAndSaysSo) {
    build();
    RequestDetail sorted = both();
    sorted.AddParma("TOP;COLUMN;num_lv_obj;ROWS;10");
    struct Case {
        const char* what;
        RequestDetail detail;
    };
    // The same check runs on an unsorted and on a sorted request, since the two may keep the
    // summaries differently.
    for (const Case& c : {Case{"unsorted", both()}, Case{"sorted", sorted}}) {
        SCOPED_TRACE(c.what);
        for (const bool refused : {true, false}) {
            // Set on each pass: the refused pass comes first, then the same request again with
            // clones allowed.
            servers[0]->refuseClones = refused;
            auto request = FrameworkTest::Open("ZEVHUPML", c.detail);
            ASSERT_TRUE(request && request->TakeSample());
            std::vector<unsigned> pids;
            for (const std::string& row : request->Rows())
                pids.push_back(static_cast<unsigned>(column("ZEVHUPML", row, "pid")));
            // Server1's fixture only grows through its level-4 class, so losing that summary's
            // clone leaves server1 with no row at all.
            const std::vector<unsigned> expected =
                refused ? std::vector<unsigned>{Pid2} : std::vector<unsigned>{Pid1, Pid2};
            EXPECT_EQ(pids, expected);
            // The request must report its rows as not taken when the clone was refused, and whole
            // otherwise.
            EXPECT_EQ(request->get()->LostRows(), refused ? vuaxo::RowsNotTaken : vuaxo::RowsWhole);
        }
    }
}

// ---- history -------------------------------------------------------------------------------

// A history request hands over what accumulated since the last one of any table: after
// ZEVHUPML's, ZEVHUSUM's history request finds only what was filed since.
TEST_F(HeapTables, TheSummariesHistoryIsSharedByTheTwoTablesThatReadIt) {
    build();
    RequestDetail history;
    // Both history requests name server1 through ORIGINNODE.
    history.SetHistory(true).AddTextPredicate("ORIGINNODE", INTF_EQ, subnode(0));
    // The fixture's growing class shows in ZEVHUPML's history as a single row.
    const std::size_t growth = rowsOf("ZEVHUPML", history).size();
    EXPECT_EQ(growth, 1u);
    // Asked right after ZEVHUPML's history request, ZEVHUSUM's finds nothing: both read the same
    // history, and ZEVHUPML's request took what had accumulated.
    const std::size_t summariesAfter = rowsOf("ZEVHUSUM", history).size();
    // One new level-3 summary filed as poll 3 is all that accumulates before the next request.
    file({summary(Pid1, Growing, 3, 30, 20)}, 3);
    const std::size_t summariesSince = rowsOf("ZEVHUSUM", history).size();
    EXPECT_EQ(summariesAfter, 0u);
    EXPECT_EQ(summariesSince, 1u);
}

}  // namespace
