/*
 * Tracks the position as a count of slots passed, so key() can read the slot just returned.
 */
#include "platform/rw/RWOrderedIterator.h"

RWOrderedIterator::RWOrderedIterator(const RWOrdered& ordered) : ordered_(&ordered), next_(0) {}

RWOrderedIterator::~RWOrderedIterator() = default;

RWCollectable* RWOrderedIterator::operator()() {
    const auto& items = ordered_->items_;
    if (next_ >= items.size()) {
        // For example, with 3 items the fourth call sets next_ to 4, which key() treats as past
        // the end.
        next_ = items.size() + 1; // past the end: key() is null
        return nullptr;
    }
    return items[next_++];
}

RWCollectable* RWOrderedIterator::key() const {
    const auto& items = ordered_->items_;
    return (next_ == 0 || next_ > items.size()) ? nullptr : items[next_ - 1];
}

void RWOrderedIterator::reset() {
    next_ = 0;
}
