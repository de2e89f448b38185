#include "platform/rw/RWHashTable.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/rw/RWHashTableIterator.h"

RWHashTable::RWHashTable(std::size_t buckets) : table_(buckets ? buckets : 1) {}

RWHashTable::~RWHashTable() = default;

RWCollectable* RWHashTable::newSpecies() const {
    return new RWHashTable(table_.size());
}

RWCollectable* RWHashTable::copy() const {
    return new RWHashTable(*this);
}

void RWHashTable::indexInsert(RWCollectable* item, unsigned hash) {
    const std::size_t mask = index_.size() - 1;
    std::size_t at = homeOf(hash);
    while (index_[at])
        at = (at + 1) & mask;
    index_[at] = tagOf(hash) | reinterpret_cast<std::uintptr_t>(item);
}

void RWHashTable::indexErase(const RWCollectable* item) {
    if (index_.empty())
        return;
    const std::size_t mask = index_.size() - 1;
    std::size_t at = homeOf(item->hash());
    while (itemOf(index_[at]) != item) {
        if (!index_[at])
            return;
        at = (at + 1) & mask;
    }
    // Backward shift: each later slot of the run moves into the hole when its home allows,
    // so no run is broken and elements of one hash keep their order.
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask; index_[next]; next = (next + 1) & mask) {
        const std::size_t home = homeOf(itemOf(index_[next])->hash());
        // The element may move back to `hole` when its home is not within (hole, next].
        const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            index_[hole] = index_[next];
            hole = next;
        }
    }
    index_[hole] = 0;
}

void RWHashTable::rebuildIndex(std::size_t capacity) {
    index_.assign(capacity, 0);
    if (capacity == 0)
        return;
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < capacity)
        ++bits;
    indexShift_ = 64 - bits;
    // Bucket by bucket, each in insertion order: elements of one hash, which share a bucket,
    // go in in the order they came.
    for (const auto& bucket : table_)
        for (RWCollectable* item : bucket)
            indexInsert(item, item->hash());
}

RWCollectable* RWHashTable::insert(RWCollectable* item) {
    if (!item)
        return nullptr;
    if (reinterpret_cast<std::uintptr_t>(item) & ~AddressMask)
        throw std::length_error("RWHashTable: element address beyond 48 bits");
    const unsigned hash = item->hash();
    table_[hash % table_.size()].push_back(item);
    ++entries_;
    if (2 * entries_ > index_.size())
        rebuildIndex(index_.empty() ? 16 : 2 * index_.size());
    else
        indexInsert(item, hash);
    return item;
}

template <class Accept>
RWCollectable* RWHashTable::firstInIndex(unsigned hash, Accept accept) const {
    if (index_.empty())
        return nullptr;
    const std::size_t mask = index_.size() - 1;
    const IndexSlot tag = tagOf(hash);
    for (std::size_t at = homeOf(hash); index_[at]; at = (at + 1) & mask) {
        if ((index_[at] & ~AddressMask) != tag)
            continue;
        RWCollectable* item = itemOf(index_[at]);
        // Asked for together, the element's first two lines arrive in one wait rather than
        // one after the other as hash() and isEqual reach them.
        __builtin_prefetch(item);
        __builtin_prefetch(reinterpret_cast<const char*>(item) + 64);
        if (accept(item))
            return item;
    }
    return nullptr;
}

RWCollectable* RWHashTable::find(const RWCollectable* target) const {
    if (!target)
        return nullptr;
    const unsigned hash = target->hash();
    return firstInIndex(hash, [target, hash](const RWCollectable* item) {
        return item->hash() == hash && item->isEqual(target);
    });
}

RWCollectable* RWHashTable::firstOfHash(unsigned hash) const {
    return firstInIndex(hash, [](const RWCollectable*) { return true; });
}

RWCollectable* RWHashTable::remove(const RWCollectable* target) {
    if (!target)
        return nullptr;
    auto& bucket = table_[bucketOf(target)];
    RWCollectable* item = takeOut(bucket, findEqual(bucket.begin(), bucket.end(), target));
    if (item) {
        --entries_;
        indexErase(item);
    }
    return item;
}

std::size_t RWHashTable::occurrencesOf(const RWCollectable* target) const {
    return target ? countEqual(table_[bucketOf(target)], target) : 0;
}

void RWHashTable::clear() {
    for (auto& bucket : table_) {
        std::vector<RWCollectable*>().swap(bucket);
    }
    entries_ = 0;
    std::vector<IndexSlot>().swap(index_);
}

void RWHashTable::clearAndDestroy() {
    std::vector<RWCollectable*> items;
    items.reserve(entries_);
    for (const auto& bucket : table_)
        items.insert(items.end(), bucket.begin(), bucket.end());
    clear();
    destroyAll(items);
}

RWIterator* RWHashTable::newIterator() {
    return new RWHashTableIterator(*this);
}

void RWHashTable::resize(std::size_t n) {
    std::vector<std::vector<RWCollectable*>> old;
    old.swap(table_);
    table_.resize(n ? n : 1);
    // Old iteration order is kept within each new bucket.
    for (const auto& bucket : old) {
        for (RWCollectable* item : bucket)
            table_[bucketOf(item)].push_back(item);
    }
}
