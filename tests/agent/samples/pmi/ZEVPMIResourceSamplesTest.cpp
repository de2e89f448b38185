// The samples of the PMI clients of 5.0 and later and the connection-pool sample: key lists
// in list order where the keyword tables order them otherwise, realistic rows that fill
// exactly the class's keys, the pool's waiting-time rule, and how each kind of value behaves
// over two samples an interval apart.
#include "PmiTestSupport.h"
#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/samples/pmi/ZEVDBConnectPoolSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int LaterClientTypes[] = {7, 67, 68, 69, 70, 71, 72, 73, 74, 75};

int position(const ZEVPMISample& sample, int key) {
    const ZEVPMISampleClass& cls = sample.sampleClass();
    const unsigned* end = cls.intKeys + cls.numIntKeys;
    const unsigned* found = std::find(cls.intKeys, end, static_cast<unsigned>(key));
    return found == end ? -1 : static_cast<int>(found - cls.intKeys);
}

TEST(ResourceSamples, KeyListsKeepTheirOwnOrder) {
    struct Order {
        int type;
        int before;
        int after;
    };
    // The tables name the later key first (or the keys are apart in the numbering).
    const Order orders[] = {{73, 93, 91}, {75, 1292, 1288}, {68, 1213, 1222}, {69, 1244, 17}, {69, 17, 1246},
                            {7, 249, 17},  {7, 17, 250}};
    for (const Order& o : orders) {
        std::unique_ptr<ZEVPMISample> sample = buildSample(o.type, "");
        EXPECT_EQ(position(*sample, o.after), position(*sample, o.before) + 1)
            << "type " << o.type << ": " << o.before << " then " << o.after;
    }
    std::unique_ptr<ZEVPMISample> templ = buildSample(68, "");
    EXPECT_EQ(position(*templ, 1204), -1);
    EXPECT_EQ(position(*templ, 1218), -1);
    std::unique_ptr<ZEVPMISample> sessions = buildSample(72, "");
    EXPECT_EQ(position(*sessions, 1270), -1);
    EXPECT_EQ(position(*sessions, 17), static_cast<int>(sessions->sampleClass().numIntKeys) - 1);
    std::unique_ptr<ZEVPMISample> j2c = buildSample(69, "");
    EXPECT_EQ(position(*j2c, 1245), -1);
}

TEST(ResourceSamples, RealisticRowsFillExactlyTheClassKeys) {
    for (int type : LaterClientTypes) {
        std::unique_ptr<ZEVPMISample> sample = buildSample(type, fixtureOf(type));
        ASSERT_NE(sample, nullptr) << type;
        const ZEVPMISampleClass& cls = sample->sampleClass();
        EXPECT_EQ(filledKeys(*sample).size(), cls.numIntKeys + cls.numStringKeys) << "type " << type;
    }
}

TEST(ResourceSamples, LaterAliasWins) {
    struct Alias {
        const char* row;
        int key;
        const char* value;
    };
    const Alias aliases[] = {
        {"dbname=a\ncont_name=b\n", 8, "b"},
        {"cont_name=b\ndbname=a\n", 8, "a"},
        {"numWaiters=1/1\nconcurrentWaiters=2/2\n", 245, "2/2"},
        {"concurrentWaiters=2/2\nnumWaiters=1/1\n", 245, "1/1"},
        {"numTimeoutWaiters=3\nfaults=4\n", 243, "4"},
        {"faults=4\nnumTimeoutWaiters=3\n", 243, "3"},
    };
    for (const Alias& a : aliases) {
        std::unique_ptr<ZEVPMISample> sample = buildSample(7, a.row);
        EXPECT_EQ(valueText(*sample, a.key), a.value) << a.row;
    }
    // The pool answers its data-source name like its sisters answer theirs.
    std::unique_ptr<ZEVPMISample> pool = buildSample(7, "cont_name=jdbc/Orders\n");
    EXPECT_STREQ(pool->getResourceName().data(), "jdbc/Orders");
}

