// Worked values and cases of the anchor families that the contract kit does not cover.
#include "AnchorTestSample.h"

#include "agent/anchors/YLTAppSrvOverviewAnchor.h"
#include "agent/anchors/ZEVAFDetailAnchor.h"
#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"
#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/anchors/ZEVContentionByMethodResourceAnchor.h"
#include "agent/anchors/ZEVContentionByWorkloadResourceAnchor.h"
#include "agent/anchors/ZEVGCDetailAnchor.h"
#include "agent/anchors/ZEVHeapObjectReferenceResourceAnchor.h"
#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/anchors/ZEVMessagesAnchor.h"
#include "agent/anchors/ZEVMethodAnchor.h"
#include "agent/anchors/ZEVObjectPoolAnchor.h"
#include "agent/anchors/ZEVServletAnchor.h"
#include "agent/anchors/ZEVWorkloadHeapUsageSummaryResourceAnchor.h"
#include "agent/anchors/ZEVWorkloadSumAnchor.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "platform/rw/RWHashTable.h"
#include "platform/rw/RWIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

unsigned h(const char* text) { return ZEVResourceAnchor::createHashKey(text); }

TEST(DetailAnchors, ChainTheirIdsIntoTheHash) {
    EXPECT_EQ(ZEVAFDetailAnchor(0, 0).getHashKey(), 15979u);
    EXPECT_EQ(ZEVAFDetailAnchor(1234, 5).getHashKey(), 51770u);
    EXPECT_EQ(ZEVGCDetailAnchor(0, 0, 0).getHashKey(), 463391u);
    // A cycle query without an allocation-failure number finds that cycle under every one.
    EXPECT_TRUE(ZEVGCDetailAnchor(9, 3, 7).doesItMatch(ZEVGCDetailAnchor(9, 0, 7)));
    EXPECT_FALSE(ZEVGCDetailAnchor(9, 3, 8).doesItMatch(ZEVGCDetailAnchor(9, 0, 7)));
}

TEST(PmiAnchors, SummaryFlagSelectsByScanOrLookup) {
    ZEVContainerAnchor summary("c", 1), plain("c", 0);
    ZEVContainerAnchor eitherKind("c", -1), onlyPlain("c", 0);
    EXPECT_TRUE(summary.doesItMatch(eitherKind) && plain.doesItMatch(eitherKind));
    EXPECT_EQ(eitherKind.isSpecific(), 0);
    EXPECT_EQ(onlyPlain.isSpecific(), 1);
    EXPECT_TRUE(onlyPlain.isEqual(&plain));
    EXPECT_FALSE(onlyPlain.isEqual(&summary));
    EXPECT_EQ(summary.getHashKey(), plain.getHashKey());  // the flag is not hashed
    EXPECT_EQ(summary.hash(), plain.hash());
    // One-way: the wide query covers the narrow one, not the reverse.
    ZEVContainerAnchor all("", -1);
    EXPECT_TRUE(onlyPlain.doesItMatch(all));
    EXPECT_FALSE(all.doesItMatch(onlyPlain));
    // A clone of a subclass keeps its class.
    ZEVObjectPoolAnchor pool("c", 1);
    std::unique_ptr<ZEVResourceAnchor> copy(pool.clone());
    EXPECT_EQ(copy->isA(), 32736);
    EXPECT_EQ(copy->getSampleType(), 4);
    EXPECT_EQ(std::string(static_cast<ZEVObjectPoolAnchor*>(copy.get())->getContainerName()), "c");
    EXPECT_EQ(static_cast<ZEVObjectPoolAnchor*>(copy.get())->getSummary(), 1);
}

TEST(PmiAnchors, ServletQueriesAlwaysScanAndTypeMinusOneSpansTypes) {
    ZEVServletAnchor jsp("vh", "app", "s", "/p", 1), servlet("vh", "app", "s", "/p", 0);
    ZEVServletAnchor anyType("vh", "app", "s", "/p", -1);
    EXPECT_EQ(anyType.isSpecific(), 0);
    EXPECT_EQ(servlet.isSpecific(), 0);
    EXPECT_TRUE(jsp.doesItMatch(anyType) && servlet.doesItMatch(anyType));
    EXPECT_FALSE(jsp.doesItMatch(servlet));
    EXPECT_EQ(jsp.getHashKey(), h("app") ^ h("s"));
}

