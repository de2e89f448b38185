// The per-type anchor store of a server: walk order, lookups, removal and growth.
#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/appserver/ZEVResourceAnchorTable.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

ZEVResourceAnchor* anchor(int type, const std::string& name) {
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(type), name.c_str());
}

std::vector<int> walkTypes(ZEVResourceAnchorTableIterator& walk) {
    std::vector<int> types;
    while (RWCollectable* item = walk()) types.push_back(static_cast<ZEVResourceAnchor*>(item)->getSampleType());
    return types;
}

TEST(ResourceAnchorTable, ANewTableIsEmpty) {
    ZEVResourceAnchorTable table;
    ZEVResourceAnchor probe(ZEVSample::ServletSampleType, "s");
    EXPECT_EQ(table.find(&probe), nullptr);
    ZEVResourceAnchorTableIterator walk(table);
    EXPECT_EQ(walk(), nullptr);
    EXPECT_EQ(walk.key(), nullptr);
    EXPECT_EQ(table.isA(), 32732u);
}

TEST(ResourceAnchorTable, WalksInAscendingTypeOrderAndResets) {
    ZEVResourceAnchorTable table;
    for (int type : {9, 2, 67, 2, 9}) table.insert(anchor(type, "r" + std::to_string(table.entries())));
    ZEVResourceAnchorTableIterator walk(table);
    EXPECT_EQ(walkTypes(walk), (std::vector<int>{2, 2, 9, 9, 67}));
    EXPECT_EQ(walk(), nullptr);  // stays at the end
    walk.reset();
    RWCollectable* first = walk();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(walk.key(), first);
    EXPECT_EQ(static_cast<ZEVResourceAnchor*>(first)->getSampleType(), 2);
    ZEVResourceAnchor target(static_cast<ZEVSample::_SampleType>(67), "r2");
    walk.reset();
    RWCollectable* found = walk.findNext(&target);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isEqual(&target));
    EXPECT_EQ(walk.findNext(&target), nullptr);
}

TEST(ResourceAnchorTable, RemovingFindsOnlyEqualAnchorsOfTheSameType) {
    ZEVResourceAnchorTable table;
    table.insert(anchor(9, "same"));
    table.insert(anchor(7, "same"));  // equal keys, another type: both filed
    EXPECT_EQ(table.entries(), 2u);
    ZEVResourceAnchor missing(ZEVSample::ServletSampleType, "other");
    table.removeAndDestroy(&missing);
    EXPECT_EQ(table.entries(), 2u);
    ZEVResourceAnchor nine(ZEVSample::ServletSampleType, "same");
    ASSERT_NE(table.find(&nine), nullptr);
    table.removeAndDestroy(&nine);
    EXPECT_EQ(table.find(&nine), nullptr);
    ZEVResourceAnchor seven(ZEVSample::DBConnectPoolSampleType, "same");
    EXPECT_NE(table.find(&seven), nullptr);
}

TEST(ResourceAnchorTable, TypesOutsideTheTableAreNeverFiled) {
    ZEVResourceAnchorTable table;
    std::unique_ptr<ZEVResourceAnchor> outside(anchor(82, "x"));
    EXPECT_EQ(table.insert(outside.get()), nullptr);
    EXPECT_EQ(table.find(outside.get()), nullptr);
    table.removeAndDestroy(outside.get());
    EXPECT_EQ(table.entries(), 0u);
    EXPECT_EQ(table.getIteratorForSampleType(static_cast<ZEVSample::_SampleType>(82)), nullptr);
}

TEST(ResourceAnchorTable, WalkGoesOnAfterRemovingTheCurrentAnchor) {
    ZEVResourceAnchorTable table;
    for (int i = 0; i < 10; ++i) table.insert(anchor(10, "t" + std::to_string(i)));
    ZEVResourceAnchorTableIterator walk(table);
    int seen = 0;
    while (RWCollectable* item = walk()) {
        ++seen;
        if (seen % 2 == 0) delete walk.remove();
        (void)item;
    }
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(table.entries(), 5u);
}

