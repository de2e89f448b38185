/*
 * Walks an RWHashTable bucket by bucket, each bucket in stored order. slot_ holds the position
 * just past the element last returned. key and remove therefore read slot_ - 1, and remove keeps
 * the table's count and index in step with the bucket.
 */
#include "platform/rw/RWHashTableIterator.h"

RWHashTableIterator::RWHashTableIterator(RWHashTable& table)
    : table_(&table), bucket_(0), slot_(0), started_(false) {}

RWHashTableIterator::~RWHashTableIterator() = default;

RWCollectable* RWHashTableIterator::operator()() {
    const auto& buckets = table_->table_;
    started_ = true;
    while (bucket_ < buckets.size()) {
        if (slot_ < buckets[bucket_].size()) {
            return buckets[bucket_][slot_++];
        }
        ++bucket_;
        slot_ = 0;
    }
    return nullptr;
}

RWCollectable* RWHashTableIterator::findNext(const RWCollectable* target) {
    if (!target)
        return nullptr;
    const auto& buckets = table_->table_;
    // Only the target's bucket can hold an equal element.
    std::size_t b = table_->bucketOf(target);
    // Once the walk is past the target's bucket, no equal element can lie ahead, so the search
    // ends without moving.
    if (bucket_ > b)
        return nullptr;
    if (bucket_ < b) {
        bucket_ = b;
        slot_ = 0;
    }
    started_ = true;
    const auto& bucket = buckets[b];
    while (slot_ < bucket.size()) {
        RWCollectable* item = bucket[slot_++];
        if (item->isEqual(target))
            return item;
    }
    // Nothing further: stand after the last element.
    bucket_ = buckets.size();
    slot_ = 0;
    return nullptr;
}

RWCollectable* RWHashTableIterator::key() const {
    const auto& buckets = table_->table_;
    // A slot_ of 0 means the cursor has just entered a bucket and holds no current element.
    if (!started_ || bucket_ >= buckets.size() || slot_ == 0)
        return nullptr;
    return buckets[bucket_][slot_ - 1];
}

void RWHashTableIterator::reset() {
    bucket_ = 0;
    slot_ = 0;
    started_ = false;
}

RWCollectable* RWHashTableIterator::remove() {
    auto& buckets = table_->table_;
    if (!started_ || bucket_ >= buckets.size() || slot_ == 0)
        return nullptr;
    auto& bucket = buckets[bucket_];
    RWCollectable* item = bucket[slot_ - 1];
    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(slot_ - 1));
    // Stepping slot_ back makes the next call return the element that slid into the erased place.
    --slot_;
    --table_->entries_;
    table_->indexErase(item);
    return item;
}
