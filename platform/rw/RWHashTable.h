#ifndef ZEV_PLATFORM_RW_RWHASHTABLE_H
#define ZEV_PLATFORM_RW_RWHASHTABLE_H

// RWHashTable: a hashed collection with a fixed number of buckets.
//
// An element goes into bucket hash() % buckets, appended after the
// elements already there; duplicates are kept. find and remove take the
// first isEqual element of the bucket. Iteration walks buckets 0..n-1,
// each in insertion order, so the order is fully determined by the hash
// values and the insertion order. The table never grows by itself.
//
// Beside the buckets, an index finds elements: an open-addressing table of slots, linear
// probing, at most half full, doubled as it fills. A slot is one word: the element's
// address and 16 bits of its hash (its tag), half the room of a pointer and a hash side by
// side, so more of a large table's index stays cached. A find reads the slots from the
// target's place on, comparing tags, and asks hash() and isEqual only of an element of the
// same tag: a bounded number of cache lines whatever the size. Elements of one hash lie in
// the index in the order they came, as in their bucket, so find and remove answer the same
// element the bucket's order gives (equal elements have equal hashes).

#include <cstddef>
#include <cstdint>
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

    // Hints for a run of finds whose hashes are known ahead: they change nothing and call
    // nothing on the elements. prefetch asks the memory for the index slot a find of this
    // hash reads first; firstOfHash answers the first element the index holds under this
    // hash's tag (of this hash or another of the same 16 bits, equal or not; usually the one
    // a find will answer), or null.
    void prefetch(unsigned hash) const {
        if (!index_.empty())
            __builtin_prefetch(&index_[homeOf(hash)]);
    }
    RWCollectable* firstOfHash(unsigned hash) const;
    // Redistributes the elements over n buckets (0 is taken as 1).
    void resize(std::size_t n);

    static RWClassID classIsA() { return RW_ID_HASHTABLE; }

private:
    friend class RWHashTableIterator;
    std::size_t bucketOf(const RWCollectable* item) const { return item->hash() % table_.size(); }

    // 0: empty; else tagOf(hash) | the element's address. Heap addresses of user space fit
    // below bit 48 on the 64-bit systems this runs on; insert checks it.
    using IndexSlot = std::uint64_t;
    static constexpr unsigned TagShift = 48;
    static constexpr IndexSlot AddressMask = (IndexSlot(1) << TagShift) - 1;
    static IndexSlot tagOf(unsigned hash) { return IndexSlot(hash >> 16) << TagShift; }
    static RWCollectable* itemOf(IndexSlot slot) {
        return reinterpret_cast<RWCollectable*>(static_cast<std::uintptr_t>(slot & AddressMask));
    }
    std::size_t homeOf(unsigned hash) const {
        return static_cast<std::size_t>((static_cast<unsigned long long>(hash) * 0x9E3779B97F4A7C15ULL) >> indexShift_);
    }
    // The first element of the index stored under the tag of `hash` that `accept` takes,
    // or null.
    template <class Accept>
    RWCollectable* firstInIndex(unsigned hash, Accept accept) const;
    void indexInsert(RWCollectable* item, unsigned hash);
    // Takes this very element (not an equal one) out of the index.
    void indexErase(const RWCollectable* item);
    // Rebuilds the index with `capacity` slots (a power of two, or 0) from the buckets.
    void rebuildIndex(std::size_t capacity);

    std::vector<std::vector<RWCollectable*>> table_;
    std::size_t entries_ = 0;
    std::vector<IndexSlot> index_;
    unsigned indexShift_ = 64;
};

#endif