TEST(ProfilerAnchors, MethodQueryWithoutSignatureFindsEverySignature) {
    ZEVMethodAnchor stored(1, 2, "com.C", "run", "()V");
    ZEVMethodAnchor query(1, 2, "com.C", "run", nullptr);
    EXPECT_EQ(query.isSpecific(), 0);
    EXPECT_TRUE(stored.doesItMatch(query));
    EXPECT_FALSE(stored.isEqual(&query));
    ZEVMethodAnchor exact(1, 2, "com.C", "run", "()V");
    EXPECT_EQ(exact.isSpecific(), 1);
    EXPECT_EQ(exact.getHashKey(), h("com.C") ^ h("run"));
}

TEST(WorkloadAnchors, KeysTheirFamiliesAsTheirRulesSay) {
    // Summaries ignore the process id; swapped names hash alike but differ.
    ZEVWorkloadSumAnchor a(1, "x", "y", 1), b(2, "x", "y", 1), swapped(1, "y", "x", 1), same(1, "n", "n", 1);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_EQ(a.getHashKey(), swapped.getHashKey());
    EXPECT_FALSE(a.isEqual(&swapped));
    EXPECT_EQ(same.getHashKey(), 0u);
    // In-flight work ids differing only above 32 bits hash alike and differ.
    ZEVInflightSummaryAnchor low(1, "x", "y", "t", 5, 1), high(1, "x", "y", "t", 5 + (1LL << 32), 1);
    EXPECT_EQ(low.getHashKey(), high.getHashKey());
    EXPECT_FALSE(low.isEqual(&high));
    // A query without a workload type or second name is no exact key: it scans and finds.
    ZEVInflightSummaryAnchor open(1, "x", "", "t", 5, 0);
    EXPECT_EQ(open.isSpecific(), 0);
    EXPECT_TRUE(low.doesItMatch(open));
    // The overview is never obsolete; messages anchors are all equal and hash to 0.
    YLTAppSrvOverviewAnchor overview(1, "k1", "k2");
    EXPECT_EQ(overview.isObsolete(12345), 0);
    ZEVMessagesAnchor m1, m2;
    EXPECT_TRUE(m1.isEqual(&m2));
    EXPECT_EQ(m1.getHashKey(), 0u);
}

using Pairs = std::vector<std::pair<int, std::string>>;

