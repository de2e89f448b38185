// The anchor base: the string hash, the filing rules, the delete states and the returns.
#include "AnchorTestSample.h"

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/anchors/ZEVResourceAnchor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The type handed to every sample that sample() builds; the anchors themselves are built with the
// library's sample types.
const int Type = 7;

// Allocates with new and never frees: each anchor takes the sample over, and the fixture's live
// count catches any that an anchor keeps neither as latest nor as history and also fails to
// delete. Samples are interval samples unless false is passed.
AnchorTestSample* sample(int id, bool interval = true) { return new AnchorTestSample(Type, interval, id); }

// Null both when the anchor holds no latest sample and when it holds one of another class, so
// callers assert non-null before reading fields.
const AnchorTestSample* latest(const ZEVResourceAnchor& anchor) {
    return dynamic_cast<const AnchorTestSample*>(anchor.getLastSample());
}

// Null means the anchor keeps no historical sample, which several rows of the transition table
// expect.
const AnchorTestSample* history(ZEVResourceAnchor& anchor) {
    return dynamic_cast<const AnchorTestSample*>(anchor.getLastHistoricalSample());
}

// What a callback saw: the ids, and whether each sample still answered its own id while
// the callback ran (a freed copy would not, and the address sanitizer would report it).
struct Seen {
    // Ids in the order the callback was called.
    std::vector<int> ids;
    // Parallel to ids: whether the sample reported its rates as calculated while the callback held
    // it.
    std::vector<bool> ratesReady;
    // Only the last server pointer passed is kept; it is compared, never dereferenced.
    const ZEVApplicationServerBase* server = nullptr;
};

// parms is really the Seen that returnAs passed, cast back; data is a ZEVSample cast down to the
// test sample. The sample is read during the call, so the anchor must keep it alive until the
// callback returns.
unsigned record(ZEVSampleCallbackParms* parms, const void* data, const ZEVApplicationServerBase* server) {
    Seen* seen = reinterpret_cast<Seen*>(parms);
    const AnchorTestSample* s = static_cast<const AnchorTestSample*>(static_cast<const ZEVSample*>(data));
    seen->ids.push_back(s->id);
    seen->ratesReady.push_back(s->wereRatesCalculated() != 0);
    seen->server = server;
    return 0;
}

// The Seen doubles as the server pointer so that a test can check the anchor forwards it
// unchanged; the result is what returnSamples answers, 0 or 1 in these tests.
int returnAs(ZEVResourceAnchor& anchor, ZEVResourceAnchor::_SaveSampleType type, Seen& seen) {
    return anchor.returnSamples(record, reinterpret_cast<ZEVSampleCallbackParms*>(&seen), type,
                                reinterpret_cast<const ZEVApplicationServerBase*>(&seen));
}

// Each test must leave exactly as many live test samples as it found, so every sample an anchor
// replaces, merges, clones or drops has to be deleted.
class AnchorBase : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(AnchorTestSample::liveCount(), liveBefore) << "a sample leaked"; }
    // Initialised when the fixture is constructed, before the test body creates any sample.
    int liveBefore = AnchorTestSample::liveCount();
};

// The expected values follow from big-endian 4-byte words, zero-padded and XORed: "abcd" is
// 0x61626364, and "abcde" folds "abcd" with the last four bytes "bcde", giving 0x61626364 ^
// 0x62636465 = 0x03010701.
TEST(CreateHashKey, FollowsTheWorkedValues) {
    struct Case {
        const char* key;
        unsigned hash;
    } cases[] = {
        {"", 0u},
        {"ab", 0x61620000u},
        {"abcd", 0x61626364u},   // four bytes are not folded onto themselves
        {"abcde", 0x03010701u},  // the two groups overlap
        {"abcdef", 0x02060602u},
        {"a", 0x61000000u},
        {"abcdefgh", 0x61626364u ^ 0x65666768u},
    };
    // Likewise "abcdef" is "abcd" ^ "cdef" = 0x02060602, and "ab" is padded to 0x61620000.
    for (const Case& c : cases) EXPECT_EQ(ZEVResourceAnchor::createHashKey(c.key), c.hash) << c.key;
    // A null key hashes like the empty key.
    EXPECT_EQ(ZEVResourceAnchor::createHashKey(nullptr), 0u);
    // High bytes count as unsigned, and the hash reads no byte beyond the key.
    const char high[] = {'\xff', '\x80', 'x'};
    // The explicit length of 2 stops before 'x'; 0xFF in the top byte shows the bytes are read
    // unsigned, not sign-extended.
    EXPECT_EQ(ZEVResourceAnchor::createHashKey(high, 2), 0xFF800000u);
    // 1000 bytes make 250 equal words, and an even number of equal words XORs to 0.
    EXPECT_EQ(ZEVResourceAnchor::createHashKey(std::string(1000, 'z').c_str()), 0u);
}

