// Derived values, their reset, merging, historical accumulation and summary filing.
#include "SampleDoubles.h"

#include "platform/rw/RWSlistCollectables.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Type 3 comes from the registry, which always stores an interval flag of 0. intervalClass is a
// separate object with flag 1, so the registry's type 31 entry, with flag 0, stays as it is.
FakeSampleClass& snapshotClass() { return fakeClass(3); }
FakeSampleClass& intervalClass() {
    static FakeSampleClass cls{31, FakeKeys, FakeKeyCount, 1, FakeKeywords, &FakePlacement};
    return cls;
}

// Key 20 is stamped in seconds: the 60 subtracted for a previous sample yields an interval of 60.
// Skip is LLONG_MIN, a value no check below expects.
constexpr long long TenOClock = 3'800'000'000LL;
constexpr long long Skip = LLONG_MIN;

struct Stat {
    int key;
    double total;
    double count;
};

struct RateCase {
    const char* name;
    int intervalSample;
    unsigned intervalLength;  // interval samples only
    bool withPrevious;
    std::vector<std::pair<int, long long>> now;
    std::vector<Stat> nowStats;
    std::vector<std::pair<int, long long>> previous;
    std::vector<Stat> previousStats;
    int key;
    long long data;     // getNumericData
    long long rate;     // getRate (Skip: not checked)
    long long percent;  // getPercent (Skip: not checked)
};

// Numeric values are stored first and statistics second. Each statistic is saved as a total and a
// count.
void fill(FakeSample& s, const std::vector<std::pair<int, long long>>& values, const std::vector<Stat>& stats) {
    for (const auto& [key, value] : values) s.saveNumericData(key, value);
    for (const Stat& st : stats) s.saveStatInfoData(st.key, st.total, st.count);
}

// A rate is the delta times ten to the key's scale, divided by the interval. Snapshot 129 (scale
// 3): (1500 - 1200) * 1000 / 60 = 5000. Interval 372 (scale 0): 7 / 2 = 3. A percent is the value
// times 1000 over its base: 25 * 1000 / 200 = 125. A statistic average is the total delta over the
// count delta, times 1000: (160 - 100) / (7 - 4) = 20, giving 20000.
TEST(ZEVSampleRates, WorkedExamples) {
    const RateCase cases[] = {
        {"snapshot counter against a previous sample", 0, 0, true, {{129, 1500}}, {}, {{129, 1200}}, {}, 129, 300, 5000, Skip},
        {"snapshot counter without previous", 0, 0, false, {{129, 1500}}, {}, {}, {}, 129, -1, -1, Skip},
        {"counter from zero without previous", 0, 0, false, {{310, 1500}}, {}, {}, {}, 310, 1500, 0, Skip},
        {"counter that was reset", 0, 0, true, {{129, 100}}, {}, {{129, 1200}}, {}, 129, -1, -1, Skip},
        {"previous holds no value", 0, 0, true, {{129, 100}}, {}, {{129, -1}}, {}, 129, -1, -1, Skip},
        {"interval counter", 1, 30, false, {{129, 45}}, {}, {}, {}, 129, 45, 1500, Skip},
        {"rate truncates toward zero", 1, 2, false, {{372, 7}}, {}, {}, {}, 372, 7, 3, Skip},
        {"saturating rate", 1, 1, false, {{129, LLONG_MAX}}, {}, {}, {}, 129, LLONG_MAX, LLONG_MAX, Skip},
        {"percent of its related key", 1, 10, false, {{310, 200}, {311, 25}}, {}, {}, {}, 311, 25, Skip, 125},
        {"percent with base 0 keeps its contents", 1, 10, false, {{310, 0}, {311, 25}}, {}, {}, {}, 311, 25, Skip, 0},
        {"percent with base -1 is not computed", 1, 10, false, {{311, 25}}, {}, {}, {}, 311, 25, Skip, 0},
        {"percent listed before its base", 0, 0, false, {{314, 200}, {305, 50}}, {}, {}, {}, 305, 50, Skip, 250},
        {"percent without related key", 1, 10, false, {{1175, 9}}, {}, {}, {}, 1175, 9, Skip, 0},
        {"snapshot statistic", 0, 0, true, {}, {{133, 160.0, 7}}, {}, {{133, 100.0, 4}}, 133, 20000, Skip, Skip},
        {"snapshot statistic with no new items", 0, 0, true, {}, {{133, 160.0, 4}}, {}, {{133, 100.0, 4}}, 133, -1, Skip, Skip},
        {"snapshot statistic whose total fell", 0, 0, true, {}, {{133, 90.0, 7}}, {}, {{133, 100.0, 4}}, 133, -1, Skip, Skip},
        {"snapshot statistic without previous", 0, 0, false, {}, {{133, 160.0, 7}}, {}, {}, 133, -1, Skip, Skip},
        {"interval statistic", 1, 30, false, {}, {{133, 60.0, 3}}, {}, {}, 133, 20000, Skip, Skip},
        {"interval statistic with count 0", 1, 30, false, {}, {{133, 60.0, 0}}, {}, {}, 133, 0, Skip, Skip},
        {"statistic average saturates", 1, 30, false, {}, {{133, 1e300, 1}}, {}, {}, 133, LLONG_MAX, Skip, Skip},
        {"maximum is read as stored", 0, 0, true, {{35, 9}}, {}, {{35, 4}}, {}, 35, 9, 0, 0},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSample now(c.intervalSample ? intervalClass() : snapshotClass());
        FakeSample before(c.intervalSample ? intervalClass() : snapshotClass());
        fill(now, c.now, c.nowStats);
        fill(before, c.previous, c.previousStats);
        // An interval sample takes its length from key 21. A snapshot sample takes its length from
        // the gap between its own key 20 and the previous sample's key 20: 60 seconds.
        if (c.intervalSample) {
            now.saveNumericData(21, c.intervalLength);
        } else {
            now.saveNumericData(20, TenOClock);
            before.saveNumericData(20, TenOClock - 60);
        }
        // Passing nullptr means there is no previous sample. In that case only counters from zero,
        // interval samples and percents derive anything.
        now.calculateRates(c.withPrevious ? &before : nullptr);
        EXPECT_EQ(now.wereRatesCalculated(), 1);
        if (!c.intervalSample) {
            EXPECT_EQ(now.getInterval(), c.withPrevious ? 60u : 0u);
        }
        EXPECT_EQ(now.getNumericData(c.key), c.data);
        if (c.rate != Skip) {
            EXPECT_EQ(now.getRate(c.key), c.rate);
        }
        if (c.percent != Skip) {
            EXPECT_EQ(now.getPercent(c.key), c.percent);
        }
    }
}

