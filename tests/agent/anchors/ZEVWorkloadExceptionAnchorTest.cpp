// The workload exception anchor: the interval's exceptions and the bounded history of the
// slowest ones.
#include "AnchorTestSample.h"

#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The value the anchor's bound source returns. SetUp puts it back to 3, and a test changes it
// before making the anchor it is meant to govern.
int bound = 3;
int configuredBound() { return bound; }

// Response times in the order returnSamples handed them to collect. Each test reads them through
// returned().
std::vector<long long> handed;
// Casts through ZEVSample to reach the test sample's response time, and returns 0 for every
// sample.
unsigned collect(ZEVSampleCallbackParms*, const void* data, const ZEVApplicationServerBase*) {
    handed.push_back(static_cast<const AnchorTestSample*>(static_cast<const ZEVSample*>(data))->responseTime);
    return 0;
}

class ExceptionAnchor : public ::testing::Test {
protected:
    void SetUp() override {
        bound = 3;
        // Installs the configurable bound for every fixture test. TearDown removes it again, so
        // the plain test at the end sees no source.
        ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(configuredBound);
        handed.clear();
    }
    void TearDown() override {
        ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(nullptr);
        // liveBefore is set when the fixture is built, before SetUp. Every sample filed must be
        // freed by the anchor by now, or the counts differ.
        EXPECT_EQ(AnchorTestSample::liveCount(), liveBefore);
    }

    std::unique_ptr<ZEVWorkloadExceptionAnchor> anchor() {
        return std::make_unique<ZEVWorkloadExceptionAnchor>(1, "w1", "w2", 1);
    }
    // The anchor is handed a new sample of type 36 and becomes responsible for freeing it.
    // Interval 1 and id 0 are used unless a test names others.
    void file(ZEVWorkloadExceptionAnchor& a, long long response, unsigned interval = 1, int id = 0) {
        a.saveNewSample(new AnchorTestSample(36, true, id, response), interval);
    }
    // Clears handed, checks returnSamples' result (1 here when something was delivered, 0 when
    // nothing was), and returns the values delivered.
    std::vector<long long> returned(ZEVWorkloadExceptionAnchor& a, ZEVResourceAnchor::_SaveSampleType type,
                                    int expectedResult) {
        handed.clear();
        EXPECT_EQ(a.returnSamples(collect, nullptr, type, nullptr), expectedResult);
        return handed;
    }

    int liveBefore = AnchorTestSample::liveCount();
};

// With bound 3, the threshold is the smallest kept response. After 5, 7 and 9 it is 5. A 7 must
// beat it strictly.
TEST_F(ExceptionAnchor, AFullHistoryKeepsTheSlowest) {
    auto a = anchor();
    for (long long r : {5, 7, 9}) file(*a, r);
    file(*a, 7);  // beats the threshold 5: enters, and the 5 goes
    file(*a, 7);  // equals the new threshold 7: not offered
    file(*a, 4);  // not offered
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::HistoricalSample, 1), (std::vector<long long>{7, 7, 9}));
    // A historical return empties the history, so a second one delivers nothing and returns 0.
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::HistoricalSample, 0), std::vector<long long>{});
}

TEST_F(ExceptionAnchor, ThresholdFallsWhileTheHistoryFills) {
    auto a = anchor();
    file(*a, 9);
    file(*a, 4);
    // While the history is not full every sample enters. The threshold follows the smallest so
    // far: 9, then 4, then 4.
    file(*a, 6);
    // All three entered (thresholds 9, 4, 4): a 5 now beats the threshold 4.
    file(*a, 5);
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::HistoricalSample, 1), (std::vector<long long>{5, 6, 9}));
}

// Of two equal responses the earlier one is evicted first. Delivery is ordered by response, then
// by arrival: ids 2 (5), 4 (6), 3 (8).
TEST_F(ExceptionAnchor, TiesLeaveInArrivalOrder) {
    auto a = anchor();
    file(*a, 5, 1, 1);
    file(*a, 5, 1, 2);
    file(*a, 8, 1, 3);
    file(*a, 6, 1, 4);  // evicts the first 5
    std::vector<int> ids;
    handed.clear();
    // The parms pointer carries the ids vector into the capture-less lambda.
    a->returnSamples(
        [](ZEVSampleCallbackParms* parms, const void* data, const ZEVApplicationServerBase*) -> unsigned {
            reinterpret_cast<std::vector<int>*>(parms)->push_back(
                static_cast<const AnchorTestSample*>(static_cast<const ZEVSample*>(data))->id);
            return 0;
        },
        reinterpret_cast<ZEVSampleCallbackParms*>(&ids), ZEVResourceAnchor::HistoricalSample, nullptr);
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 3}));
}

// Bound 0 keeps no history while the interval is still delivered. A bound of -1 keeps everything.
// setCollectHistorical(0) stops history even with bound 3.
TEST_F(ExceptionAnchor, BoundZeroKeepsNothingAndNegativeIsUnbounded) {
    bound = 0;
    auto none = anchor();
    for (long long r : {1, 2, 3}) file(*none, r);
    EXPECT_EQ(returned(*none, ZEVResourceAnchor::HistoricalSample, 0), std::vector<long long>{});
    EXPECT_EQ(returned(*none, ZEVResourceAnchor::NormalSample, 1), (std::vector<long long>{1, 2, 3}));

    bound = -1;
    auto all = anchor();
    // Each new response is smaller than every earlier one. Any bound would refuse it, so keeping
    // all 50 shows there is no bound.
    for (long long r = 50; r > 0; --r) file(*all, r);
    EXPECT_EQ(returned(*all, ZEVResourceAnchor::HistoricalSample, 1).size(), 50u);

    bound = 3;
    auto quiet = anchor();
    quiet->setCollectHistorical(0);
    file(*quiet, 9);
    EXPECT_EQ(returned(*quiet, ZEVResourceAnchor::HistoricalSample, 0), std::vector<long long>{});
}

