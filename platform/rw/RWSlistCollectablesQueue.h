#ifndef ZEV_PLATFORM_RW_RWSLISTCOLLECTABLESQUEUE_H
#define ZEV_PLATFORM_RW_RWSLISTCOLLECTABLESQUEUE_H

// RWSlistCollectablesQueue: a first-in first-out queue on a singly linked
// list. insert (virtual, so a subclass can add its own bookkeeping) appends;
// get takes out the oldest; first / last look at the ends.

#include "platform/rw/RWSlistCollectables.h"

class RWSlistCollectablesQueue : public RWSlistCollectables {
public:
    RWSlistCollectablesQueue() = default;
    explicit RWSlistCollectablesQueue(RWCollectable* item) : RWSlistCollectables(item) {}
    RWSlistCollectablesQueue(const RWSlistCollectablesQueue&) = default;
    RWSlistCollectablesQueue& operator=(const RWSlistCollectablesQueue&) = default;
    ~RWSlistCollectablesQueue() override;

    RWClassID isA() const override { return RW_ID_SLISTCOLLECTABLESQUEUE; }
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWCollectable* insert(RWCollectable* item) override; // appends

    static RWClassID classIsA() { return RW_ID_SLISTCOLLECTABLESQUEUE; }
};

#endif
