/*
 * Keeps elements in a std::vector of pointers. Element access and removal check bounds through
 * RWxmsg::raise, which never returns. The search methods all go through index, so each acts on the
 * first isEqual match. Copies share the element pointers rather than the elements.
 */
#include "platform/rw/RWOrdered.h"

#include <algorithm>
#include <iterator>

#include "platform/rw/RWOrderedIterator.h"
#include "platform/rw/RWxmsg.h"

// Only reserves storage: entries() is still 0 after construction.
RWOrdered::RWOrdered(std::size_t capacity) {
    items_.reserve(capacity);
}

RWOrdered::~RWOrdered() = default;

RWCollectable* RWOrdered::newSpecies() const {
    return new RWOrdered();
}

RWCollectable* RWOrdered::copy() const {
    return new RWOrdered(*this);
}

RWCollectable* RWOrdered::insert(RWCollectable* item) {
    items_.push_back(item);
    return item;
}

RWCollectable* RWOrdered::insertAt(std::size_t i, RWCollectable* item) {
    // i may equal entries(), which appends: with 3 elements, 3 is accepted and 4 raises.
    if (i > items_.size())
        RWxmsg("RWOrdered: insertAt index out of range").raise();
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), item);
    return item;
}

RWCollectable*& RWOrdered::operator[](std::size_t i) {
    if (i >= items_.size())
        RWxmsg("RWOrdered: index out of range").raise();
    return items_[i];
}

RWCollectable* RWOrdered::operator[](std::size_t i) const {
    if (i >= items_.size())
        RWxmsg("RWOrdered: index out of range").raise();
    return items_[i];
}

RWCollectable* RWOrdered::first() const {
    return items_.empty() ? nullptr : items_.front();
}

RWCollectable* RWOrdered::last() const {
    return items_.empty() ? nullptr : items_.back();
}

std::size_t RWOrdered::index(const RWCollectable* target) const {
    auto it = findEqual(items_.begin(), items_.end(), target);
    // The offset from begin() is the slot number; no match gives RW_NPOS.
    return it == items_.end() ? RW_NPOS : static_cast<std::size_t>(it - items_.begin());
}

RWCollectable* RWOrdered::find(const RWCollectable* target) const {
    std::size_t i = index(target);
    return i == RW_NPOS ? nullptr : items_[i];
}

RWCollectable* RWOrdered::remove(const RWCollectable* target) {
    std::size_t i = index(target);
    return i == RW_NPOS ? nullptr : removeAt(i);
}

std::size_t RWOrdered::occurrencesOf(const RWCollectable* target) const {
    return countEqual(items_, target);
}

RWCollectable* RWOrdered::removeAt(std::size_t i) {
    if (i >= items_.size())
        RWxmsg("RWOrdered: removeAt index out of range").raise();
    RWCollectable* item = items_[i];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return item;
}

RWCollectable* RWOrdered::removeFirst() {
    return items_.empty() ? nullptr : removeAt(0);
}

RWCollectable* RWOrdered::removeLast() {
    if (items_.empty())
        return nullptr;
    RWCollectable* item = items_.back();
    items_.pop_back();
    return item;
}

RWCollectable* RWOrdered::removeReference(const RWCollectable* item) {
    // Matches by address with std::find, not by isEqual, so an equal but distinct object stays in
    // place.
    return takeOut(items_, std::find(items_.begin(), items_.end(), item));
}

void RWOrdered::clearAndDestroy() {
    destroyContents(items_);
}

// Allocated with new, so the caller deletes it; the iterator keeps a pointer to this collection
// and must not outlive it.
RWIterator* RWOrdered::newIterator() {
    return new RWOrderedIterator(*this);
}
