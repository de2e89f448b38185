/*
 * Gives the doubly linked list its factory methods: an empty list, a copy holding the same
 * pointers, and an iterator over it.
 */
#include "platform/rw/RWDlistCollectables.h"

#include "platform/rw/RWDlistCollectablesIterator.h"

RWDlistCollectables::~RWDlistCollectables() = default;

RWCollectable* RWDlistCollectables::newSpecies() const {
    return new RWDlistCollectables();
}

RWCollectable* RWDlistCollectables::copy() const {
    return new RWDlistCollectables(*this);
}

RWIterator* RWDlistCollectables::newIterator() {
    return new RWDlistCollectablesIterator(*this);
}
