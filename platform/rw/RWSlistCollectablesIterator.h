#ifndef ZEV_PLATFORM_RW_RWSLISTCOLLECTABLESITERATOR_H
#define ZEV_PLATFORM_RW_RWSLISTCOLLECTABLESITERATOR_H

// RWSlistCollectablesIterator: walks an RWSlistCollectables (or a queue)
// from first to last; operator()() returns the next element or null.

#include "platform/rw/RWCollectableListIterator.h"
#include "platform/rw/RWSlistCollectables.h"

class RWSlistCollectablesIterator : public RWCollectableListIterator {
public:
    explicit RWSlistCollectablesIterator(RWSlistCollectables& list) : RWCollectableListIterator(list) {}
    ~RWSlistCollectablesIterator() override;
};

#endif
