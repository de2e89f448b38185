// The workload-analysis samples: one realistic frame per type through the record decoder,
// every key of every class, string orders, placement arrays, clones, anchors, the in-flight
// CPU time, the exception ordering, rates, the HTTP merge, messages and delay texts.
#include "tests/agent/samples/SampleWireKit.h"

#include "agent/anchors/YLTAppSrvOverviewAnchor.h"
#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"
#include "agent/samples/workload/ZEVHTTPSample.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "agent/samples/workload/ZEVWorkloadDetailSample.h"
#include "agent/samples/workload/ZEVWorkloadExceptionSample.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace samplekit;

namespace {

// Computed once during static initialization, so registration has already run before any test in
// this file touches the sample classes; the frame test asserts it before decoding, and the other
// tests rely on it having happened.
const bool Registered = [] { return ZEVWorkloadSamples::registerSampleClasses() == 11; }();

// 2026-03-02 10:15:00 UTC as the collector's times: seconds since 1901, Java milliseconds.
const long long Time1901 = 1772446500LL + 2177452800LL;
// Both constants describe the same instant, so keys filled with Java milliseconds (770, 775, 813,
// 1123, 1154) agree with the frame time in key 20.
const long long JavaMs = 1772446500000LL;

// Wraps the raw pointer from buildFromType in a unique_ptr so that each test owns what it builds
// and frees it on every exit path, including a failed ASSERT.
std::unique_ptr<ZEVSample> make(int type) { return std::unique_ptr<ZEVSample>(ZEVSample::buildFromType(type)); }

// Applies the pairs in list order through saveNumericData; the anchor table depends on this order,
// calling the shared setup first and then a second setter that overwrites one key.
void set(ZEVSample& s, std::initializer_list<std::pair<int, long long>> values) {
    for (const auto& [key, value] : values) s.saveNumericData(key, value);
}

// Passes each text as a const char* to saveStringData; the message test hands in text.c_str() from
// a string that lives until the end of the test.
void setText(ZEVSample& s, std::initializer_list<std::pair<int, const char*>> texts) {
    for (const auto& [key, value] : texts) s.saveStringData(key, value);
}

// ---- one realistic frame per type -----------------------------------------------------------

struct Fixture {
    // Label shown by SCOPED_TRACE, so a failure names the frame that broke.
    const char* what;
    // Sample type written into the frame header and used again to look up the registered class for
    // the type check.
    int type;
    // Numeric keys sent on the wire; they are also the values expected back and the exact numeric
    // part of what encoding must reproduce.
    std::vector<std::pair<int, long long>> numbers;
    // Text keys sent and expected back unchanged, including a 3000-character text and an SQL
    // statement with quotes.
    std::vector<std::pair<int, std::string>> texts;
};

// 3000 characters, long enough to show that key 814 of the exception frame and the message text
// come back whole rather than cut.
const std::string LongText(3000, 'x');
const std::string Sql = "SELECT o.ID, o.TOTAL FROM ORDERS o WHERE o.CUSTOMER = ? AND o.STATUS IN ('OPEN', 'HELD')";

// Builds a fresh vector on each call; every frame carries key 20 (time) and key 21, and the frame
// test reads key 21 through getInterval rather than getTotalCount.
std::vector<Fixture> fixtures() {
    return {
        {"servlet workload summary", 31,
         {{20, Time1901}, {21, 60}, {4, 4242}, {700, 1}, {703, 120}, {704, 9600}, {705, 410}, {706, 118}, {707, 2100},
          {714, 35}, {715, 4400}, {734, 2}, {735, 80}, {1316, 12}, {1317, 40}, {1318, 6}, {314, 60000}},
         {{701, "DefaultApplication"}, {702, "/snoop"}}},
        {"SQL delay", 32,
         {{20, Time1901}, {21, 60}, {4, 4242}, {700, 1}, {750, 14}, {753, 35}, {754, 4400}, {755, 610}, {756, 900},
          {761, 60000}, {762, 2048}},
         {{701, "DefaultApplication"}, {702, "/snoop"}, {751, Sql}, {752, "jdbc/TradeDataSource"}}},
        {"HTTP session", 33,
         {{20, Time1901}, {21, 60}, {4, 4242}, {700, 1}, {773, 4}, {770, JavaMs - 600000}, {775, JavaMs - 2000},
          {776, 1800}, {778, 5120}, {779, 3}},
         {{701, "DefaultApplication"}, {702, "/snoop"}, {777, "0000A1B2C3D4:-1"}, {771, "anonymous"},
          {772, "192.0.2.17"}, {774, "DefaultApplication"}}},
        {"data source", 34,
         {{20, Time1901}, {21, 60}, {4, 4242}, {783, 40}, {784, 1200}, {785, 95}, {786, 300}, {787, 9000}, {788, 12},
          {789, 600}},
         {{8, "jdbc/TradeDataSource"}, {781, "ZDB"}, {782, "ZDB09075"}}},
        {"MQ queue", 35,
         {{20, Time1901}, {21, 60}, {4, 4242}, {802, 30}, {803, 12}, {804, 0}, {805, 900}, {806, 240}, {808, 1}},
         {{800, "QM1"}, {801, "APP.REQUEST.QUEUE"}}},
        {"exception with a long text", 36,
         {{20, Time1901}, {21, 60}, {4, 4242}, {700, 1}, {703, 1}, {812, 12500}, {813, JavaMs + 1234}, {704, 12500}},
         {{701, "DefaultApplication"}, {702, "/snoop"}, {810, "java.lang.IllegalStateException"},
          {811, "com/example/SnoopServlet.doGet"}, {814, LongText}}},
        {"overview", 39,
         {{20, Time1901}, {21, 60}, {833, 4242}, {62, 41943040}, {63, 268435456}, {839, 15}, {840, 2}, {841, 37}},
         {{830, "Cell01"}, {831, "Node01"}, {832, "server1"}, {837, "Node01"}, {838, "6.1.0.9"}}},
        {"warning message", 62, {{20, Time1901}, {21, 60}, {4, 4242}, {1120, 7}, {1123, JavaMs}},
         {{1121, "WARNING"}, {1122, "KWJ0123W Heap threshold exceeded"}}},
        {"in-flight request, selected", 64,
         {{20, Time1901}, {21, 60}, {4, 4242}, {700, 1}, {1153, 5000000001LL}, {1154, JavaMs - 9000}, {1155, 9000}, {1156, 700},
          {1157, 700}, {1160, 3}, {706, 1}, {707, 300}},
         {{701, "DefaultApplication"}, {702, "/snoop"}, {1150, "WebContainer : 4"}, {1159, "com/example/Dao.load"}}},
        {"in-flight detail", 65,
         {{20, Time1901}, {21, 60}, {4, 4242}, {700, 1}, {1153, 5000000001LL}, {1162, 17}, {1163, 12}, {1154, JavaMs - 9000},
          {1155, 9000}, {1156, 700}, {1157, 700}, {1165, 65536}, {1167, 250}},
         {{701, "DefaultApplication"}, {702, "/snoop"}, {1150, "WebContainer : 4"}, {1159, "com/example/Dao.load"},
          {1164, "com/example/Dao.open"}, {1166, "(42, \"OPEN\")"}}},
        {"gateway", 66,
         {{20, Time1901}, {21, 60}, {4, 4242}, {1174, 5400}, {1176, 30}, {1178, 900}, {1180, 0}, {1184, 2}, {1186, 80}},
         {{1170, "ctghost.example.com"}, {1171, "2006"}, {1172, "CICSA"}}},
    };
}

// Each fixture goes through the real record decoder, then is read back key by key and re-encoded;
// the re-encoded fields must equal exactly what was sent.
TEST(WorkloadSampleFrames, EachRealisticFrameDecodesWholeAndEncodesBack) {
    ASSERT_TRUE(Registered);
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.what);
        WireWriter w = frameOf(f.type);
        Fields sent;
        for (const auto& [key, value] : f.numbers) {
            w.numeric(key, value);
            sent.numbers[key] = value;
        }
        for (const auto& [key, value] : f.texts) {
            w.string(key, value);
            sent.texts[key] = value;
        }
        // Three trailing fields the fixtures do not list: keys 1399 and 1398 belong to no class
        // here, and 1164 arrives as a number. Type 65 carries 1164 only as text, so none of the
        // three may appear in the encoded fields, because sent leaves them out.
        w.numeric(1399, 5).string(1398, "not carried").numeric(1164, 9);
        auto sample = decode(w);
        ASSERT_NE(sample, nullptr);
        // A fresh instance from the registry serves only to compare dynamic types, proving that
        // decode built the class registered for f.type and not a generic sample.
        std::unique_ptr<ZEVSample> fresh(ZEVWorkloadSamples::sampleClasses().find(f.type)->create());
        EXPECT_EQ(typeid(*sample), typeid(*fresh));
        for (const auto& [key, value] : f.numbers) {
            // Key 20 is only sent and is not read back here; key 21 is read through getInterval,
            // so both sides are compared as long long.
            if (key == 20) continue;
            const long long read = key == 21 ? static_cast<long long>(sample->getInterval()) : sample->getTotalCount(key);
            EXPECT_EQ(read, value) << key;
        }
        for (const auto& [key, value] : f.texts) EXPECT_EQ(text(*sample, key), value) << key;
        // Unknown keys read as 0 and empty text instead of failing, and the final comparison
        // proves they were not stored anywhere.
        EXPECT_EQ(sample->getNumericData(1399), 0);
        EXPECT_EQ(text(*sample, 1398), "");
        EXPECT_TRUE(encodedFields(*sample) == sent);
    }
}