// A query matches only when the sample type is the same and its name is either empty or the stored
// name exactly; case counts, so "a" does not find "A".
TEST_F(AnchorBase, MatchesBySampleTypeAndExactName) {
    ZEVResourceAnchor stored7(ZEVSample::DBConnectPoolSampleType, "A");
    ZEVResourceAnchor stored8(ZEVSample::ApplicationSampleType, "A");
    ZEVResourceAnchor anyOf7(ZEVSample::DBConnectPoolSampleType, "");
    ZEVResourceAnchor lower(ZEVSample::DBConnectPoolSampleType, "a");
    EXPECT_TRUE(stored7.doesItMatch(anyOf7));
    EXPECT_FALSE(stored8.doesItMatch(anyOf7));
    EXPECT_FALSE(stored7.doesItMatch(lower));
    EXPECT_FALSE(anyOf7.doesItMatch(stored7));  // the stored side holds no wildcard
    EXPECT_EQ(anyOf7.isSpecific(), 0);
    EXPECT_EQ(stored7.isSpecific(), 1);
    // The class id is checked literally, as callers compare it.
    EXPECT_EQ(stored7.isA(), 32761);
}

// The clone keeps the name, the cached hash and the hash key, and deep-copies the sample, but
// starts active with interval id 0 even though the source was marked deleted.
TEST_F(AnchorBase, CopyKeepsTheCachedHashAndClonesTheSamples) {
    ZEVAppServerAnchor server("server1");
    server.saveNewSample(new AnchorTestSample(1, false, 3), 9);
    server.setLogicallyDeleted();
    const unsigned hash = server.hash();
    EXPECT_EQ(server.getHashKey(), ZEVResourceAnchor::createHashKey("server1"));

    // The unique_ptr frees the clone, and with it the cloned sample, before the fixture counts
    // live samples.
    std::unique_ptr<ZEVResourceAnchor> copy(server.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->isA(), 32759);
    EXPECT_EQ(std::string(copy->getResourceName()), "server1");
    EXPECT_EQ(copy->hash(), hash);
    EXPECT_EQ(copy->getHashKey(), server.getHashKey());
    ASSERT_NE(latest(*copy), nullptr);
    EXPECT_NE(latest(*copy), latest(server));  // a clone, not the same sample
    EXPECT_EQ(latest(*copy)->id, 3);
    EXPECT_EQ(copy->isPendingLogicallyDeleted(), 0);
    EXPECT_EQ(copy->isLogicallyDeleted(), 0);
    EXPECT_EQ(copy->isObsolete(0), 0);  // interval id starts at 0
}

// Under id 0 the second sample replaces the first outright; the first must be deleted, or the
// fixture reports a leak.
TEST_F(AnchorBase, IntervalIdZeroNeverMerges) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1), 0);
    anchor.saveNewSample(sample(2), 0);
    ASSERT_NE(latest(anchor), nullptr);
    EXPECT_EQ(latest(anchor)->id, 2);
    EXPECT_TRUE(latest(anchor)->merged.empty());
    EXPECT_EQ(anchor.isObsolete(0), 0);
}

