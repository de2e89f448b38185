/*
 * Keeps element pointers in a std::list in insertion order, with insert appending. Positional
 * calls (at, insertAt) walk from the front, so their cost grows with the index. Value searches go
 * through findEqual and countEqual, while the Reference forms use std::find and std::count on the
 * pointers themselves. Removal hands the found position to takeOut, and clearAndDestroy hands the
 * whole list to destroyContents.
 */
#include "platform/rw/RWCollectableList.h"

#include <algorithm>
#include <iterator>

#include "platform/rw/RWxmsg.h"

// A null item is stored like any other pointer.
RWCollectableList::RWCollectableList(RWCollectable* item) {
    items_.push_back(item);
}

RWCollectableList::~RWCollectableList() = default;

RWCollectable* RWCollectableList::insert(RWCollectable* item) {
    return append(item);
}

RWCollectable* RWCollectableList::append(RWCollectable* item) {
    items_.push_back(item);
    return item;
}

RWCollectable* RWCollectableList::prepend(RWCollectable* item) {
    items_.push_front(item);
    return item;
}

RWCollectable* RWCollectableList::insertAt(std::size_t i, RWCollectable* item) {
    // i == entries() is allowed and appends; with 3 elements, insertAt(3, x) puts x last and
    // insertAt(4, x) raises.
    if (i > items_.size())
        RWxmsg("RWCollectableList: insertAt index out of range").raise();
    items_.insert(std::next(items_.begin(), static_cast<std::ptrdiff_t>(i)), item);
    return item;
}

RWCollectable* RWCollectableList::at(std::size_t i) const {
    if (i >= items_.size())
        RWxmsg("RWCollectableList: index out of range").raise();
    return *std::next(items_.begin(), static_cast<std::ptrdiff_t>(i));
}

RWCollectable* RWCollectableList::first() const {
    return items_.empty() ? nullptr : items_.front();
}

RWCollectable* RWCollectableList::last() const {
    return items_.empty() ? nullptr : items_.back();
}

RWCollectable* RWCollectableList::get() {
    // Empty gives null, so a stored null element cannot be told apart from an empty list by the
    // result alone.
    if (items_.empty())
        return nullptr;
    RWCollectable* item = items_.front();
    items_.pop_front();
    return item;
}

RWCollectable* RWCollectableList::removeLast() {
    if (items_.empty())
        return nullptr;
    RWCollectable* item = items_.back();
    items_.pop_back();
    return item;
}

RWCollectable* RWCollectableList::find(const RWCollectable* target) const {
    auto it = findEqual(items_.begin(), items_.end(), target);
    return it == items_.end() ? nullptr : *it;
}

RWCollectable* RWCollectableList::remove(const RWCollectable* target) {
    return takeOut(items_, findEqual(items_.begin(), items_.end(), target));
}

std::size_t RWCollectableList::occurrencesOf(const RWCollectable* target) const {
    return countEqual(items_, target);
}

std::size_t RWCollectableList::index(const RWCollectable* target) const {
    auto it = findEqual(items_.begin(), items_.end(), target);
    // The position is counted by walking from the front; a match at the third element gives 2.
    return it == items_.end() ? RW_NPOS : static_cast<std::size_t>(std::distance(items_.begin(), it));
}

RWCollectable* RWCollectableList::findReference(const RWCollectable* item) const {
    // Compares pointers only; isEqual is not called.
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? nullptr : *it;
}

bool RWCollectableList::containsReference(const RWCollectable* item) const {
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

RWCollectable* RWCollectableList::removeReference(const RWCollectable* item) {
    return takeOut(items_, std::find(items_.begin(), items_.end(), item));
}

std::size_t RWCollectableList::occurrencesOfReference(const RWCollectable* item) const {
    return static_cast<std::size_t>(std::count(items_.begin(), items_.end(), item));
}

void RWCollectableList::clearAndDestroy() {
    destroyContents(items_);
}
