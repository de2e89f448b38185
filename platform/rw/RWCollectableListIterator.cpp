/*
 * Steps through the std::list inside an RWCollectableList with a list iterator plus a three-state
 * flag: BeforeFirst, On an element, or AfterLast. operator() is the one advancing step, and
 * operator++, findNext and toFirst are built on it. remove and insertAfterPoint edit the list and
 * leave the cursor on a usable position.
 */
#include "platform/rw/RWCollectableListIterator.h"

#include <iterator>

RWCollectableListIterator::RWCollectableListIterator(RWCollectableList& list)
    : list_(&list), cur_(list.items_.end()), state_(BeforeFirst) {}

RWCollectableListIterator::~RWCollectableListIterator() = default;

// Once AfterLast, it keeps returning null until reset. For example, on a two-element list the
// calls return the first, then the second, then null each time after.
RWCollectable* RWCollectableListIterator::operator()() {
    auto& items = list_->items_;
    if (state_ == BeforeFirst) {
        cur_ = items.begin();
    } else if (state_ == On) {
        ++cur_;
    } else {
        return nullptr;
    }
    if (cur_ == items.end()) {
        state_ = AfterLast;
        return nullptr;
    }
    state_ = On;
    return *cur_;
}

bool RWCollectableListIterator::operator++() {
    (*this)();
    return state_ == On;
}

RWCollectable* RWCollectableListIterator::findNext(const RWCollectable* target) {
    if (!target) {
        return nullptr;
    }
    // The search starts after the current element, so repeated calls reach successive equal
    // elements; null elements are skipped.
    while (operator++()) {
        if (*cur_ && (*cur_)->isEqual(target))
            return *cur_;
    }
    return nullptr;
}

RWCollectable* RWCollectableListIterator::key() const {
    return state_ == On ? *cur_ : nullptr;
}

void RWCollectableListIterator::reset() {
    cur_ = list_->items_.end();
    state_ = BeforeFirst;
}

RWCollectable* RWCollectableListIterator::remove() {
    if (state_ != On)
        return nullptr;
    auto& items = list_->items_;
    RWCollectable* item = *cur_;
    // The first element has no previous node, so the cursor falls back to BeforeFirst and the next
    // step starts at the new first element.
    if (cur_ == items.begin()) {
        items.erase(cur_);
        reset();
    } else {
        auto prev = std::prev(cur_);
        items.erase(cur_);
        cur_ = prev;
    }
    return item;
}

RWCollectable* RWCollectableListIterator::insertAfterPoint(RWCollectable* item) {
    auto& items = list_->items_;
    if (state_ == BeforeFirst) {
        cur_ = items.insert(items.begin(), item);
    } else if (state_ == On) {
        cur_ = items.insert(std::next(cur_), item);
    } else {
        cur_ = items.insert(items.end(), item);
    }
    state_ = On;
    return item;
}

bool RWCollectableListIterator::toFirst() {
    reset();
    return operator++();
}

bool RWCollectableListIterator::toLast() {
    auto& items = list_->items_;
    if (items.empty()) {
        reset();
        return false;
    }
    cur_ = std::prev(items.end());
    state_ = On;
    return true;
}

bool RWCollectableListIterator::atFirst() const {
    return state_ == On && cur_ == list_->items_.begin();
}

bool RWCollectableListIterator::atLast() const {
    return state_ == On && std::next(cur_) == list_->items_.end();
}
