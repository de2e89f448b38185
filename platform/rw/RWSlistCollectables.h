#ifndef ZEV_PLATFORM_RW_RWSLISTCOLLECTABLES_H
#define ZEV_PLATFORM_RW_RWSLISTCOLLECTABLES_H

// RWSlistCollectables: a singly linked list of RWCollectable pointers in
// insertion order (insert appends). All list operations are those of
// RWCollectableList: append, prepend, insertAt, get, first, last, at,
// find / remove / removeAndDestroy by isEqual, entries, isEmpty,
// clear, clearAndDestroy.

#include "platform/rw/RWCollectableList.h"

class RWSlistCollectables : public RWCollectableList {
public:
    RWSlistCollectables() = default;
    explicit RWSlistCollectables(RWCollectable* item) : RWCollectableList(item) {}
    RWSlistCollectables(const RWSlistCollectables&) = default;
    RWSlistCollectables& operator=(const RWSlistCollectables&) = default;
    ~RWSlistCollectables() override;

    RWClassID isA() const override { return RW_ID_SLISTCOLLECTABLES; }
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override; // a list of the same pointers
    RWIterator* newIterator() override;   // an RWSlistCollectablesIterator

    static RWClassID classIsA() { return RW_ID_SLISTCOLLECTABLES; }
};

#endif