// Runs the shared samplekit checks on all 11 registered classes: key round trips, null reads for
// absent keys, clone independence and byte-exact re-encoding.
TEST(WorkloadSampleFrames, EveryKeyOfEveryClass) {
    ASSERT_EQ(ZEVWorkloadSamples::sampleClasses().count, 11);
    for (const ZEVSampleClass* c : ZEVWorkloadSamples::sampleClasses()) {
        expectEveryKeyRoundTrips(*c);
        expectMissingKeysReadNull(*c);
        expectCloneIsIndependent(*c);
        expectEverySampleGivesBackItsBytes(*c);
    }
}

TEST(WorkloadSampleFrames, EveryTypeDecodesAndEncodesAlikeByItsPlanAndStepByStep) {
    for (const ZEVSampleClass* c : ZEVWorkloadSamples::sampleClasses()) expectPlanAndStepsAgree(*c);
}

TEST(WorkloadSampleFrames, EveryTypeStartsEmptyWhateverItsMemoryHeld) {
    for (const ZEVSampleClass* c : ZEVWorkloadSamples::sampleClasses()) expectNewSampleIgnoresWhatItsBlockHeld(*c);
}

TEST(WorkloadSampleFrames, EveryTypeKeepsItsReceivedTextsToTheirBound) {
    for (const ZEVSampleClass* c : ZEVWorkloadSamples::sampleClasses()) expectLongTextsKeepTheirBound(*c);
}

