/*
 * Overrides insert to append, so the oldest element stays at the head for get; the factories
 * return the queue type.
 */
#include "platform/rw/RWSlistCollectablesQueue.h"

RWSlistCollectablesQueue::~RWSlistCollectablesQueue() = default;

RWCollectable* RWSlistCollectablesQueue::newSpecies() const {
    return new RWSlistCollectablesQueue();
}

RWCollectable* RWSlistCollectablesQueue::copy() const {
    return new RWSlistCollectablesQueue(*this);
}

RWCollectable* RWSlistCollectablesQueue::insert(RWCollectable* item) {
    return append(item);
}