// Under the same non-zero id the second sample is merged into the first, which stays latest and is
// reset once; the rates are computed twice, the last time after the merge.
TEST_F(AnchorBase, SameIntervalMergesAndMakesTheRatesReadyAgain) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1), 5);
    anchor.saveNewSample(sample(2), 5);
    const AnchorTestSample* first = latest(anchor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->merged, std::vector<int>{2});
    EXPECT_EQ(first->resets, 1);
    // Recomputed under the filing lock, so that a normal return only reads.
    EXPECT_NE(first->wereRatesCalculated(), 0);
    EXPECT_EQ(first->rateComputations, 2);
    // The interval's history took the second part too.
    ASSERT_NE(history(anchor), nullptr);
    EXPECT_EQ(history(anchor)->merged, std::vector<int>{2});
    // The anchor is obsolete for a later interval id than the one it last saved under.
    EXPECT_EQ(anchor.isObsolete(5), 0);
    EXPECT_EQ(anchor.isObsolete(6), 1);
}

// Sample 2 arrives in a new interval, so its rates are taken against sample 1, which it replaces.
TEST_F(AnchorBase, ANewIntervalComputesRatesAgainstThePreviousSample) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1, false), 5);
    anchor.saveNewSample(sample(2, false), 6);
    EXPECT_EQ(latest(anchor)->previousIdAtRates, 1);
    EXPECT_EQ(history(anchor), nullptr);  // cumulative samples keep no running history
}

// The delete states and every transition between them, one row per transition.
enum State { Active, Pending, Deleted };
// The events a row can apply; new-interval saves use id 6 and same-interval saves id 5, matching
// the set-up's id 5.
enum Event { MarkDeleted, ResetHistory, SaveHistorical, SaveNewInterval, SaveSameInterval };

// One row: from this state, under this event, with interval or cumulative samples, the anchor must
// end in the target state and pass sideEffects.
struct Transition {
    State from;
    Event event;
    bool intervalSamples;
    State to;
    std::function<void(ZEVResourceAnchor&)> sideEffects;
    // Reaches the state another way than the usual set-up.
    std::function<void(ZEVResourceAnchor&)> prepare = nullptr;
};

// Both flags set together is never valid; Deleted is checked first so the result stays defined
// even then.
State stateOf(const ZEVResourceAnchor& anchor) {
    EXPECT_FALSE(anchor.isPendingLogicallyDeleted() && anchor.isLogicallyDeleted());
    if (anchor.isLogicallyDeleted()) return Deleted;
    return anchor.isPendingLogicallyDeleted() ? Pending : Active;
}

