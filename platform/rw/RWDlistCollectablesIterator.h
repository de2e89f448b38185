#ifndef ZEV_PLATFORM_RW_RWDLISTCOLLECTABLESITERATOR_H
#define ZEV_PLATFORM_RW_RWDLISTCOLLECTABLESITERATOR_H

// RWDlistCollectablesIterator: walks an RWDlistCollectables in both
// directions; operator()() returns the next element or null.

#include "platform/rw/RWCollectableListIterator.h"
#include "platform/rw/RWDlistCollectables.h"

class RWDlistCollectablesIterator : public RWCollectableListIterator {
public:
    explicit RWDlistCollectablesIterator(RWDlistCollectables& list) : RWCollectableListIterator(list) {}
    ~RWDlistCollectablesIterator() override;

    // Steps back; false (and before the first) when it passes the first.
    bool operator--();
};

#endif