TEST_F(ExceptionAnchor, NormalReturnsKeepTheIntervalUntilTheNextOne) {
    auto a = anchor();
    file(*a, 8, 4);
    file(*a, 3, 4);
    // A normal return does not consume the interval, so the same values, sorted, come back twice.
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::NormalSample, 1), (std::vector<long long>{3, 8}));
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::NormalSample, 1), (std::vector<long long>{3, 8}));
    // A sample of a different interval number replaces the whole interval set, even when the
    // number is lower.
    file(*a, 5, 0);  // interval 0 is an interval like any other
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::NormalSample, 1), std::vector<long long>{5});
    EXPECT_EQ(a->getLastSample(), nullptr);
    EXPECT_EQ(a->getLastHistoricalSample(), nullptr);
}

TEST_F(ExceptionAnchor, ObsoleteOnlyWhenNothingIsLeftAndThenRetires) {
    auto a = anchor();
    file(*a, 8, 4);
    // At interval 4 the interval is current: not obsolete. At 5 it is dropped, but the 8 kept as
    // history still keeps the anchor alive.
    EXPECT_EQ(a->dropObsoleteSamples(4), 0);
    EXPECT_EQ(a->dropObsoleteSamples(5), 0);  // the interval is dropped, the history stays
    returned(*a, ZEVResourceAnchor::HistoricalSample, 1);
    EXPECT_EQ(a->dropObsoleteSamples(5), 1);
    a->setLogicallyDeleted();
    EXPECT_EQ(a->isPendingLogicallyDeleted(), 1);
    // A new exception makes it live again.
    file(*a, 2, 6);
    EXPECT_EQ(a->isPendingLogicallyDeleted(), 0);
    EXPECT_EQ(a->isLogicallyDeleted(), 0);
    // Pending and empty at the next sweep: nothing left to deliver, so housekeeping may free it.
    returned(*a, ZEVResourceAnchor::HistoricalSample, 1);
    // Reports obsolete (interval 6 is stale and the history is empty) but does not retire the
    // anchor, because it is no longer pending.
    EXPECT_EQ(a->dropObsoleteSamples(7), 1);
    a->setLogicallyDeleted();
    EXPECT_EQ(a->dropObsoleteSamples(8), 1);
    EXPECT_EQ(a->isLogicallyDeleted(), 1);
    file(*a, 2, 9);
    EXPECT_EQ(a->isLogicallyDeleted(), 0);
}

// The query answers what the housekeeping pass would find and changes nothing: the stale
// interval stays until the pass drops it, and a pending anchor is retired only by the pass.
TEST_F(ExceptionAnchor, IsObsoleteOnlyAsks) {
    auto a = anchor();
    file(*a, 8, 4);
    returned(*a, ZEVResourceAnchor::HistoricalSample, 1);
    a->setLogicallyDeleted();
    // Calling through a const reference shows that isObsolete is a const query.
    const ZEVWorkloadExceptionAnchor& asked = *a;
    EXPECT_EQ(asked.isObsolete(4), 0);
    EXPECT_EQ(asked.isObsolete(5), 1);
    EXPECT_EQ(a->isPendingLogicallyDeleted(), 1);
    EXPECT_EQ(a->isLogicallyDeleted(), 0);
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::NormalSample, 1), std::vector<long long>{8});
    EXPECT_EQ(a->dropObsoleteSamples(5), 1);
    EXPECT_EQ(a->isLogicallyDeleted(), 1);
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::NormalSample, 0), std::vector<long long>{});
}

TEST_F(ExceptionAnchor, OneAnchorPerWorkloadAcrossProcessesAndCloneWithoutSamples) {
    auto a = anchor();
    // Differs only in the first constructor argument and still compares equal: equality and the
    // hash key rest on the two names. The key is the XOR of their hash keys.
    ZEVWorkloadExceptionAnchor otherProcess(2, "w1", "w2", 1);
    EXPECT_TRUE(a->isEqual(&otherProcess));
    EXPECT_EQ(a->getHashKey(), ZEVResourceAnchor::createHashKey("w1") ^ ZEVResourceAnchor::createHashKey("w2"));
    file(*a, 8);
    // The clone has no samples, so its normal return delivers nothing and returns 0.
    std::unique_ptr<ZEVResourceAnchor> copy(a->clone());
    EXPECT_TRUE(copy->isEqual(a.get()));
    handed.clear();
    EXPECT_EQ(copy->returnSamples(collect, nullptr, ZEVResourceAnchor::NormalSample, nullptr), 0);
    // A sample of another type is handed out with the interval but never kept as history.
    a->saveNewSample(new AnchorTestSample(31, true, 0, 99), 1);
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::NormalSample, 1), (std::vector<long long>{8, 99}));
    EXPECT_EQ(returned(*a, ZEVResourceAnchor::HistoricalSample, 1), std::vector<long long>{8});
}

// A plain test with no fixture, so no bound source is installed unless it is cleared here. The
// default bound is then 10.
TEST(ExceptionAnchorBound, DefaultsToTenWithoutAConfiguration) {
    ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(nullptr);
    EXPECT_EQ(ZEVWorkloadExceptionAnchor::getMaxHistoricalRecords(), 10);
}

}  // namespace
