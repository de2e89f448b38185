/*
 * Supplies the type-specific factory methods, while list behaviour comes from RWCollectableList;
 * newIterator returns a heap iterator that the caller deletes.
 */
#include "platform/rw/RWSlistCollectables.h"

#include "platform/rw/RWSlistCollectablesIterator.h"

RWSlistCollectables::~RWSlistCollectables() = default;

RWCollectable* RWSlistCollectables::newSpecies() const {
    return new RWSlistCollectables();
}

RWCollectable* RWSlistCollectables::copy() const {
    return new RWSlistCollectables(*this);
}

RWIterator* RWSlistCollectables::newIterator() {
    return new RWSlistCollectablesIterator(*this);
}