TEST(ResourceAnchorTable, BucketsGrowSoLookupsStayShort) {
    ZEVResourceAnchorTable table;
    const int count = 100000;
    for (int i = 0; i < count; ++i) table.insert(anchor(10, "thread-" + std::to_string(i)));
    RWHashTable& threads = table.tableFor(10);
    EXPECT_EQ(threads.entries(), static_cast<std::size_t>(count));
    EXPECT_GE(threads.buckets() * ZEVResourceAnchorTable::MaxLoad, static_cast<std::size_t>(count));
    EXPECT_EQ(table.tableFor(9).buckets(), ZEVResourceAnchorTable::InitialBuckets);
    for (int i : {0, 4711, count - 1}) {
        ZEVResourceAnchor probe(ZEVSample::ThreadSampleType, ("thread-" + std::to_string(i)).c_str());
        RWCollectable* found = table.find(&probe);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_TRUE(found->isEqual(&probe));
    }
}

// A collector that names new threads without end: the type stops at its bound, each anchor
// refused beyond it is counted, and the refusals are traced once per report; the anchors it
// holds, and other types, file as before, and a removed anchor makes room again.
TEST(ResourceAnchorTable, ATypeKeepsAtMostItsBoundOfAnchors) {
    ZEVResourceAnchorTable table;
    const std::size_t bound = ZEVResourceAnchorTable::MaxAnchorsPerType;
    for (std::size_t i = 0; i < bound; ++i) ASSERT_NE(table.insert(anchor(10, "thread-" + std::to_string(i))), nullptr);
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<ZEVResourceAnchor> refused(anchor(10, "late-" + std::to_string(i)));
        EXPECT_EQ(table.insert(refused.get()), nullptr);
    }
    EXPECT_EQ(table.tableFor(10).entries(), bound);
    EXPECT_EQ(table.refusedAtBound(10), 5u);
    EXPECT_EQ(table.refusedAtBound(9), 0u);
    EXPECT_NE(table.insert(anchor(9, "servlet")), nullptr);
    ZEVResourceAnchor held(ZEVSample::ThreadSampleType, "thread-4711");
    EXPECT_NE(table.find(&held), nullptr);
    {
        TAV6_Capture capture;
        EXPECT_EQ(table.reportRefusals("server1"), 5u);
        EXPECT_EQ(capture.count("Server server1: 5 samples of new"), 1u);
        EXPECT_EQ(capture.count("(5 dropped in all)"), 1u);
        EXPECT_EQ(table.reportRefusals("server1"), 0u);
        EXPECT_EQ(capture.count("Server server1:"), 1u);
    }
    table.removeAndDestroy(&held);
    EXPECT_NE(table.insert(anchor(10, "late-0")), nullptr);
    std::unique_ptr<ZEVResourceAnchor> again(anchor(10, "late-1"));
    EXPECT_EQ(table.insert(again.get()), nullptr);
    EXPECT_EQ(table.refusedAtBound(10), 6u);
}