TEST(WorkloadSampleShape, StringKeyOrdersAndPlacement) {
    // Expected string-key order per type. Type 64 lists keys that no fixture sets (1151, 1152,
    // 814, 1333, 1323–1329), so the order belongs to the class and does not depend on what was
    // saved.
    const std::pair<int, std::vector<int>> orders[] = {
        {31, {701, 702}},
        {36, {701, 702, 810, 811, 814}},
        {33, {701, 702, 777, 771, 772, 774}},
        {39, {830, 831, 832, 837, 838}},
        {64, {701, 702, 1150, 1151, 1152, 1159, 814, 1333, 1323, 1324, 1325, 1326, 1327, 1328, 1329}},
    };
    for (const auto& [type, keys] : orders) EXPECT_EQ(stringKeysOf(*make(type)), keys) << type;
    auto detail = make(32);
    const int* placement = detail->getKeyPlacementArray();
    ASSERT_NE(placement, nullptr);
    // Two instances of type 32 must return the same pointer: the placement array is built once per
    // class and shared, not rebuilt per sample.
    EXPECT_EQ(placement, make(32)->getKeyPlacementArray());
    // Spot checks of slots the class assigns. Key 751 (the SQL text) maps to 0, while numeric keys
    // 314, 4 and 762 map to 1, 14 and 15.
    EXPECT_EQ(placement[762], 15);
    EXPECT_EQ(placement[314], 1);
    EXPECT_EQ(placement[4], 14);
    EXPECT_EQ(placement[751], 0);
}