// One filing of a pool sample after an earlier one (or none): which of the average holding
// time (247) and waiting time (246) the interval computes, and what readers see.
TEST(ResourceSamples, PoolWaitingTimeReadsZeroBesideAHoldingTime) {
    struct Case {
        const char* name;
        const char* previous;  // null: the first sample of the pool
        const char* current;
        long long held;        // getNumericData(247)
        long long waited;      // getNumericData(246)
    };
    const Case cases[] = {
        {"first sample", nullptr, "avgTimeHeld=400/10\navgWaitTime=30/10\n", -1, -1},
        {"held computed, no wait counted", "avgTimeHeld=400/10\navgWaitTime=30/10\n",
         "avgTimeHeld=1000/20\navgWaitTime=30/10\n", 60000, 0},
        {"held computed, no wait line", "avgTimeHeld=400/10\n", "avgTimeHeld=1000/20\n", 60000, 0},
        {"both computed", "avgTimeHeld=400/10\navgWaitTime=30/10\n", "avgTimeHeld=1000/20\navgWaitTime=80/15\n",
         60000, 10000},
        {"only wait computed", "avgTimeHeld=400/10\navgWaitTime=30/10\n", "avgTimeHeld=400/10\navgWaitTime=80/15\n",
         -1, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZEVPMISample> previous = c.previous ? buildSample(7, c.previous) : nullptr;
        std::unique_ptr<ZEVPMISample> sample = buildSample(7, c.current);
        if (previous) sample->getTimeOfSample() = ZEVTime(previous->getTimeOfSample().seconds() + 10);
        sample->calculateRates(previous.get());
        EXPECT_EQ(sample->getNumericData(247), c.held);
        EXPECT_EQ(sample->getNumericData(246), c.waited);
        const ZEVSample::_NumericValue* waited = sample->getNumericValueEntry(246);
        EXPECT_EQ(waited->area.statinfo.derivedValid, c.waited == -1 ? 0 : 1);
        // A second call changes nothing; the previous sample is only read.
        const std::map<int, std::string> before = previous ? filledKeys(*previous) : std::map<int, std::string>();
        sample->calculateRates(previous.get());
        EXPECT_EQ(sample->getNumericData(247), c.held);
        EXPECT_EQ(sample->getNumericData(246), c.waited);
        if (previous) {
            EXPECT_EQ(filledKeys(*previous), before);
        }
    }
}

// Two samples of each class ten seconds apart: counters get a rate, statistics keep their
// total and count and have none, plain keys keep the row's value.
TEST(ResourceSamples, ValueTypesOverAnInterval) {
    struct Behaviour {
        int type;
        const char* keyword;
        int key;
        const char* earlier;
        const char* later;
        const char* kept;  // valueText of the later sample
        long long value;   // getNumericData after the rates
        long long rate;    // getRate
    };
    const Behaviour cases[] = {
        {70, "totalRequests", 1252, "250", "300", "300", 50, 5000},
        {74, "numOfOutgoingRequests", 1289, "100", "120", "120", 20, 2000},
        {75, "numIncomingRequests", 1281, "120", "150", "150", 30, 3000},
        {69, "percentUsed", 1241, "40/1", "100/2", "100/2", 60000, 0},
        {69, "percentMaxed", 1242, "0/1", "10/2", "10/2", 10000, 0},
        {7, "percentUsed", 248, "30/1", "90/3", "90/3", 30000, 0},
        {75, "numOfConcurrentRequests", 1287, "1/10", "3/12", "3/12", 1000, 0},
        {70, "concurrentRequests", 1251, "1/4", "9/8", "9/8", 2000, 0},
        {72, "totalserializableSessObjSize", 1271, "100", "40960", "40960", 40960, 0},
        {72, "maxserializableSessObjSize", 1274, "1", "8192", "8192", 8192, 0},
        {75, "serverWeight", 1292, "1", "2", "2", 2, 0},
        {73, "thread_il", 92, "1", "3", "3", 3, 0},
        {68, "percentEntry", 1222, "10", "21", "21", 21, 0},
        // Scale index 0: the average is not scaled up.
        {72, "sessionLifeTime", 1260, "1000/10", "3000/20", "3000/20", 200, 0},
        {72, "timeSinceLastActivated", 1275, "0/1", "50/2", "50/2", 50, 0},
        {69, "concurrentWaiters", 1240, "0/3", "6/6", "6/6", 2, 0},
    };
    for (const Behaviour& b : cases) {
        SCOPED_TRACE(b.keyword);
        const std::string line = std::string(b.keyword) + "=";
        std::unique_ptr<ZEVPMISample> earlier = buildSample(b.type, line + b.earlier + "\n");
        std::unique_ptr<ZEVPMISample> later = buildSample(b.type, line + b.later + "\n");
        later->getTimeOfSample() = ZEVTime(earlier->getTimeOfSample().seconds() + 10);
        later->calculateRates(earlier.get());
        EXPECT_EQ(valueText(*later, b.key), b.kept);
        EXPECT_EQ(later->getNumericData(b.key), b.value);
        EXPECT_EQ(later->getRate(b.key), b.rate);
    }
}

TEST(ResourceSamples, SharedInstrumentationKeysStayPerSample) {
    std::unique_ptr<ZEVPMISample> orb = buildSample(70, fixtureOf(70));
    std::unique_ptr<ZEVPMISample> interceptor = buildSample(71, fixtureOf(71));
    EXPECT_EQ(valueText(*orb, 1250), "3");
    EXPECT_EQ(valueText(*interceptor, 1250), "2");
    std::unique_ptr<ZEVPMISample> client = buildSample(74, fixtureOf(74));
    std::unique_ptr<ZEVPMISample> server = buildSample(75, fixtureOf(75));
    EXPECT_EQ(valueText(*client, 1280), "3");
    EXPECT_EQ(valueText(*server, 1280), "2");
    std::unique_ptr<ZEVPMISample> cache = buildSample(67, "cache_il=1\n");
    std::unique_ptr<ZEVPMISample> templ = buildSample(68, "cache_il=2\n");
    EXPECT_EQ(valueText(*cache, 1200), "1");
    EXPECT_EQ(valueText(*templ, 1200), "2");
}

TEST(ResourceSamples, RowsWithoutSummaryOrName) {
    for (int type : LaterClientTypes) {
        SCOPED_TRACE(type);
        std::unique_ptr<ZEVPMISample> sample = buildSample(type, "bogus=1\n");
        std::unique_ptr<ZEVResourceAnchor> anchor(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
        ASSERT_NE(anchor, nullptr);
        EXPECT_STREQ(sample->getResourceName().data(), "");
        EXPECT_STREQ(anchor->getResourceName(), "");
        if (position(*sample, 17) >= 0) {
            EXPECT_EQ(sample->getNumericData(17), -1);
            EXPECT_EQ(sample->numericArgument(17), -1);
        }
        // An anchor with every key open is not specific, so it would be filed by matching.
        EXPECT_EQ(anchor->isSpecific(), 0);
    }
}

// A PMI text longer than a received sample keeps, as a broken client may report a name: the
// sample keeps the bound of it, as of a data collector's texts, and the bytes passed over are
// counted; a text of the bound stays whole. Each text of a row counts on its own.
TEST(ResourceSamples, LongTextsKeepTheirBoundAndTheRestIsCounted) {
    constexpr std::size_t Bound = ZEVSample::MaxReceivedTextLength;
    const struct {
        int type;
        std::size_t container;  // bytes of cont_name
        std::size_t bean;       // bytes of bean_name (types 5 and 6 only)
    } cases[] = {
        {7, 12, 0},           {7, Bound, 0},        {7, Bound + 1, 0}, {7, 10u << 20, 0},
        {5, Bound + 7, 20},   {5, 30, Bound + 100}, {6, Bound + 1, Bound + 2},
    };
    auto textOf = [](char letter, std::size_t length) {
        std::string text(length, letter);
        for (std::size_t at = 0; at < length; at += 101) text[at] = static_cast<char>('0' + (at / 101) % 10);
        return text;
    };
    auto kept = [](std::size_t length) { return length < Bound ? length : Bound; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.container) + ", " + std::to_string(c.bean));
        const std::string container = textOf('c', c.container);
        const std::string bean = textOf('b', c.bean);
        std::string row = "cont_name=" + container + "\nsummary=0\n";
        if (c.bean != 0) row += "bean_name=" + bean + "\n";
        std::size_t passedOver = 5;  // added to
        std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromSampleString(c.type, row.c_str(), &passedOver));
        ASSERT_NE(sample, nullptr);
        const int containerKey = c.type == 7 ? 8 : 6;
        EXPECT_EQ(std::string(sample->getStringData(containerKey).data()), container.substr(0, Bound));
        if (c.bean != 0) {
            EXPECT_EQ(std::string(sample->getStringData(7).data()), bean.substr(0, Bound));
        }
        EXPECT_EQ(passedOver, 5 + (c.container - kept(c.container)) + (c.bean - kept(c.bean)));
        // Through the factory as the tests build their samples: the same texts.
        std::unique_ptr<ZEVPMISample> same = buildSample(c.type, row);
        EXPECT_EQ(std::string(same->getStringData(containerKey).data()), container.substr(0, Bound));
    }
}

TEST(ResourceSamples, WLMClientAndServerOfOneServerFileApart) {
    std::unique_ptr<ZEVPMISample> client = buildSample(74, "cont_name=server1\n");
    std::unique_ptr<ZEVPMISample> server = buildSample(75, "cont_name=server1\n");
    std::unique_ptr<ZEVResourceAnchor> a(static_cast<ZEVResourceAnchor*>(client->getResourceAnchor()));
    std::unique_ptr<ZEVResourceAnchor> b(static_cast<ZEVResourceAnchor*>(server->getResourceAnchor()));
    EXPECT_NE(a->isA(), b->isA());
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_EQ(a->doesItMatch(*b), 0);
    EXPECT_EQ(b->doesItMatch(*a), 0);
}

}  // namespace
