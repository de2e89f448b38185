#ifndef ZEV_PLATFORM_RW_RWDLISTCOLLECTABLES_H
#define ZEV_PLATFORM_RW_RWDLISTCOLLECTABLES_H

// RWDlistCollectables: a doubly linked list of RWCollectable pointers in
// insertion order (insert appends). All list operations are those of
// RWCollectableList: append, prepend, insertAt, get, first, last, at,
// find / remove / removeAndDestroy by isEqual, entries, isEmpty,
// clear, clearAndDestroy.

#include "platform/rw/RWCollectableList.h"

class RWDlistCollectables : public RWCollectableList {
public:
    RWDlistCollectables() = default;
    explicit RWDlistCollectables(RWCollectable* item) : RWCollectableList(item) {}
    RWDlistCollectables(const RWDlistCollectables&) = default;
    RWDlistCollectables& operator=(const RWDlistCollectables&) = default;
    ~RWDlistCollectables() override;

    RWClassID isA() const override { return RW_ID_DLISTCOLLECTABLES; }
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override; // a list of the same pointers
    RWIterator* newIterator() override;   // an RWDlistCollectablesIterator

    static RWClassID classIsA() { return RW_ID_DLISTCOLLECTABLES; }
};

#endif