TEST(WorkloadSampleShape, NamesLiveInTheBaseExceptInTheHttpSample) {
    auto summary = make(31);
    // Key 11 is saved to a summary, which has no place for it, so it reads back empty; key 701
    // becomes the resource name of the base.
    setText(*summary, {{701, "DefaultApplication"}, {702, "/snoop"}, {11, "kept nowhere"}});
    EXPECT_EQ(std::string(summary->getResourceName().data()), "DefaultApplication");
    EXPECT_EQ(text(*summary, 11), "");
    auto http = make(33);
    // The HTTP session sample keeps 701 among its own texts, so text() finds it while
    // getResourceName stays empty. The data source (34) shows an empty name without any setting.
    setText(*http, {{701, "DefaultApplication"}, {777, "S1"}});
    EXPECT_EQ(text(*http, 701), "DefaultApplication");
    EXPECT_EQ(std::string(http->getResourceName().data()), "");
    EXPECT_EQ(std::string(make(34)->getResourceName().data()), "");
}

// ---- anchors --------------------------------------------------------------------------------

TEST(WorkloadSampleAnchors, WhichKeysSeparateResources) {
    // Each case builds two samples of one type, applies both to each and second to the second
    // only, then compares their anchors.
    struct Case {
        const char* what;
        int type;
        std::function<void(ZEVSample&)> both;
        std::function<void(ZEVSample&)> second;  // applied to the second sample only
        bool sameAnchor;
    };
    // A single setup covers the summary, detail, exception and both in-flight types; keys a type
    // does not carry are set anyway and must not change the outcome.
    auto workload = [](ZEVSample& s) {
        set(s, {{4, 4242}, {700, 1}, {750, 14}, {1153, 77}, {1162, 5}});
        setText(s, {{701, "DefaultApplication"}, {702, "/snoop"}, {751, "SELECT 1"}, {1150, "WebContainer : 4"}});
    };
    auto gateway = [](ZEVSample& s) {
        set(s, {{4, 4242}});
        setText(s, {{1170, "ctghost"}, {1171, "2006"}, {1172, "CICSA"}});
    };
    auto otherPid = [](ZEVSample& s) { s.saveNumericData(4, 5151); };
    // Reading the table: pid (key 4) never separates resources. Key 700, the thread name 1150 and
    // key 1162 do for their types, and run time 1155 does not; for the gateway, 1172 separates and
    // pid does not.
    const Case cases[] = {
        {"summary, another pid", 31, workload, otherPid, true},
        {"detail, another pid", 32, workload, otherPid, true},
        {"exception, another pid", 36, workload, otherPid, true},
        {"summary, another workload type", 31, workload, [](ZEVSample& s) { s.saveNumericData(700, 2); }, false},
        {"in-flight summary, another thread name", 64, workload,
         [](ZEVSample& s) { s.saveStringData(1150, "WebContainer : 5"); }, false},
        {"in-flight summary, another run time", 64, workload, [](ZEVSample& s) { s.saveNumericData(1155, 9); }, true},
        {"in-flight detail, another key 1162", 65, workload, [](ZEVSample& s) { s.saveNumericData(1162, 6); }, false},
        {"gateway, another CICS server", 66, gateway, [](ZEVSample& s) { s.saveStringData(1172, "CICSB"); }, false},
        {"gateway, another pid", 66, gateway, otherPid, true},
    };
    for (const Case& c : cases) {
        auto first = make(c.type);
        auto second = make(c.type);
        c.both(*first);
        c.both(*second);
        c.second(*second);
        EXPECT_EQ(sameAnchor(*first, *second), c.sameAnchor) << c.what;
    }
    // A message sample (62) produces no anchor, so messages are not filed under any resource.
    EXPECT_EQ(anchorOf(*make(62)), nullptr);
}

