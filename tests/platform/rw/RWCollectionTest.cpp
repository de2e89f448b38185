/*
 * Tests the RW collection classes through Keyed, an element with a key, a tag and a live-object
 * counter. The hash table is checked for bucket-by-bucket iteration order, lookup and removal of
 * equal elements, and agreement between find, a bucket walk and firstOfHash under random inserts,
 * removals and resizes. The lists, queue, ordered vector and binary tree are checked for their own
 * operations and for which of several equal elements each call picks. Other tests show that
 * clearAndDestroy deletes every element once, that destroying a collection deletes none, and that
 * null elements are passed over. The fixture zeroes the live count before each test and requires
 * it to be zero again after.
 */
#include <random>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rw/RWBinaryTree.h"
#include "platform/rw/RWBinaryTreeIterator.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWDlistCollectables.h"
#include "platform/rw/RWDlistCollectablesIterator.h"
#include "platform/rw/RWHashTable.h"
#include "platform/rw/RWHashTableIterator.h"
#include "platform/rw/RWOrdered.h"
#include "platform/rw/RWOrderedIterator.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/rw/RWSlistCollectablesQueue.h"
#include "platform/rw/RWxmsg.h"

namespace {

// A keyed element: hash is the key, equality and order by key; tag tells
// apart elements with equal keys; the live count catches leaks and double frees.
class Keyed : public RWCollectable {
public:
    // Counts Keyed objects now alive; each constructor adds one and the destructor subtracts one.
    static int live;
    Keyed(unsigned key, int tag = 0) : key_(key), tag_(tag) { ++live; }
    Keyed(const Keyed& o) : RWCollectable(o), key_(o.key_), tag_(o.tag_) { ++live; }
    ~Keyed() override { --live; }
    // Class id for Keyed; the collectable-string test depends on it differing from a string's.
    RWClassID isA() const override { return 7; }
    unsigned hash() const override { return key_; }
    bool isEqual(const RWCollectable* o) const override {
        // dynamic_cast makes any non-Keyed object compare unequal, even one with the same hash.
        auto k = dynamic_cast<const Keyed*>(o);
        return k && k->key_ == key_;
    }
    int compareTo(const RWCollectable* o) const override {
        // static_cast here assumes the other object is a Keyed.
        auto k = static_cast<const Keyed*>(o);
        return key_ == k->key_ ? 0 : (key_ < k->key_ ? -1 : 1);
    }
    unsigned key() const { return key_; }
    int tag() const { return tag_; }

private:
    unsigned key_;
    int tag_;
};
int Keyed::live = 0;

// Drains an iterator into (key, tag) pairs.
std::vector<std::pair<unsigned, int>> walk(RWIterator& it) {
    std::vector<std::pair<unsigned, int>> out;
    // Stops at the first null the iterator returns.
    while (RWCollectable* c = it()) {
        auto k = static_cast<Keyed*>(c);
        out.emplace_back(k->key(), k->tag());
    }
    return out;
}

using Pairs = std::vector<std::pair<unsigned, int>>;

class Collections : public ::testing::Test {
protected:
    void SetUp() override { Keyed::live = 0; }
    // A nonzero live count after a test means an element leaked or was deleted twice.
    void TearDown() override { EXPECT_EQ(0, Keyed::live); }
};

TEST_F(Collections, HashTableIteratesBucketByBucketInInsertionOrder) {
    RWHashTable table; // the default capacity: 64 buckets
    EXPECT_EQ(64u, RWCollection::DEFAULT_CAPACITY);
    EXPECT_EQ(64u, table.buckets());
    // With 64 buckets, 700, 701 and 702 land in 60, 61 and 62, and 1006 in 46.
    for (unsigned k : {700u, 701u, 702u, 1006u})
        table.insert(new Keyed(k));
    // Equal hashes (bucket 5) and a duplicate key keep their insertion order.
    table.insert(new Keyed(133, 1));
    table.insert(new Keyed(5, 2));
    table.insert(new Keyed(69, 3));
    table.insert(new Keyed(5, 4));
    EXPECT_EQ(8u, table.entries());

    RWHashTableIterator it(table);
    EXPECT_EQ((Pairs{{133, 1}, {5, 2}, {69, 3}, {5, 4}, {1006, 0}, {700, 0}, {701, 0}, {702, 0}}), walk(it));
    // An exhausted iterator keeps returning null until reset.
    EXPECT_EQ(nullptr, it()); // stays at the end
    it.reset();
    EXPECT_EQ(133u, static_cast<Keyed*>(it())->key());

    // find gives the first equal element; findNext walks the equal ones in order.
    Keyed five(5);
    // Of the two elements with key 5, find returns the one inserted first (tag 2).
    EXPECT_EQ(2, static_cast<Keyed*>(table.find(&five))->tag());
    EXPECT_EQ(2u, table.occurrencesOf(&five));
    it.reset();
    EXPECT_EQ(2, static_cast<Keyed*>(it.findNext(&five))->tag());
    EXPECT_EQ(4, static_cast<Keyed*>(it.findNext(&five))->tag());
    EXPECT_EQ(nullptr, it.findNext(&five));
    Keyed missing(9);
    EXPECT_EQ(nullptr, table.find(&missing));

    // remove takes the first equal; removing through the iterator keeps the walk going.
    delete table.remove(&five);
    EXPECT_EQ(4, static_cast<Keyed*>(table.find(&five))->tag());
    RWHashTableIterator it2(table);
    // it2.remove() takes out the element the iterator is on, and the next it2() continues with the
    // element after it.
    while (RWCollectable* c = it2()) {
        if (static_cast<Keyed*>(c)->key() == 69)
            delete it2.remove();
    }
    it2.reset();
    EXPECT_EQ((Pairs{{133, 1}, {5, 4}, {1006, 0}, {700, 0}, {701, 0}, {702, 0}}), walk(it2));
    EXPECT_EQ(6u, table.entries());
    table.clearAndDestroy();
    EXPECT_TRUE(table.isEmpty());
}

// find answers what a search of the target's bucket in order answers, through any mix of
// inserts (duplicates and colliding keys among them), removals by value and by the
// iterator, and resizes, over enough elements that the index doubles several times. Keys
// hash alike only when equal here. The index tells elements apart first by 16 bits of
// their hash: with keys that differ only below those bits every element of a run shares
// the probe's tag, and firstOfHash may answer another key; with keys that differ in them,
// it answers what find answers.
TEST_F(Collections, HashTableFindAgreesWithBucketOrderThroughChanges) {
    const struct {
        const char* name;
        unsigned spacing;
        bool distinctTags;
    } cases[] = {
        {"one tag for every key", 64, false},
        {"a tag of its own for every key", 65537, true},
    };
    // With spacing 64 every key is below 65536; with 65537, key n * 65537 equals n * 65536 + n, so
    // keys differ in both 16-bit halves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RWHashTable table(8);
        // A fixed seed makes every run take the same steps, so a failure message's step number can
        // be reproduced.
        std::mt19937 rng(47);
        // Keys that collide in buckets and in the index's slots: few distinct values, spread out.
        std::uniform_int_distribution<unsigned> pickKey(0, 400);
        auto keyOf = [&c](unsigned n) { return n * c.spacing; };
        // The reference answer: a fresh iterator's findNext walks the bucket in order and returns
        // its first equal element.
        auto bucketFirst = [&](const Keyed& probe) -> RWCollectable* {
            RWHashTableIterator it(table);
            return it.findNext(&probe);
        };
        int tag = 0;
        for (int step = 0; step < 6000; ++step) {
            const unsigned key = keyOf(pickKey(rng));
            // Out of 8: 2 remove by value, 1 removes through an iterator, 1 may resize, and 4
            // insert, so the table grows overall.
            switch (rng() % 8) {
            case 0:
            case 1: {
                Keyed probe(key);
                delete table.remove(&probe);
                break;
            }
            case 2: {
                RWHashTableIterator it(table);
                const unsigned skip = rng() % 50;
                // Advances up to skip + 1 times, stopping early at the end, then removes the
                // element the iterator is on.
                for (unsigned i = 0; i <= skip && it(); ++i) {
                }
                delete it.remove();
                break;
            }
            case 3:
                // Only 1 in 32 of these steps resizes: the bucket count triples, 8, 24, 72, 216,
                // then drops back to 7 once it is above 100.
                if (rng() % 32 == 0) table.resize(table.buckets() > 100 ? 7 : table.buckets() * 3);
                break;
            default:
                table.insert(new Keyed(key, ++tag));
            }
            // Probes the 11 keys for n = 0, 37, …, 370 after every step.
            for (unsigned n = 0; n <= 400; n += 37) {
                Keyed probe(keyOf(n));
                RWCollectable* found = table.find(&probe);
                ASSERT_EQ(bucketFirst(probe), found) << "step " << step << " key " << keyOf(n);
                if (c.distinctTags) {
                    ASSERT_EQ(found, table.firstOfHash(probe.hash())) << "step " << step << " key " << keyOf(n);
                } else if (found) {
                    // With shared tags, firstOfHash may return another key's element, so only that
                    // it finds something is required.
                    ASSERT_NE(nullptr, table.firstOfHash(probe.hash())) << "step " << step << " key " << keyOf(n);
                }
            }
        }
        // More than 500 entries are left, so the index has doubled several times during the run.
        EXPECT_GT(table.entries(), 500u);
        table.clearAndDestroy();
        Keyed probe(0);
        EXPECT_EQ(nullptr, table.find(&probe));
        EXPECT_EQ(nullptr, table.firstOfHash(probe.hash()));
    }
}