TEST_F(AnchorBase, DeleteStateTransitions) {
    auto none = [](ZEVResourceAnchor&) {};
    // For example the Pending row under ResetHistory ends Deleted with no history, which is also
    // how the default set-up reaches Deleted.
    const std::vector<Transition> table = {
        {Active, MarkDeleted, true, Pending, none},
        {Pending, MarkDeleted, true, Pending, none},
        {Deleted, MarkDeleted, true, Deleted, none},
        {Pending, ResetHistory, true, Deleted, [](ZEVResourceAnchor& a) { EXPECT_EQ(history(a), nullptr); }},
        {Pending, SaveHistorical, false, Deleted,
         [](ZEVResourceAnchor& a) {
             ASSERT_NE(history(a), nullptr);
             EXPECT_EQ(history(a)->id, 50);
             // A pending anchor that takes a historical sample gives up its latest one.
             EXPECT_EQ(a.getLastSample(), nullptr);
         }},
        {Deleted, SaveHistorical, false, Active,
         [](ZEVResourceAnchor& a) { EXPECT_EQ(history(a), nullptr); }},  // the offered sample is deleted
        {Active, SaveHistorical, false, Active,
         [](ZEVResourceAnchor& a) {
             ASSERT_NE(history(a), nullptr);
             EXPECT_EQ(history(a)->id, 50);
             // An active anchor keeps its latest sample beside the new history.
             EXPECT_NE(a.getLastSample(), nullptr);
         }},
        {Pending, SaveNewInterval, false, Active,
         [](ZEVResourceAnchor& a) {
             EXPECT_EQ(latest(a)->id, 60);
             EXPECT_EQ(history(a), nullptr);           // a cumulative sample drops the history
             EXPECT_EQ(latest(a)->rateComputations, 0);  // and gets no rates against a stale sample
         }},
        {Deleted, SaveNewInterval, false, Active,
         [](ZEVResourceAnchor& a) {
             EXPECT_EQ(latest(a)->id, 60);
             EXPECT_EQ(history(a), nullptr);
             EXPECT_EQ(latest(a)->rateComputations, 0);
         },
         // Deleted after handing out a history copy, which it keeps.
         [](ZEVResourceAnchor& a) {
             // Pending plus a historical sample ends Deleted still holding that history, which the
             // default set-up would have reset.
             a.saveNewSample(sample(8, false), 5);
             a.setLogicallyDeleted();
             a.saveNewHistoricalSample(sample(3, false));
             ASSERT_NE(history(a), nullptr);
         }},
        {Deleted, SaveNewInterval, true, Active,
         [](ZEVResourceAnchor& a) {
             EXPECT_EQ(latest(a)->id, 60);
             // Sample 60 is accumulated into history 3 rather than replacing it.
             ASSERT_NE(history(a), nullptr);  // an interval sample keeps and feeds the history
             EXPECT_EQ(history(a)->id, 3);
             EXPECT_EQ(history(a)->accumulated, std::vector<int>{60});
         },
         [](ZEVResourceAnchor& a) {
             // Same route as above but with interval samples, so the history can take later
             // samples.
             a.saveNewSample(sample(1, true), 5);
             a.setLogicallyDeleted();
             a.saveNewHistoricalSample(sample(3, true));
         }},
        {Active, SaveSameInterval, true, Active, [](ZEVResourceAnchor& a) { EXPECT_EQ(latest(a)->merged.size(), 1u); }},
        {Pending, SaveSameInterval, true, Pending,
         [](ZEVResourceAnchor& a) { EXPECT_EQ(latest(a)->merged.size(), 1u); }},
        {Deleted, SaveSameInterval, true, Deleted, none},
    };
    // Every row starts from a fresh anchor, so rows cannot affect one another.
    for (const Transition& t : table) {
        SCOPED_TRACE(::testing::Message() << "from " << t.from << " event " << t.event << " interval "
                                          << t.intervalSamples);
        ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
        if (t.prepare) {
            t.prepare(anchor);
        } else {
            // Cumulative rows also hold history 2; setLogicallyDeleted gives Pending, and
            // resetHistoricalSample takes Pending on to Deleted.
            anchor.saveNewSample(sample(1, t.intervalSamples), 5);
            if (!t.intervalSamples) anchor.saveNewHistoricalSample(sample(2, false));
            if (t.from != Active) anchor.setLogicallyDeleted();
            if (t.from == Deleted) anchor.resetHistoricalSample();
        }
        // A row whose set-up misses its start state would test nothing, so it stops here.
        ASSERT_EQ(stateOf(anchor), t.from);
        switch (t.event) {
            case MarkDeleted: anchor.setLogicallyDeleted(); break;
            case ResetHistory: anchor.resetHistoricalSample(); break;
            case SaveHistorical: anchor.saveNewHistoricalSample(sample(50, false)); break;
            case SaveNewInterval: anchor.saveNewSample(sample(60, t.intervalSamples), 6); break;
            case SaveSameInterval: anchor.saveNewSample(sample(70, t.intervalSamples), 5); break;
        }
        EXPECT_EQ(stateOf(anchor), t.to);
        // Side effects are checked only after the state, on the anchor as the event left it.
        t.sideEffects(anchor);
    }
}

// With no sample saved, both request kinds answer 0 and never call the callback.
TEST_F(AnchorBase, FreshAnchorOffersNothing) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::NormalSample, seen), 0);
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 0);
    EXPECT_TRUE(seen.ids.empty());
}

// Two saves under id 5 merge, so the one sample handed out is 1, with rates already computed.
TEST_F(AnchorBase, NormalReturnHandsTheLatestSampleWithRatesReady) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1), 5);
    anchor.saveNewSample(sample(2), 5);
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::NormalSample, seen), 1);
    EXPECT_EQ(seen.ids, std::vector<int>{1});
    EXPECT_EQ(seen.ratesReady, std::vector<bool>{true});
    EXPECT_EQ(seen.server, reinterpret_cast<const ZEVApplicationServerBase*>(&seen));
    // Returning does not consume the sample.
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::NormalSample, seen), 1);
}