// Names of 4 000 bytes, new without end, across two types of one budget: the anchors of
// those types together stop at the budget, each refusal is counted under its type and traced
// once per report, the anchors already filed stay findable, and removing one gives its charge
// back. The other budget's types file all the while: the data collector's names never keep
// the server's PMI resources out, nor PMI resources the collector's.
TEST(ResourceAnchorTable, EachBudgetsTypesTogetherKeepToItsBytesAndLeaveTheOtherBudgetAlone) {
    using Table = ZEVResourceAnchorTable;
    struct Case {
        const char* budget;
        Table::Budget filled;
        int types[2];
        int otherType;
    };
    const Case cases[] = {{"collector", Table::CollectorBudget, {11, 13}, 9},
                          {"other sources", Table::OtherSourcesBudget, {9, 73}, 11}};
    const std::string padding(4000 - 12, 'x');
    auto name = [&](int i) { return padding + std::to_string(1000000000 + i); };
    // A large charge for the texts the samples hold, so the budget fills with few anchors.
    const std::size_t sampleBytes = 256 << 10;
    const std::size_t perAnchor = Table::AnchorOverheadBytes + name(0).size() + sampleBytes;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.budget);
        Table table;
        const std::size_t bound = Table::maxBytesOf(each.filled);
        int filed = 0;
        for (;; ++filed) {
            std::unique_ptr<ZEVResourceAnchor> next(anchor(each.types[filed % 2], name(filed)));
            if (!table.insert(next.get(), sampleBytes)) break;
            next.release();
        }
        EXPECT_EQ(static_cast<std::size_t>(filed), bound / perAnchor);
        EXPECT_EQ(table.retainedBytes(each.filled), static_cast<std::size_t>(filed) * perAnchor);
        // The refused anchor above was of the type whose turn it was; one more of the other.
        const int turn = each.types[filed % 2], other = each.types[(filed + 1) % 2];
        std::unique_ptr<ZEVResourceAnchor> refused(anchor(other, name(filed + 1)));
        EXPECT_EQ(table.insert(refused.get(), sampleBytes), nullptr);
        EXPECT_EQ(table.refusedOverBudget(turn) + table.refusedOverBudget(other), 2u);
        EXPECT_EQ(table.refusedAtBound(turn) + table.refusedAtBound(other), 0u);
        // The other budget's resources file as before.
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(table.insert(anchor(each.otherType, name(i)), sampleBytes), nullptr) << i;
        EXPECT_EQ(table.refusedOverBudget(each.otherType), 0u);
        {
            TAV6_Capture capture;
            EXPECT_EQ(table.reportRefusals("server1"), 2u);
            EXPECT_EQ(capture.count("resources hold at most " + std::to_string(bound) + " bytes"), 2u);
            EXPECT_EQ(table.reportRefusals("server1"), 0u);
            EXPECT_EQ(capture.count("Server server1:"), 2u);
        }
        ZEVResourceAnchor held(static_cast<ZEVSample::_SampleType>(each.types[0]), name(0).c_str());
        EXPECT_NE(table.find(&held), nullptr);
        table.removeAndDestroy(&held);
        EXPECT_EQ(table.retainedBytes(each.filled), static_cast<std::size_t>(filed - 1) * perAnchor);
        EXPECT_NE(table.insert(anchor(each.types[1], name(filed + 2)), sampleBytes), nullptr);
        EXPECT_EQ(table.retainedBytes(each.filled), static_cast<std::size_t>(filed) * perAnchor);
        // A walk that takes anchors out gives their charges back too.
        ZEVResourceAnchorTableIterator walk(table);
        while (walk()) delete walk.remove();
        EXPECT_EQ(table.retainedBytes(Table::CollectorBudget) + table.retainedBytes(Table::OtherSourcesBudget), 0u);
    }
}

