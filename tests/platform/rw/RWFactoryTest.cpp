/*
 * Tests the global factory registry that maps a class id and a name to a creator function. One
 * test registers creators, builds objects by id and by name, removes entries by id and by name,
 * and replaces a creator by registering again under the same id and name. The registry is global,
 * so the test removes every entry it added before it ends.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWFactory.h"

namespace {

// Creator for the registry; each call returns a new object that the caller owns.
RWCollectable* makeString() {
    return new RWCollectableString("made");
}
RWCollectable* makePlain() {
    return new RWCollectable();
}

TEST(RWFactory, RegistersFindsAndRemovesByIdAndByName) {
    rwAddToFactory(makeString, 4242, "TestString");
    std::unique_ptr<RWCollectable> byId(rwCreateFromFactory(4242));
    ASSERT_NE(nullptr, byId);
    EXPECT_EQ(RW_ID_COLLECTABLESTRING, byId->isA());
    std::unique_ptr<RWCollectable> byName(rwCreateFromFactory("TestString"));
    ASSERT_NE(nullptr, byName);
    EXPECT_TRUE(byName->isEqual(byId.get()));

    // Removing by id also makes the name unknown.
    rwRemoveFromFactory(4242);
    EXPECT_EQ(nullptr, rwCreateFromFactory(4242));
    EXPECT_EQ(nullptr, rwCreateFromFactory("TestString"));

    // Removal by name removes the id as well; re-registering replaces.
    rwAddToFactory(makeString, 0, "Zero");
    // The second registration under id 0 and "Zero" replaces the first, so a plain RWCollectable
    // is built.
    rwAddToFactory(makePlain, 0, "Zero");
    std::unique_ptr<RWCollectable> plain(rwCreateFromFactory(0));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(RW_ID_COLLECTABLE, plain->isA());
    rwRemoveFromFactory("Zero");
    EXPECT_EQ(nullptr, rwCreateFromFactory(0));
    // A null name finds no creator and returns null.
    EXPECT_EQ(nullptr, rwCreateFromFactory(static_cast<const char*>(nullptr)));
    // Removing a name that was never registered is expected to do nothing.
    rwRemoveFromFactory("never registered");
}

} // namespace
