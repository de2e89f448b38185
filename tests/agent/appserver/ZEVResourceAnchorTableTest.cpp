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

}  // namespace