TEST(ZEVSampleRates, CalculatedOnceUntilReset) {
    FakeSample now(snapshotClass());
    FakeSample before(snapshotClass());
    now.saveNumericData(20, TenOClock);
    before.saveNumericData(20, TenOClock - 60);
    now.saveNumericData(129, 1500);
    before.saveNumericData(129, 1200);
    now.calculateRates(&before);
    EXPECT_EQ(now.getRate(129), 5000);

    // Had this call computed again, 129 would read 1500 - 0. It stays at 300, which shows that
    // derived values are fixed until resetRates.
    before.saveNumericData(129, 0);  // a second call computes nothing
    now.calculateRates(&before);
    EXPECT_EQ(now.getNumericData(129), 300);
    EXPECT_EQ(now.getRate(129), 5000);

    // resetRates clears the derived values and the interval, and marks the rates as not
    // calculated. The stored totals remain.
    now.resetRates();
    EXPECT_EQ(now.wereRatesCalculated(), 0);
    EXPECT_EQ(now.getInterval(), 0u);
    EXPECT_EQ(now.getNumericData(129), -1);
    EXPECT_EQ(now.getRate(129), -1);
    EXPECT_EQ(now.getTotalCount(129), 1500);  // totals survive

    // After the reset, 129 is recomputed against the changed previous sample: 1500 * 1000 / 60 =
    // 25000.
    now.calculateRates(&before);
    EXPECT_EQ(now.getNumericData(129), 1500);
    EXPECT_EQ(now.getRate(129), 25000);
}