// A pending anchor refuses normal requests, hands its sample to a historical one and becomes
// Deleted.
TEST_F(AnchorBase, PendingAnchorAnswersHistoricalRequestsOnly) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1), 5);
    anchor.setLogicallyDeleted();
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::NormalSample, seen), 0);
    EXPECT_TRUE(seen.ids.empty());
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 1);
    EXPECT_EQ(seen.ids, std::vector<int>{1});
    EXPECT_EQ(stateOf(anchor), Deleted);
}

// The history begins as a copy of sample 1 and is kept through the move to interval 6; a
// historical request hands it over once and drops it.
TEST_F(AnchorBase, HistoricalReturnOfIntervalSamplesHandsOverAndResets) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1), 5);
    anchor.saveNewSample(sample(2), 6);
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 1);
    ASSERT_EQ(seen.ids.size(), 1u);
    EXPECT_EQ(seen.ids[0], 1);  // the history began as a copy of the first sample ...
    EXPECT_EQ(seen.ratesReady, std::vector<bool>{true});
    EXPECT_EQ(history(anchor), nullptr);  // ... and is gone once handed out
    // Nothing accumulated since: a historical request answers 1 and calls nothing.
    Seen again;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, again), 1);
    EXPECT_TRUE(again.ids.empty());
    EXPECT_EQ(stateOf(anchor), Active);
}

// Without history collection, a historical request on a pending interval anchor answers 1, calls
// nothing and leaves it pending.
TEST_F(AnchorBase, PendingIntervalAnchorWithoutHistoryStaysPending) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.setCollectHistorical(0);
    anchor.saveNewSample(sample(1), 5);
    anchor.setLogicallyDeleted();
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 1);
    EXPECT_TRUE(seen.ids.empty());
    EXPECT_EQ(stateOf(anchor), Pending);
}

// For cumulative samples each historical request copies the latest sample into the history and
// keeps it, so the next copy's rates run from the previous request: -1 at first, then 1.
TEST_F(AnchorBase, HistoricalReturnOfCumulativeSamplesKeepsARateBaseline) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(sample(1, false), 5);
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 1);
    EXPECT_EQ(seen.ids, std::vector<int>{1});
    ASSERT_NE(history(anchor), nullptr);
    EXPECT_EQ(history(anchor)->previousIdAtRates, -1);  // the first copy has no baseline

    anchor.saveNewSample(sample(2, false), 6);
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 1);
    EXPECT_EQ(seen.ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(history(anchor)->id, 2);
    EXPECT_EQ(history(anchor)->previousIdAtRates, 1);  // rates since the previous request
}

// With history off the copy is deleted after the callback, and a pending anchor also drops its
// latest sample, leaving nothing held.
TEST_F(AnchorBase, CumulativeCopyThatIsNotKeptStaysValidThroughTheCallback) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.setCollectHistorical(0);
    anchor.saveNewSample(sample(4, false), 5);
    anchor.setLogicallyDeleted();
    Seen seen;
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::HistoricalSample, seen), 1);
    EXPECT_EQ(seen.ids, std::vector<int>{4});
    EXPECT_EQ(history(anchor), nullptr);
    EXPECT_EQ(anchor.getLastSample(), nullptr);  // a pending anchor drops its latest sample
    EXPECT_EQ(stateOf(anchor), Deleted);
    // Deleted anchors are skipped by servers, but a return still answers as the rules say.
    EXPECT_EQ(returnAs(anchor, ZEVResourceAnchor::NormalSample, seen), 0);
}

// A fresh anchor has interval id 0, and marking it deleted does not change which ids count as
// obsolete.
TEST_F(AnchorBase, ObsoleteReadsOnlyTheIntervalId) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    EXPECT_EQ(anchor.isObsolete(0), 0);
    EXPECT_EQ(anchor.isObsolete(3), 1);
    anchor.saveNewSample(sample(1), 3);
    anchor.setLogicallyDeleted();
    EXPECT_EQ(anchor.isObsolete(3), 0);
    EXPECT_EQ(anchor.isObsolete(4), 1);
    EXPECT_EQ(anchor.getAdditionalPollParameters(), nullptr);
}

}  // namespace