TEST(WorkloadSampleAnchors, OverviewQueryMatchesEveryOverviewAnchorWhichIsNeverObsolete) {
    // A query with 0 and empty strings must match the overview anchors of both nodes; doesItMatch
    // reports a match as 1.
    YLTAppSrvOverviewAnchor query(0, "", "");
    for (const char* node : {"Node01", "Node02"}) {
        auto sample = make(39);
        set(*sample, {{833, 4242}});
        setText(*sample, {{837, node}, {832, "server1"}});
        auto anchor = anchorOf(*sample);
        ASSERT_NE(anchor, nullptr);
        auto* filed = static_cast<ZEVResourceAnchor*>(anchor.get());
        EXPECT_EQ(filed->doesItMatch(query), 1) << node;
        // isObsolete returns 0 for short and long gaps alike, so overview anchors stay no matter
        // how many intervals pass.
        for (unsigned interval : {1u, 2u, 100u}) EXPECT_EQ(filed->isObsolete(interval), 0);
    }
}

// ---- in-flight requests ---------------------------------------------------------------------

TEST(InflightSamples, ThreePollsOfOneRequestUnderOneAnchor) {
    struct Poll {
        // Offset added to Time1901 for key 20; the gap between polls gives the expected interval:
        // 0 on the first, then 60.
        long long time;  // seconds after the first poll
        long long cpuTotal;
        long long count706;
        // Expected reading after the anchor has kept the poll. The first poll reads its total of
        // 100; later polls read the rise since the previous one: 250−100=150, then 400−250=150.
        long long cpuRead;  // key 1156 as the table reads it
        // The same delta rule for key 706 on type 64: 5, then 8−5=3, then 12−8=4.
        long long read706;
        unsigned interval;
    };
    const Poll polls[] = {{0, 100, 5, 100, 5, 0}, {60, 250, 8, 150, 3, 60}, {120, 400, 12, 150, 4, 60}};
    for (int type : {64, 65}) {
        SCOPED_TRACE(type);
        // The first poll's own anchor is kept, with historical collection off. Anchors from later
        // polls only have to compare isEqual to it and are freed at the end of the iteration.
        std::unique_ptr<ZEVResourceAnchor> anchor;
        unsigned intervalId = 0;
        for (const Poll& p : polls) {
            auto sample = make(type);
            set(*sample, {{20, Time1901 + p.time}, {4, 4242}, {700, 1}, {1153, 77}, {1156, p.cpuTotal}, {1160, 3}});
            if (type == 64) set(*sample, {{706, p.count706}});
            setText(*sample, {{701, "DefaultApplication"}, {702, "/snoop"}, {1150, "WebContainer : 4"}});
            std::unique_ptr<ZEVResourceAnchor> own(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
            ASSERT_NE(own, nullptr);
            if (!anchor) {
                anchor = std::move(own);
                anchor->setCollectHistorical(0);
            } else {
                EXPECT_TRUE(anchor->isEqual(own.get()));
            }
            // release hands the sample to the anchor, which must then expose it as its last sample
            // with the interval and deltas already worked out.
            anchor->saveNewSample(sample.release(), ++intervalId);
            const ZEVSample* last = anchor->getLastSample();
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->getInterval(), p.interval) << p.time;
            EXPECT_EQ(last->getNumericData(1156), p.cpuRead) << p.time;
            if (type == 64) {
                EXPECT_EQ(last->getNumericData(706), p.read706) << p.time;
            }
        }
    }
    // The other thread's request files elsewhere; a record without 1156 reads -1; a
    // summary never carries keys 738 and 739.
    auto other = make(64);
    set(*other, {{4, 4242}, {700, 1}, {1153, 78}, {1160, 2}});
    setText(*other, {{1150, "WebContainer : 5"}});
    // With no earlier sample to diff against, a record lacking key 1156 reads -1, while 1160 keeps
    // the value saved.
    other->calculateRates(nullptr);
    EXPECT_EQ(other->getNumericData(1156), -1);
    EXPECT_EQ(other->getNumericData(738), 0);
    EXPECT_EQ(other->getNumericData(739), 0);
    EXPECT_EQ(other->getNumericData(1160), 2);
}

// ---- exceptions -----------------------------------------------------------------------------

