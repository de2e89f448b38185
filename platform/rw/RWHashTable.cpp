#include "platform/rw/RWHashTable.h"

#include <algorithm>

#include "platform/rw/RWHashTableIterator.h"

RWHashTable::RWHashTable(std::size_t buckets) : table_(buckets ? buckets : 1) {}

RWHashTable::~RWHashTable() = default;

RWCollectable* RWHashTable::newSpecies() const {
    return new RWHashTable(table_.size());
}

RWCollectable* RWHashTable::copy() const {
    return new RWHashTable(*this);
}

RWCollectable* RWHashTable::insert(RWCollectable* item) {
    if (!item)
        return nullptr;
    table_[bucketOf(item)].push_back(item);
    ++entries_;
    return item;
}

RWCollectable* RWHashTable::find(const RWCollectable* target) const {
    if (!target)
        return nullptr;
    const auto& bucket = table_[bucketOf(target)];
    auto it = findEqual(bucket.begin(), bucket.end(), target);
    return it == bucket.end() ? nullptr : *it;
}

RWCollectable* RWHashTable::remove(const RWCollectable* target) {
    if (!target)
        return nullptr;
    auto& bucket = table_[bucketOf(target)];
    RWCollectable* item = takeOut(bucket, findEqual(bucket.begin(), bucket.end(), target));
    if (item)
        --entries_;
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
