/*
 * Adds a backward step to the list iterator. From AfterLast it goes to the last element; past the
 * first it resets.
 */
#include "platform/rw/RWDlistCollectablesIterator.h"

#include <iterator>

RWDlistCollectablesIterator::~RWDlistCollectablesIterator() = default;

bool RWDlistCollectablesIterator::operator--() {
    auto& items = this->items();
    if (state_ == AfterLast)
        return toLast();
    if (state_ == On && cur_ != items.begin()) {
        --cur_;
        return true;
    }
    reset();
    return false;
}
