#ifndef ZEV_PLATFORM_RW_RWHASHTABLE_H
#define ZEV_PLATFORM_RW_RWHASHTABLE_H

// RWHashTable: a hashed collection with a fixed number of buckets.
//
// An element goes into bucket hash() % buckets, appended after the
// elements already there; duplicates are kept. find and remove take the
// first isEqual element of the bucket. Iteration walks buckets 0..n-1,
// each in insertion order, so the order is fully determined by the hash
// values and the insertion order. The table never grows by itself.

#include <cstddef>
#include <vector>

#include "platform/rw/RWCollection.h"

class RWHashTableIterator;

class RWHashTable : public RWCollection {
public:
    // buckets of 0 is taken as 1.
    explicit RWHashTable(std::size_t buckets = DEFAULT_CAPACITY);
    RWHashTable(const RWHashTable&) = default;
    RWHashTable& operator=(const RWHashTable&) = default;
    ~RWHashTable() override;

    RWClassID isA() const override { return RW_ID_HASHTABLE; }
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override; // same pointers, same buckets

    // RWCollection. insert returns the element (null for a null element).
    RWCollectable* insert(RWCollectable* item) override;
    RWCollectable* find(const RWCollectable* target) const override;
    RWCollectable* remove(const RWCollectable* target) override;
    std::size_t occurrencesOf(const RWCollectable* target) const override;
    std::size_t entries() const override { return entries_; }
    bool isEmpty() const override { return entries_ == 0; }
    void clear() override;
    void clearAndDestroy() override;
    RWIterator* newIterator() override; // an RWHashTableIterator

    std::size_t buckets() const { return table_.size(); }
    // Redistributes the elements over n buckets (0 is taken as 1).
    void resize(std::size_t n);

    static RWClassID classIsA() { return RW_ID_HASHTABLE; }

private:
    friend class RWHashTableIterator;
    std::size_t bucketOf(const RWCollectable* item) const { return item->hash() % table_.size(); }

    std::vector<std::vector<RWCollectable*>> table_;
    std::size_t entries_ = 0;
};

#endif