TEST_F(Collections, HashTableWithManyBuckets) {
    // 4751 buckets: 9502 and 0 land in bucket 0, 4752 and 1 in bucket 1, and 4750 in the last
    // bucket, giving the walk order below.
    RWHashTable table(4751);
    for (unsigned k : {4752u, 1u, 9502u, 4750u, 0u})
        table.insert(new Keyed(k));
    RWHashTableIterator it(table);
    EXPECT_EQ((Pairs{{9502, 0}, {0, 0}, {4752, 0}, {1, 0}, {4750, 0}}), walk(it));
    Keyed probe(9502);
    EXPECT_EQ(9502u, static_cast<Keyed*>(table.find(&probe))->key());
    // removeAndDestroy deletes the element in the table that equals the probe, not the probe
    // itself.
    table.removeAndDestroy(&probe);
    EXPECT_EQ(4u, table.entries());
    EXPECT_EQ(nullptr, table.find(&probe));
    table.clearAndDestroy();
}

TEST_F(Collections, ClearAndDestroyFreesEveryElementOnce) {
    // Each kind of collection, with one element inserted twice.
    std::vector<std::unique_ptr<RWCollection>> all;
    all.emplace_back(new RWSlistCollectables);
    all.emplace_back(new RWSlistCollectablesQueue);
    all.emplace_back(new RWDlistCollectables);
    all.emplace_back(new RWOrdered);
    all.emplace_back(new RWHashTable);
    all.emplace_back(new RWBinaryTree);
    for (auto& c : all) {
        Keyed* twice = new Keyed(42);
        c->insert(twice);
        for (unsigned k = 0; k < 100; ++k)
            c->insert(new Keyed(k));
        // The same pointer inserted again counts as a second entry, so there are 102 entries but
        // only 101 live objects.
        c->insert(twice);
        EXPECT_EQ(102u, c->entries());
        EXPECT_EQ(101, Keyed::live);
        c->clearAndDestroy();
        EXPECT_EQ(0u, c->entries());
        EXPECT_TRUE(c->isEmpty());
        // Back to zero means the element held twice was deleted exactly once.
        EXPECT_EQ(0, Keyed::live) << c->isA();
    }
    // The collections own nothing otherwise: destroying one deletes no element.
    Keyed kept(1);
    {
        RWOrdered o;
        // kept is on the stack, so a collection that deleted its elements on destruction would
        // free it wrongly here.
        o.insert(&kept);
    }
    EXPECT_EQ(1u, kept.key());
}

