#ifndef ZEV_PLATFORM_RW_RWORDEREDITERATOR_H
#define ZEV_PLATFORM_RW_RWORDEREDITERATOR_H

// RWOrderedIterator: walks an RWOrdered from slot 0 upwards.

#include <cstddef>

#include "platform/rw/RWIterator.h"
#include "platform/rw/RWOrdered.h"

class RWOrderedIterator : public RWIterator {
public:
    explicit RWOrderedIterator(const RWOrdered& ordered);
    ~RWOrderedIterator() override;

    RWCollectable* key() const override;
    RWCollectable* operator()() override;
    void reset() override;

private:
    const RWOrdered* ordered_;
    std::size_t next_; // slot after the current one; 0 before the first
};

#endif