// A previous sample of the same second gives interval 0: deltas, percents and averages
// against it, no rate. One stamped after this one (the wall clock stepped back) gives no
// interval at all: nothing is derived, not even what a first sample derives (a counter from
// zero's whole total), so nothing reads the resource's lifetime as one interval's growth.
TEST(ZEVSampleRates, APreviousSampleOfTheSameSecondOrLater) {
    // -1 is how every getter in this test reads "no value".
    constexpr long long None = -1;
    const struct {
        const char* name;
        long long previousOffset;  // seconds after this sample's time
        // getNumericData, then getRate of the counters 129, 372, 310 and getPercent of 311
        long long data129, data372, data310, data311, data133;
        long long rate129, rate372, rate310, percent311;
    } cases[] = {
        {"same second", 0, 300, 6, 300, 20, 20000, 0, 0, 0, 20 * 1000 / 300},
        {"clock stepped back a second", 1, None, None, None, None, None, None, None, None, None},
        {"clock stepped back an hour", 3600, None, None, None, None, None, None, None, None, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSample now(snapshotClass());
        FakeSample before(snapshotClass());
        now.saveNumericData(20, TenOClock);
        fill(now, {{129, 1500}, {372, 7}, {310, 400}, {311, 25}}, {{133, 160.0, 7}});
        // A positive offset stamps the previous sample after this one.
        before.saveNumericData(20, TenOClock + c.previousOffset);
        fill(before, {{129, 1200}, {372, 1}, {310, 100}, {311, 5}}, {{133, 100.0, 4}});
        now.calculateRates(&before);
        EXPECT_EQ(now.wereRatesCalculated(), 1);
        EXPECT_EQ(now.getInterval(), 0u);
        EXPECT_EQ(now.getNumericData(129), c.data129);
        EXPECT_EQ(now.getNumericData(372), c.data372);
        EXPECT_EQ(now.getNumericData(310), c.data310);
        EXPECT_EQ(now.getNumericData(311), c.data311);
        EXPECT_EQ(now.getNumericData(133), c.data133);
        EXPECT_EQ(now.getRate(129), c.rate129);
        EXPECT_EQ(now.getRate(372), c.rate372);
        EXPECT_EQ(now.getRate(310), c.rate310);
        EXPECT_EQ(now.getPercent(311), c.percent311);
        // Totals are the sample's own whatever was derived.
        EXPECT_EQ(now.getTotalCount(310), 400);
        EXPECT_EQ(now.getTotalCount(311), 25);
    }
}

// For an interval sample the length comes from key 21, so resetRates keeps 30. Recomputing then
// gives 45 * 1000 / 30 = 1500 again.
TEST(ZEVSampleRates, ResetKeepsTheIntervalOfAnIntervalSample) {
    FakeSample sample(intervalClass());
    sample.saveNumericData(21, 30);
    sample.saveNumericData(129, 45);
    sample.calculateRates(nullptr);
    sample.resetRates();
    EXPECT_EQ(sample.getInterval(), 30u);
    EXPECT_EQ(sample.getNumericData(129), -1);
    sample.calculateRates(nullptr);
    EXPECT_EQ(sample.getRate(129), 1500);
}

// ---- merging ------------------------------------------------------------------------------

struct MergeCase {
    const char* name;
    int key;
    long long mine;   // -1: no value
    long long theirs;
    long long expected;  // getTotalCount after the merge
};

// Counters and percent totals add, and their sum saturates at LLONG_MAX. A maximum keeps the
// larger value and a minimum keeps the smaller. A plain value takes the other sample's value. A
// key the other sample leaves at -1 is unchanged.
TEST(ZEVSampleMerge, KeysCombineByValueType) {
    const MergeCase cases[] = {
        {"counters add", 129, 25, 10, 35},
        {"counter taken when this one has none", 129, -1, 10, 10},
        {"counter sum saturates", 129, LLONG_MAX - 1, 10, LLONG_MAX},
        {"percent totals add", 305, 5, 6, 11},
        {"maximum keeps the larger", 35, 9, 7, 9},
        {"maximum takes a larger one", 35, 7, 9, 9},
        {"minimum keeps the smaller", 36, 2, 7, 2},
        {"plain value is replaced", 1, 8, 3, 3},
        {"a key the other holds no value for is unchanged", 1, 8, -1, 8},
        {"neither holds a value", 129, -1, -1, -1},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSample mine(snapshotClass());
        FakeSample theirs(snapshotClass());
        // Saving -1 leaves the key without a value, which is how the "no value" cases are set up.
        mine.saveNumericData(c.key, c.mine);
        theirs.saveNumericData(c.key, c.theirs);
        mine.mergeSampleData(&theirs);
        EXPECT_EQ(mine.getTotalCount(c.key), c.expected);
    }
}

// Statistics add their totals and counts: 10 + 5.5 = 15.5 and 2 + 3 = 5. A string is copied only
// into a key that is still empty. Merging a sample without the statistic, or merging nullptr,
// changes nothing.
TEST(ZEVSampleMerge, StatisticsAndStrings) {
    FakeSample mine(snapshotClass());
    FakeSample theirs(snapshotClass());
    mine.saveStatInfoData(133, 10.0, 2);
    theirs.saveStatInfoData(133, 5.5, 3);
    theirs.saveStringData(5, "theirs5");
    theirs.saveStringData(6, "theirs6");
    mine.saveStringData(6, "mine6");
    mine.mergeSampleData(&theirs);
    EXPECT_EQ(mine.getTotalForStatinfo(133), 15.5);
    EXPECT_EQ(mine.getTotalNumSamplesForStatinfo(133), 5);
    EXPECT_STREQ(mine.getStringData(5).data(), "theirs5");  // filled only when empty
    EXPECT_STREQ(mine.getStringData(6).data(), "mine6");

    FakeSample none(snapshotClass());  // a statistic the other holds no value for
    mine.mergeSampleData(&none);
    EXPECT_EQ(mine.getTotalForStatinfo(133), 15.5);
    mine.mergeSampleData(nullptr);
    EXPECT_EQ(mine.getTotalForStatinfo(133), 15.5);
}

TEST(ZEVSampleMerge, HistoricalSampleAccumulatesIntervals) {
    FakeSample history(intervalClass());
    FakeSample first(intervalClass());
    FakeSample second(intervalClass());
    // The history begins at the earliest time. Each merge adds the sample's interval, takes its
    // key 20 time, and adds its counters.
    history.saveNumericData(20, TenOClock - 120);
    first.saveNumericData(20, TenOClock - 60);
    first.saveNumericData(21, 60);
    first.saveNumericData(129, 40);
    second.saveNumericData(20, TenOClock);
    second.saveNumericData(21, 60);
    second.saveNumericData(129, 20);

    history.mergeIntoHistoricalSample(&first);
    history.mergeIntoHistoricalSample(&second);
    // After two merges: interval 60 + 60 = 120, time equal to the second sample's time, and
    // counter 40 + 20 = 60.
    EXPECT_EQ(history.getInterval(), 120u);
    EXPECT_EQ(history.getNumericData(20), TenOClock);
    EXPECT_EQ(history.getTotalCount(129), 60);
    history.calculateRates(nullptr);
    EXPECT_EQ(history.getRate(129), 500);  // 60 * 1000 / 120
}

// ---- summaries ----------------------------------------------------------------------------

TEST(ZEVSampleSummaries, FilesResetClonesAsLatestSamples) {
    // The anchor's sample has rates calculated, so the test can check that the filed copy has them
    // reset while the original keeps them.
    FakeSample latest(intervalClass());
    latest.saveNumericData(21, 30);
    latest.saveNumericData(129, 45);
    latest.calculateRates(nullptr);
    FakeAnchor withSample;
    withSample.latest = &latest;
    FakeAnchor empty;
    RWSlistCollectables anchors;
    anchors.append(&withSample);
    anchors.append(&empty);

    FakeServer server;
    RWSlistCollectablesIterator iterator(anchors);
    // Only the anchor holding a latest sample is filed, and the anchor with a null sample is
    // skipped. The filed sample is a new object with save type 0 and the cycle passed in (17). It
    // keeps its totals but has its rates reset.
    ZEVSample::saveSummarizedSamples<FakeAnchor>(server, iterator, 17);
    ASSERT_EQ(server.filed.size(), 1u);
    // The server stores only a raw pointer, so the test takes ownership of the filed clone and
    // frees it.
    std::unique_ptr<ZEVSample> clone(server.filed[0].sample);
    EXPECT_NE(clone.get(), &latest);
    EXPECT_EQ(server.filed[0].saveType, 0);
    EXPECT_EQ(server.filed[0].cycle, 17u);
    EXPECT_EQ(clone->wereRatesCalculated(), 0);
    EXPECT_EQ(clone->getTotalCount(129), 45);
    EXPECT_EQ(latest.wereRatesCalculated(), 1);  // the anchor's own sample is untouched
    // clear only unlinks the list entries. It does not delete the anchors, which live on the
    // stack.
    anchors.clear();
}

}  // namespace