TEST_F(Collections, SinglyLinkedListAndQueue) {
    RWSlistCollectables list;
    list.append(new Keyed(2));
    list.prepend(new Keyed(1));
    list.insert(new Keyed(3));
    // The list becomes 1, 9, 2, 3: append adds at the end, prepend at the front, insert at the
    // end, and insertAt(1) before the second element.
    list.insertAt(1, new Keyed(9));
    EXPECT_EQ(4u, list.entries());
    EXPECT_EQ(1u, static_cast<Keyed*>(list.first())->key());
    EXPECT_EQ(3u, static_cast<Keyed*>(list.last())->key());
    EXPECT_EQ(9u, static_cast<Keyed*>(list.at(1))->key());
    Keyed nine(9);
    EXPECT_EQ(1u, list.index(&nine));
    EXPECT_TRUE(list.contains(&nine));
    // Removes and deletes the list element with key 9; the stack probe nine stays alive.
    list.removeAndDestroy(&nine);
    EXPECT_FALSE(list.contains(&nine));

    RWSlistCollectablesIterator it(list);
    EXPECT_EQ((Pairs{{1, 0}, {2, 0}, {3, 0}}), walk(it));
    // Removing through the iterator.
    it.reset();
    while (RWCollectable* c = it()) {
        if (static_cast<Keyed*>(c)->key() == 1)
            delete it.remove();
    }
    it.reset();
    EXPECT_EQ((Pairs{{2, 0}, {3, 0}}), walk(it));
    // get unlinks the first element and hands it to the caller, who deletes it.
    std::unique_ptr<Keyed> got(static_cast<Keyed*>(list.get()));
    EXPECT_EQ(2u, got->key());
    list.clearAndDestroy();
    EXPECT_EQ(nullptr, list.get());
    EXPECT_EQ(nullptr, list.first());

    // A queue: a subclass's insert is the one collections call.
    struct Counting : RWSlistCollectablesQueue {
        int inserts = 0;
        // A call through a plain RWCollection reference reaches this override, so insert is
        // dispatched virtually.
        RWCollectable* insert(RWCollectable* c) override {
            ++inserts;
            return RWSlistCollectablesQueue::insert(c);
        }
    } queue;
    RWCollection& asCollection = queue;
    for (unsigned k = 1; k <= 3; ++k)
        asCollection.insert(new Keyed(k));
    EXPECT_EQ(3, queue.inserts);
    EXPECT_EQ(1u, static_cast<Keyed*>(queue.first())->key());
    EXPECT_EQ(3u, static_cast<Keyed*>(queue.last())->key());
    // The queue is first in, first out: get returns the oldest element.
    std::unique_ptr<Keyed> oldest(static_cast<Keyed*>(queue.get()));
    EXPECT_EQ(1u, oldest->key());
    EXPECT_EQ(2u, queue.entries());
    queue.clearAndDestroy();
}