// Where a bound is full, a new resource is refused: nothing is removed for it inside the
// filing. At the poll's boundary (giveWay) the anchors that are deleted, and those waiting for
// their deletion whose history nobody takes (they keep none, or no historical request asked
// for their type), give way to the next poll; a waiting anchor whose history the next
// historical request would hand out, and anchors still refreshed, stay. Without a refusal since
// the last boundary nothing goes, and a boundary of the other budget's collections removes
// nothing of this one.
TEST(ResourceAnchorTable, OnlyAnchorsNothingNeedsGiveWayAndOnlyAtAPollsBoundary) {
    struct Case {
        const char* bound;
        std::size_t sampleBytes;  // what each anchor's samples are charged
    };
    for (const Case& each : {Case{"count", 0}, Case{"bytes", 1 << 20}}) {
        SCOPED_TRACE(each.bound);
        ZEVResourceAnchorTable table;
        auto name = [&](int i) { return "thread-" + std::to_string(i); };
        ZEVResourceAnchor* method = anchor(11, "method");
        ASSERT_NE(table.insert(method, each.sampleBytes), nullptr);
        std::vector<ZEVResourceAnchor*> filed;
        for (int i = 0;; ++i) {
            ZEVResourceAnchor* next = anchor(10, name(i));
            if (!table.insert(next, each.sampleBytes)) {
                delete next;
                break;
            }
            filed.push_back(next);
        }
        if (each.sampleBytes == 0)
            EXPECT_EQ(filed.size(), ZEVResourceAnchorTable::MaxAnchorsPerType);
        else
            EXPECT_LT(filed.size(), ZEVResourceAnchorTable::MaxAnchorsPerType);
        // A churn's names were not refreshed: 1 waits and keeps history, 2 had its history
        // handed out, 3 waits and keeps none. Historical requests take the type's history.
        for (int i : {1, 2, 3}) filed[static_cast<std::size_t>(i)]->setLogicallyDeleted();
        filed[2]->resetHistoricalSample();
        ASSERT_TRUE(filed[2]->isLogicallyDeleted());
        filed[3]->setCollectHistorical(0);
        table.historyAskedFor(10);
        const std::string real = "real";
        std::unique_ptr<ZEVResourceAnchor> early(anchor(10, real));
        EXPECT_EQ(table.insert(early.get(), each.sampleBytes), nullptr);
        EXPECT_EQ(table.gaveWay(), 0u);
        // The boundary of a collection of the other budget (a PMI collection, which may end
        // between two batches of a collector's poll) leaves this budget as it is.
        EXPECT_EQ(table.giveWay(ZEVResourceAnchorTable::OtherSourcesBudget), 0u);
        EXPECT_EQ(table.tableFor(10).entries(), filed.size());
        EXPECT_EQ(table.giveWay(ZEVResourceAnchorTable::CollectorBudget), 2u);
        EXPECT_NE(table.insert(anchor(10, real), each.sampleBytes), nullptr);
        EXPECT_EQ(table.gaveWay(), 2u);
        EXPECT_EQ(table.tableFor(10).entries(), filed.size() - 1);
        for (int i : {0, 1, 4, static_cast<int>(filed.size()) - 1}) {
            ZEVResourceAnchor kept(ZEVSample::ThreadSampleType, name(i).c_str());
            EXPECT_NE(table.find(&kept), nullptr) << i;
        }
        for (int i : {2, 3}) {
            ZEVResourceAnchor gone(ZEVSample::ThreadSampleType, name(i).c_str());
            EXPECT_EQ(table.find(&gone), nullptr) << i;
        }
        {
            TAV6_Capture capture;
            table.reportRefusals("server1");
            EXPECT_EQ(capture.count("2 deleted or unrefreshed resources removed"), 1u);
        }
        // No refusal since the last boundary: a deleted anchor stays for the sweep.
        filed[4]->setLogicallyDeleted();
        filed[4]->resetHistoricalSample();
        EXPECT_EQ(table.giveWay(ZEVResourceAnchorTable::CollectorBudget), 0u);
        ZEVResourceAnchor waiting(ZEVSample::ThreadSampleType, name(4).c_str());
        EXPECT_NE(table.find(&waiting), nullptr);
        // A waiting anchor of a type whose history no request takes (a method's) goes.
        method->setLogicallyDeleted();
        for (int i = 0;; ++i) {
            std::unique_ptr<ZEVResourceAnchor> late(anchor(10, "late-" + std::to_string(i)));
            if (!table.insert(late.get(), each.sampleBytes)) break;
            late.release();
        }
        EXPECT_GE(table.giveWay(ZEVResourceAnchorTable::CollectorBudget), 1u);
        ZEVResourceAnchor gone(static_cast<ZEVSample::_SampleType>(11), "method");
        EXPECT_EQ(table.find(&gone), nullptr);
        ZEVResourceAnchor owing(ZEVSample::ThreadSampleType, name(1).c_str());
        EXPECT_NE(table.find(&owing), nullptr);
    }
}

}  // namespace
