#ifndef ZEV_PLATFORM_RW_RWHASHTABLEITERATOR_H
#define ZEV_PLATFORM_RW_RWHASHTABLEITERATOR_H

// RWHashTableIterator: walks an RWHashTable bucket by bucket (0..n-1),
// each bucket in insertion order.

#include <cstddef>

#include "platform/rw/RWHashTable.h"
#include "platform/rw/RWIterator.h"

class RWHashTableIterator : public RWIterator {
public:
    explicit RWHashTableIterator(RWHashTable& table);
    ~RWHashTableIterator() override;

    // Advances to the next element isEqual to target (only its bucket can hold one).
    RWCollectable* findNext(const RWCollectable* target) override;
    RWCollectable* key() const override;
    RWCollectable* operator()() override;
    void reset() override;
    // Takes the current element out of the table and returns it; the next
    // call of operator()() yields the element that followed it.
    RWCollectable* remove();

private:
    RWHashTable* table_;
    std::size_t bucket_; // current bucket; buckets() when done
    std::size_t slot_;   // current slot + 1 within the bucket; 0 = before its first
    bool started_;
};

#endif