TEST_F(Collections, DoublyLinkedListWalksBothWays) {
    RWDlistCollectables list;
    for (unsigned k = 1; k <= 3; ++k)
        list.insert(new Keyed(k));
    RWDlistCollectablesIterator it(list);
    // toLast puts the iterator on the last element; each --it steps back and returns false once it
    // moves before the first, where key() is null.
    EXPECT_TRUE(it.toLast());
    EXPECT_EQ(3u, static_cast<Keyed*>(it.key())->key());
    EXPECT_TRUE(--it);
    EXPECT_EQ(2u, static_cast<Keyed*>(it.key())->key());
    EXPECT_TRUE(--it);
    EXPECT_FALSE(--it);
    EXPECT_EQ(nullptr, it.key());
    // From the position before the first element, it() moves to element 1.
    EXPECT_EQ(1u, static_cast<Keyed*>(it())->key());
    // Inserts after the current element 1, giving 1, 7, 2, 3.
    it.insertAfterPoint(new Keyed(7));
    it.reset();
    EXPECT_EQ((Pairs{{1, 0}, {7, 0}, {2, 0}, {3, 0}}), walk(it));
    std::unique_ptr<Keyed> last(static_cast<Keyed*>(list.removeLast()));
    EXPECT_EQ(3u, last->key());
    // newIterator returns a heap-allocated iterator that the caller owns.
    std::unique_ptr<RWIterator> generic(list.newIterator());
    EXPECT_EQ((Pairs{{1, 0}, {7, 0}, {2, 0}}), walk(*generic));
    list.clearAndDestroy();
}