std::unique_ptr<ZEVSample> exception(long long responseTime, const char* tag = "") {
    // Builds an exception sample with the given response time in key 812; the tag goes in key 810
    // so that the history test can tell records apart once they are sorted.
    auto sample = make(36);
    set(*sample, {{4, 4242}, {700, 1}, {812, responseTime}, {813, JavaMs}});
    setText(*sample, {{701, "DefaultApplication"}, {702, "/snoop"}, {810, tag}});
    return sample;
}

TEST(ExceptionSamples, OrderByResponseTimeAsSigned64BitNumbers) {
    struct Case {
        long long mine;
        long long theirs;
        int order;
    };
    // Ordering uses all 64 bits. (1<<32)+1 against 2 gives 1 although its low 32 bits (1) are
    // below 2, so a truncated comparison would fail. -5 against 3 gives -1, so the values are
    // signed.
    const Case cases[] = {
        {12500, 12500, 0},        {12500, 12501, -1},          {12501, 12500, 1},
        {-5, 3, -1},              {(1LL << 32) + 1, 2, 1},     {2, (1LL << 32) + 1, -1},
        {-1, -1, 0},  // both records without key 812
    };
    for (const Case& c : cases) {
        auto mine = exception(c.mine);
        auto theirs = exception(c.theirs);
        EXPECT_EQ(mine->compareTo(theirs.get()), c.order) << c.mine << " vs " << c.theirs;
        // isEqual must agree with compareTo returning 0; equality is the response-time ordering,
        // not identity of texts.
        EXPECT_EQ(mine->isEqual(theirs.get()), c.order == 0) << c.mine << " vs " << c.theirs;
    }
    auto sample = exception(5);
    auto summary = make(31);
    // Against a sample of another type (a summary), an exception sample orders first and is never
    // equal.
    EXPECT_EQ(sample->compareTo(summary.get()), -1);
    EXPECT_FALSE(sample->isEqual(summary.get()));
    EXPECT_EQ(sample->isA(), 32700u);
    std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(sample->clone()));
    // A clone compares equal and keeps the response time, read back through the typed getter.
    EXPECT_EQ(sample->compareTo(copy.get()), 0);
    EXPECT_EQ(static_cast<ZEVWorkloadExceptionSample*>(copy.get())->getResponseTime(), 5);
}

// Callback for returnSamples: parms really points to a std::vector<std::string>, and each visited
// sample's key 810 tag is appended in visiting order; it returns 0 every time.
unsigned collectTag(ZEVSampleCallbackParms* parms, const void* sample, const ZEVApplicationServerBase*) {
    reinterpret_cast<std::vector<std::string>*>(parms)->push_back(text(*static_cast<const ZEVSample*>(sample), 810));
    return 0;
}

TEST(ExceptionSamples, AnchorWithBoundThreeKeepsTheSlowestTiesFirstIn) {
    // Caps the historical list at 3 through the source function; the end of the test resets it to
    // nullptr so later tests see the default again.
    ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource([] { return 3; });
    auto probe = exception(0);
    std::unique_ptr<ZEVResourceAnchor> anchor(static_cast<ZEVResourceAnchor*>(probe->getResourceAnchor()));
    ASSERT_NE(anchor, nullptr);
    anchor->setCollectHistorical(1);
    // Arrival order 7a, 3, 7b, 9, 7c. Current samples hold all five in ascending order, with ties
    // in arrival order. History keeps the three slowest, 7a, 7b and 9: once full, the third 7 (7c)
    // does not displace an earlier 7.
    const std::pair<long long, const char*> arrivals[] = {{7, "7a"}, {3, "3"}, {7, "7b"}, {9, "9"}, {7, "7c"}};
    for (const auto& [time, tag] : arrivals) anchor->saveNewSample(exception(time, tag).release(), 1);
    std::vector<std::string> current;
    std::vector<std::string> history;
    anchor->returnSamples(collectTag, reinterpret_cast<ZEVSampleCallbackParms*>(&current),
                          ZEVResourceAnchor::NormalSample, nullptr);
    anchor->returnSamples(collectTag, reinterpret_cast<ZEVSampleCallbackParms*>(&history),
                          ZEVResourceAnchor::HistoricalSample, nullptr);
    EXPECT_EQ(current, (std::vector<std::string>{"3", "7a", "7b", "7c", "9"}));
    EXPECT_EQ(history, (std::vector<std::string>{"7a", "7b", "9"}));
    ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(nullptr);
}