// Every pair of a poll set, numbers as decimal text, ordered by key (pairs of one key stay
// in the order they were defined).
Pairs pairsOf(ZEVKeyValueSet* set) {
    Pairs pairs;
    if (set == nullptr) return pairs;
    std::unique_ptr<RWIterator> it(set->createIterator());
    while (RWCollectable* item = (*it)()) {
        auto* pair = static_cast<ZEVKeyValueSet::ZEVKeyValuePair*>(item);
        pairs.emplace_back(pair->getKey(), pair->getKeyType() == ZEVKeyValueSet::ZEVKeyValuePair::StringValue
                                               ? std::string(pair->getStringValue())
                                               : std::to_string(pair->getIntValue()));
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    delete set;
    return pairs;
}

TEST(HeapAnalysisAnchors, PollParametersNameWhatTheQueryGives) {
    struct Case {
        const char* what;
        std::unique_ptr<ZEVResourceAnchor> query;
        Pairs expected;
    };
    std::vector<Case> cases;
    cases.push_back({"open summary", std::make_unique<ZEVClassHeapUsageSummaryResourceAnchor>("", 0), {}});
    cases.push_back({"named summary", std::make_unique<ZEVClassHeapUsageSummaryResourceAnchor>("C", 0),
                     {{10, "C"}}});
    cases.push_back({"detail with only a line", std::make_unique<ZEVClassHeapUsageDetailResourceAnchor>(
                                                    "C", 1, 0, nullptr, nullptr, nullptr, nullptr, 12),
                     {{10, "C"}}});
    cases.push_back({"open detail with only a line", std::make_unique<ZEVClassHeapUsageDetailResourceAnchor>(
                                                         "", 1, 0, "", "", "", "", 12),
                     {}});
    cases.push_back({"detail", std::make_unique<ZEVClassHeapUsageDetailResourceAnchor>("C", 1, 2, "w1", "", "AC",
                                                                                       "am", 12),
                     {{10, "C"}, {700, "2"}, {701, "w1"}, {1006, "AC"}, {1007, "am"}, {1009, "12"}}});
    cases.push_back({"reference with only a line",
                     std::make_unique<ZEVHeapObjectReferenceResourceAnchor>("C", 1, 0, "", "", "", "", 0, 12, "", 0,
                                                                            "", "", "", "", 0, 0),
                     {{10, "C"}, {1009, "12"}}});
    cases.push_back({"reference with only a search time",
                     std::make_unique<ZEVHeapObjectReferenceResourceAnchor>("", 0, 0, "", "", "", "", 0, 0, "", 0,
                                                                            "", "", "", "", 0, 30),
                     {{40, "30"}}});
    cases.push_back({"reference naming a line twice",
                     std::make_unique<ZEVHeapObjectReferenceResourceAnchor>("C", 1, 0, "w1", nullptr, nullptr,
                                                                            nullptr, -1, 12, "R", 3, "rw1", "",
                                                                            "RA", "", 8, 30),
                     {{10, "C"},
                      {40, "30"},
                      {701, "w1"},
                      {1009, "12"},
                      {1009, "12"},
                      {1010, "R"},
                      {1011, "-1"},
                      {1012, "3"},
                      {1013, "rw1"},
                      {1015, "RA"},
                      {1017, "8"}}});
    cases.push_back({"workload heap usage", std::make_unique<ZEVWorkloadHeapUsageSummaryResourceAnchor>(
                                                "C", 1, "w1", "w2", 1),
                     {}});
    for (Case& c : cases) EXPECT_EQ(pairsOf(c.query->getAdditionalPollParameters()), c.expected) << c.what;
}

TEST(HeapAnalysisAnchors, KeysAndSearchTime) {
    ZEVClassHeapUsageDetailResourceAnchor nulls("C", 1, 2, nullptr, nullptr, nullptr, nullptr, 3);
    ZEVClassHeapUsageDetailResourceAnchor empties("C", 1, 2, "", "", "", "", 3);
    EXPECT_TRUE(nulls.isEqual(&empties));
    EXPECT_EQ(nulls.hash(), empties.hash());
    ZEVClassHeapUsageSummaryResourceAnchor summary("C", 1);
    EXPECT_FALSE(summary.isEqual(&nulls));
    EXPECT_FALSE(summary.doesItMatch(nulls));
    EXPECT_FALSE(nulls.doesItMatch(summary));

    auto reference = [](int searchTime, int referenceType) {
        return ZEVHeapObjectReferenceResourceAnchor("C", 1, 1, "a", "b", "c", "d", referenceType, 5, "R", 1, "e",
                                                    "f", "g", "h", 6, searchTime);
    };
    ZEVHeapObjectReferenceResourceAnchor quick = reference(10, -1), slow = reference(99, -1);
    EXPECT_TRUE(quick.isEqual(&slow));
    EXPECT_EQ(quick.hash(), slow.hash());
    EXPECT_EQ(quick.isSpecific(), 1);
    ZEVHeapObjectReferenceResourceAnchor anyType = reference(0, 0);
    EXPECT_TRUE(quick.doesItMatch(anyType));
    EXPECT_FALSE(anyType.doesItMatch(quick));
}

TEST(LockAnalysisAnchors, WorkloadPairsAreUnordered) {
    ZEVContentionByMethodResourceAnchor ab(1, "C", "m", 1, "a1", "a2", 2, "b1", "b2", "L");
    ZEVContentionByMethodResourceAnchor ba(1, "C", "m", 2, "b1", "b2", 1, "a1", "a2", "L");
    EXPECT_TRUE(ab.isEqual(&ba));
    EXPECT_TRUE(ba.isEqual(&ab));
    EXPECT_EQ(ab.getHashKey(), ba.getHashKey());
    EXPECT_EQ(ab.hash(), ba.hash());
    EXPECT_EQ(ab.isSpecific(), 1);
    // Naming one workload finds it in either position.
    ZEVContentionByMethodResourceAnchor onlyB(0, "", "", 2, "b1", "b2", 0, "", "", "");
    EXPECT_TRUE(ab.doesItMatch(onlyB));
    EXPECT_TRUE(ba.doesItMatch(onlyB));
    ZEVContentionByMethodResourceAnchor mixed(1, "C", "m", 1, "a1", "b2", 2, "b1", "a2", "L");
    EXPECT_FALSE(ab.isEqual(&mixed));  // a workload is its type and both names together
    // Only the class name or the types differ: one hash, two resources.
    ZEVContentionByMethodResourceAnchor otherClass(1, "D", "m", 1, "a1", "a2", 2, "b1", "b2", "L");
    EXPECT_EQ(ab.getHashKey(), otherClass.getHashKey());
    EXPECT_FALSE(ab.isEqual(&otherClass));
    // A zero hash falls back to the process id, method and lock class.
    ZEVContentionByMethodResourceAnchor zero(0, "", "", 0, "", "", 0, "", "", "");
    EXPECT_EQ(zero.getHashKey(), 0u);
    ZEVContentionByMethodResourceAnchor cancels(7, "C", "m", 1, "x", "x", 1, "", "", "L");
    EXPECT_EQ(cancels.getHashKey(), 7u ^ h("m") ^ h("L"));
    ZEVContentionByMethodResourceAnchor foldsToZero(h("w") ^ h("m") ^ h("L"), "C", "m", 1, "w", "", 1, "", "", "L");
    EXPECT_EQ(foldsToZero.getHashKey(), foldsToZero.getProcessId() ^ h("m") ^ h("L"));

    ZEVContentionByWorkloadResourceAnchor xy(1, "w", "v", 1, "X", "x", "Y", "y", "L");
    ZEVContentionByWorkloadResourceAnchor yx(1, "w", "v", 1, "Y", "y", "X", "x", "L");
    EXPECT_TRUE(xy.isEqual(&yx));
    EXPECT_EQ(xy.getHashKey(), yx.getHashKey());
    EXPECT_EQ(xy.hash(), yx.hash());
    ZEVContentionByWorkloadResourceAnchor onlyY(0, "", "", 0, "Y", "", "", "", "");
    EXPECT_TRUE(xy.doesItMatch(onlyY) && yx.doesItMatch(onlyY));
}

// The longest bucket when each value goes into bucket value % buckets, as in the store.
std::size_t longestBucket(const std::vector<unsigned>& values, std::size_t buckets) {
    std::vector<std::size_t> lengths(buckets);
    std::size_t longest = 0;
    for (unsigned value : values) longest = std::max(longest, ++lengths[value % buckets]);
    return longest;
}

// Resources whose names differ in a few digits, or whose fixed hash keys cancel, crowd a few
// buckets by their hash keys (digits XOR into the low bits); the store indexes them by a
// hash of their whole keys, so at the store's load (at most two per bucket, buckets a power
// of two) no bucket holds more than a handful, an equal anchor built anew finds its own, and
// equal anchors still hash alike.
TEST(IndexHash, SpreadsResourcesWhoseHashKeysCollide) {
    using Make = std::function<ZEVResourceAnchor*(int)>;
    struct Case {
        const char* what;
        int count;
        Make make;
        std::size_t hashKeyBucket;  // the longest bucket by getHashKey at least
    };
    const Case cases[] = {
        {"methods named as one server reports them", 10000,
         [](int m) {
             const std::string cls = "com/shop/Class" + std::to_string(m / 100);
             const std::string method = "method" + std::to_string(m);
             return new ZEVMethodAnchor(4711, static_cast<unsigned>(m % 50), cls.c_str(), method.c_str(), "()V");
         },
         100},
        {"workload pairs in both orders and with equal names", 10000,
         [](int i) {
             const std::string first = "w" + std::to_string(i / 100), second = "w" + std::to_string(i % 100);
             return new ZEVWorkloadSumAnchor(1, first.c_str(), second.c_str(), 1);
         },
         900},
        {"in-flight work ids differing above 32 bits", 1000,
         [](int i) { return new ZEVInflightSummaryAnchor(1, "x", "y", "t", 5 + (static_cast<long long>(i) << 32), 1); },
         1000},
        {"contention pairs whose names cancel", 1000,
         [](int i) {
             const std::string name = "a" + std::to_string(i);
             return new ZEVContentionByMethodResourceAnchor(1, "C", "m", 1, name.c_str(), name.c_str(), 2, "b", "b",
                                                            "L");
         },
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t buckets = 64;
        while (static_cast<std::size_t>(c.count) > 2 * buckets) buckets *= 2;
        std::vector<std::unique_ptr<ZEVResourceAnchor>> filed;
        std::vector<unsigned> hashKeys, hashes;
        RWHashTable table(buckets);
        for (int i = 0; i < c.count; ++i) {
            filed.emplace_back(c.make(i));
            hashKeys.push_back(filed.back()->getHashKey());
            hashes.push_back(filed.back()->hash());
            table.insert(filed.back().get());
        }
        EXPECT_GE(longestBucket(hashKeys, buckets), c.hashKeyBucket);
        EXPECT_LE(longestBucket(hashes, buckets), 12u);
        // A 32-bit hash of this many distinct keys leaves a collision or two at most.
        EXPECT_GE(std::set<unsigned>(hashes.begin(), hashes.end()).size(), static_cast<std::size_t>(c.count) - 2);
        for (int i = 0; i < c.count; ++i) {
            std::unique_ptr<ZEVResourceAnchor> probe(c.make(i));
            ASSERT_TRUE(probe->isEqual(filed[i].get()));
            EXPECT_EQ(probe->hash(), filed[i]->hash());
            EXPECT_EQ(table.find(probe.get()), filed[i].get());
        }
    }
}

}  // namespace