TEST_F(Collections, OrderedVector) {
    RWOrdered o;
    for (unsigned k = 1; k <= 3; ++k)
        o.insert(new Keyed(k));
    // insert appends and prepend puts 0 in front, giving 0, 1, 2, 3.
    o.prepend(new Keyed(0));
    EXPECT_EQ(4u, o.entries());
    EXPECT_EQ(2u, static_cast<Keyed*>(o[2])->key());
    Keyed two(2);
    EXPECT_EQ(2u, o.index(&two));
    EXPECT_EQ(RW_NPOS, o.index(nullptr));
    // Slots can be assigned (a slot reused in place).
    delete o[2];
    o[2] = new Keyed(20);
    EXPECT_EQ(nullptr, o.find(&two));
    std::unique_ptr<Keyed> first(static_cast<Keyed*>(o.removeFirst()));
    EXPECT_EQ(0u, first->key());
    RWOrderedIterator it(o);
    EXPECT_EQ((Pairs{{1, 0}, {20, 0}, {3, 0}}), walk(it));
    // After removeFirst three entries remain, so index 3 is out of range, as is insertAt at 5.
    EXPECT_THROW(o[3], RWxmsg);
    EXPECT_THROW(o.insertAt(5, nullptr), RWxmsg);
    o.clearAndDestroy();
    EXPECT_EQ(nullptr, o.first());
    EXPECT_EQ(nullptr, o.removeLast());
}

TEST_F(Collections, BinaryTreePutsEqualElementsAfterExistingOnes) {
    RWBinaryTree tree;
    // Three elements with key 5 and two with key 3; the tags record the order they were inserted.
    const std::pair<unsigned, int> order[] = {{5, 1}, {3, 1}, {5, 2}, {8, 1}, {3, 2}, {5, 3}, {1, 1}};
    for (auto p : order)
        tree.insert(new Keyed(p.first, p.second));
    EXPECT_EQ(7u, tree.entries());
    RWBinaryTreeIterator it(tree);
    // Equal keys come out in the order they were inserted, so each new one goes after the existing
    // equal ones.
    EXPECT_EQ((Pairs{{1, 1}, {3, 1}, {3, 2}, {5, 1}, {5, 2}, {5, 3}, {8, 1}}), walk(it));
    Keyed five(5);
    EXPECT_EQ(1, static_cast<Keyed*>(tree.find(&five))->tag());
    EXPECT_EQ(3u, tree.occurrencesOf(&five));
    tree.removeAndDestroy(&five); // the first of the equal ones
    it.reset();
    EXPECT_EQ((Pairs{{1, 1}, {3, 1}, {3, 2}, {5, 2}, {5, 3}, {8, 1}}), walk(it));
    EXPECT_EQ(1u, static_cast<Keyed*>(tree.first())->key());
    EXPECT_EQ(8u, static_cast<Keyed*>(tree.last())->key());
    // removeLast takes the largest, of equal ones the last inserted.
    std::unique_ptr<Keyed> largest(static_cast<Keyed*>(tree.removeLast()));
    EXPECT_EQ(8u, largest->key());
    // With 8 gone the largest key is 5, and of the equal ones the last inserted (tag 3) is taken.
    std::unique_ptr<Keyed> lastFive(static_cast<Keyed*>(tree.removeLast()));
    EXPECT_EQ(5u, lastFive->key());
    EXPECT_EQ(3, lastFive->tag());
    it.reset();
    EXPECT_EQ((Pairs{{1, 1}, {3, 1}, {3, 2}, {5, 2}}), walk(it));
    tree.clearAndDestroy();
    EXPECT_EQ(nullptr, tree.removeLast());
}