// ---- rates and merging ----------------------------------------------------------------------

TEST(WorkloadSampleRates, RatesAndAveragesOfIntervalSamples) {
    auto mq = make(35);
    set(*mq, {{21, 60}, {802, 30}, {805, 900}, {803, 0}, {806, 50}});
    // Over the 60-second interval of key 21, 30 in key 802 reads as rate 500. Key 805 reads
    // percent 30000 from 900 with 30 puts, while the gateway reads 30 from the same 900 and 30, so
    // scaling differs by class.
    mq->calculateRates(nullptr);
    EXPECT_EQ(mq->getRate(802), 500);
    EXPECT_EQ(mq->getPercent(805), 30000);
    EXPECT_EQ(mq->getNumericData(806), 50);
    // Key 806 keeps its raw 50, but with 803 at 0 there is nothing to divide by, so its average
    // reads 0.
    EXPECT_EQ(mq->getPercent(806), 0);  // no puts: no average
    auto gateway = make(66);
    set(*gateway, {{21, 60}, {1176, 30}, {1178, 900}});
    gateway->calculateRates(nullptr);
    EXPECT_EQ(gateway->getPercent(1178), 30);
    EXPECT_EQ(gateway->getRate(1176), 500);

    auto kept = make(34);
    set(*kept, {{4, 1}, {785, 95}, {783, 10}});
    auto newcomer = make(34);
    set(*newcomer, {{4, 2}, {785, 40}, {783, 5}});
    // The data-source merge mixes three rules: 785 keeps the kept sample's 95 (neither 40 nor a
    // sum), key 4 takes the newcomer's 2, and 783 adds up to 10+5=15.
    kept->mergeSampleData(newcomer.get());
    EXPECT_EQ(kept->getNumericData(785), 95);
    EXPECT_EQ(kept->getNumericData(4), 2);
    EXPECT_EQ(kept->getTotalCount(783), 15);
}

TEST(HttpSamples, MergeRuleTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, long long>> mine, theirs;
        const char* myWebApp;
        std::map<int, long long> expected;
        bool tookIdentity;
    };
    const std::vector<std::pair<int, long long>> base = {{4, 1},   {700, 1}, {314, 100}, {770, 5000}, {775, 7000},
                                                          {776, 30}, {773, 4}, {778, 400}, {779, 2}};
    // Copies base and overwrites only keys already present; a change for a key missing from base
    // is dropped silently.
    auto with = [&](std::vector<std::pair<int, long long>> changes) {
        std::vector<std::pair<int, long long>> out = base;
        for (const auto& change : changes)
            for (auto& entry : out)
                if (entry.first == change.first) entry.second = change.second;
        return out;
    };
    // How to read the table. With equal creation times (770), mine stays: 314 is not summed and
    // 776 keeps 30. An earlier creation time on their side brings in their identity (4, 770,
    // texts) and sums 314 to 100+50=150. A creation time of -1 loses to a known one. Keys 773, 778
    // and 779 keep the larger value, and 775 keeps the later access.
    const Case cases[] = {
        {"equal creation times", base, with({{4, 2}, {700, 2}, {314, 50}, {776, 90}}), "W",
         {{4, 1}, {700, 1}, {314, 100}, {770, 5000}, {776, 30}}, false},
        {"theirs created earlier", base, with({{4, 2}, {770, 4000}, {314, 50}, {776, 20}}), "W",
         {{4, 2}, {770, 4000}, {314, 150}, {776, 30}}, true},
        {"their creation time unknown", base, with({{4, 2}, {770, -1}}), "W", {{4, 1}, {770, 5000}}, false},
        {"my creation time unknown", with({{770, -1}}), with({{4, 2}}), "W", {{4, 2}, {770, 5000}}, true},
        {"snapshot counts keep the larger, never the sum", base, with({{773, 9}, {778, 100}, {779, 2}}), "W",
         {{773, 9}, {778, 400}, {779, 2}}, false},
        {"the later access wins", base, with({{775, 9000}}), "W", {{775, 9000}}, false},
        {"an earlier access does not", base, with({{775, 6000}}), "W", {{775, 7000}}, false},
        {"an empty web application is filled", base, base, "", {}, false},
    };
    for (const Case& c : cases) {
        // Every case runs twice, once with their rates calculated first; the merge must give the
        // same numbers either way.
        for (bool rated : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (rated ? ", rates calculated" : ", same interval"));
            auto mine = make(33);
            auto theirs = make(33);
            for (const auto& [key, value] : c.mine) mine->saveNumericData(key, value);
            for (const auto& [key, value] : c.theirs) theirs->saveNumericData(key, value);
            setText(*mine, {{777, "S-mine"}, {771, "me"}, {772, "10.0.0.1"}, {701, "A"}, {702, "/a"}, {774, c.myWebApp}});
            setText(*theirs, {{777, "S-theirs"}, {771, "you"}, {772, "10.0.0.2"}, {701, "B"}, {702, "/b"}, {774, "W2"}});
            if (rated) theirs->calculateRates(nullptr);
            mine->mergeSampleData(theirs.get());
            for (const auto& [key, value] : c.expected) EXPECT_EQ(mine->getTotalCount(key), value) << key;
            EXPECT_EQ(text(*mine, 777), c.tookIdentity ? "S-theirs" : "S-mine");
            EXPECT_EQ(text(*mine, 701), c.tookIdentity ? "B" : "A");
            // Key 774 is filled from theirs only when mine is empty; a non-empty web application
            // is never replaced, even when their identity is taken.
            EXPECT_EQ(text(*mine, 774), *c.myWebApp ? c.myWebApp : "W2");
        }
    }
}

