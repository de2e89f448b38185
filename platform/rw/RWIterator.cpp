/*
 * Gives every iterator a linear findNext built only on operator()(), so subclasses need not
 * override it.
 */
#include "platform/rw/RWIterator.h"

#include "platform/rw/RWCollectable.h"

RWIterator::~RWIterator() = default;

RWCollectable* RWIterator::findNext(const RWCollectable* target) {
    if (!target)
        return nullptr;
    while (RWCollectable* item = (*this)()) {
        if (item->isEqual(target))
            return item;
    }
    return nullptr;
}