TEST_F(Collections, FindNextWalksTheEqualElementsInIterationOrder) {
    RWOrdered ordered;
    RWBinaryTree tree;
    const std::pair<unsigned, int> elements[] = {{5, 1}, {3, 1}, {5, 2}, {8, 1}, {5, 3}};
    for (auto e : elements) {
        ordered.insert(new Keyed(e.first, e.second));
        tree.insert(new Keyed(e.first, e.second));
    }
    RWOrderedIterator inOrdered(ordered);
    RWBinaryTreeIterator inTree(tree);
    Keyed five(5);
    Keyed missing(4);
    for (RWIterator* it : {static_cast<RWIterator*>(&inOrdered), static_cast<RWIterator*>(&inTree)}) {
        for (int tag = 1; tag <= 3; ++tag) {
            // Each findNext continues after the iterator's position and leaves the iterator on the
            // element it found.
            RWCollectable* found = it->findNext(&five);
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(tag, static_cast<Keyed*>(found)->tag());
            EXPECT_EQ(found, it->key());
        }
        EXPECT_EQ(nullptr, it->findNext(&five));
        it->reset();
        // After reset, a null target and a key that is absent both give null.
        EXPECT_EQ(nullptr, it->findNext(nullptr));
        EXPECT_EQ(nullptr, it->findNext(&missing));
    }
    ordered.clearAndDestroy();
    tree.clearAndDestroy();
}

TEST_F(Collections, EqualitySearchesPassOverNullElements) {
    RWOrdered ordered;
    RWDlistCollectables list;
    std::vector<RWCollection*> both = {&ordered, &list};
    for (RWCollection* c : both) {
        c->insert(nullptr);
        c->insert(new Keyed(1, 1));
        c->insert(nullptr);
        c->insert(new Keyed(1, 2));
    }
    Keyed one(1);
    // Elements are [null, 1/1, null, 1/2], so the first equal element is at index 1 and nulls are
    // never compared.
    EXPECT_EQ(1u, ordered.index(&one));
    EXPECT_EQ(1u, list.index(&one));
    for (RWCollection* c : both) {
        EXPECT_EQ(1, static_cast<Keyed*>(c->find(&one))->tag());
        EXPECT_EQ(2u, c->occurrencesOf(&one));
        EXPECT_EQ(0u, c->occurrencesOf(nullptr));
        EXPECT_EQ(nullptr, c->find(nullptr));
        EXPECT_EQ(nullptr, c->remove(nullptr));
        std::unique_ptr<Keyed> taken(static_cast<Keyed*>(c->remove(&one)));
        ASSERT_NE(nullptr, taken);
        EXPECT_EQ(1, taken->tag());
        // Left are the two nulls and the tag 2 element.
        EXPECT_EQ(3u, c->entries());
        c->clearAndDestroy();  // the null elements are skipped, not deleted
        EXPECT_EQ(0u, c->entries());
    }
    // Taking out by address leaves an equal element at another address alone.
    Keyed kept(2);
    Keyed equal(2);
    ordered.insert(&kept);
    list.insert(&kept);
    // removeReference matches by address, so an equal element at another address is not removed.
    EXPECT_EQ(nullptr, ordered.removeReference(&equal));
    EXPECT_EQ(nullptr, list.removeReference(&equal));
    EXPECT_EQ(&kept, ordered.removeReference(&kept));
    EXPECT_EQ(&kept, list.removeReference(&kept));
    EXPECT_TRUE(ordered.isEmpty());
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(Collections, CollectableStringsCompareByContent) {
    RWHashTable table;
    table.insert(new RWCollectableString("alpha"));
    // The explicit length keeps the zero byte, making the key five bytes long.
    table.insert(new RWCollectableString(RWCString("be\0ta", 5)));
    RWCollectableString probe(RWCString("be\0ta", 5));
    RWCollectable* found = table.find(&probe);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(5u, static_cast<RWCollectableString*>(found)->length());
    RWCollectableString other("be");
    // "be" is only the first two bytes of the stored string, so it is not equal and is not found.
    EXPECT_EQ(nullptr, table.find(&other));
    Keyed notAString(probe.hash());
    // A Keyed with the same hash still differs from the string, because the two are of different
    // kinds.
    EXPECT_FALSE(probe.isEqual(&notAString));
    EXPECT_EQ(RW_ID_COLLECTABLESTRING, probe.isA());
    EXPECT_LT(RWCollectableString("a").compareTo(&probe), 0);
    // Against a const char* that stops at "be", the five-byte string compares greater.
    EXPECT_EQ(0, probe.compareTo("be") > 0 ? 0 : 1); // the string form still works
    std::unique_ptr<RWCollectable> copy(probe.copy());
    EXPECT_TRUE(copy->isEqual(&probe));
    table.clearAndDestroy();
}

} // namespace