// ---- messages and delay texts ---------------------------------------------------------------

TEST(MessageSamples, SeverityLetterAndWholeText) {
    // dynamic_cast checks that type 62 builds a ZEVMessageSample before ownership passes to owner,
    // since only that class has the message getters.
    auto* message = dynamic_cast<ZEVMessageSample*>(ZEVSample::buildFromType(62));
    ASSERT_NE(message, nullptr);
    std::unique_ptr<ZEVSample> owner(message);
    EXPECT_EQ(message->getMessageSeverity(), '\0');
    EXPECT_STREQ(message->getMessageText(), "");
    // The %s and %n must come back literally, and the text runs past 3000 characters, so the
    // message is stored as received, neither formatted nor shortened.
    const std::string text = "KWJ0123W Heap threshold exceeded %s%n " + LongText;
    setText(*message, {{1121, "WARNING"}, {1122, text.c_str()}});
    EXPECT_EQ(message->getMessageSeverity(), 'W');
    EXPECT_EQ(std::string(message->getMessageText()), text);
    EXPECT_EQ(message->getResourceAnchor(), nullptr);
    // A message sample has no anchor and is not an interval sample.
    EXPECT_EQ(message->isIntervalSample(), 0);
}

TEST(WorkloadDetailSamples, DelayTexts) {
    // Codes 1, 14, 43, 65 and 74 have texts, while 0, 75 and -1, one step past each end plus a
    // negative value, return null rather than reading outside the table.
    const std::pair<int, const char*> cases[] = {
        {1, "Method Call"}, {14, "SQL Query"}, {43, "Unknown"}, {65, "UNKNOWN Workload"}, {74, "Portlet"},
        {0, nullptr},       {75, nullptr},     {-1, nullptr},
    };
    for (const auto& [code, expected] : cases) {
        const char* found = ZEVWorkloadDetailSample::getDelayText(code);
        if (expected == nullptr) {
            EXPECT_EQ(found, nullptr) << code;
        } else {
            ASSERT_NE(found, nullptr) << code;
            EXPECT_STREQ(found, expected) << code;
        }
    }
    // The count equals the highest code tested, 74, so a table that grows or shrinks is caught
    // here along with the new edge.
    EXPECT_EQ(ZEVWorkloadDetailSample::NumDelayTextShort, 74);
}

}  // namespace
