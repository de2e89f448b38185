/*
 * Gives the collection base its shared behaviour, built only on the pure virtuals find, remove,
 * entries, clear and newIterator.
 */
#include "platform/rw/RWCollection.h"

#include <algorithm>
#include <memory>

#include "platform/rw/RWIterator.h"

RWCollection::~RWCollection() = default;

void RWCollection::removeAndDestroy(const RWCollectable* target) {
    delete remove(target);
}

bool RWCollection::contains(const RWCollectable* target) const {
    return find(target) != nullptr;
}

void RWCollection::clearAndDestroy() {
    std::vector<RWCollectable*> items;
    items.reserve(entries());
    std::unique_ptr<RWIterator> it(newIterator());
    while (RWCollectable* item = (*it)())
        items.push_back(item);
    // The iterator is released before clear empties the collection, and deletion happens only
    // after the pointers are out of it.
    it.reset();
    clear();
    destroyAll(items);
}

void RWCollection::destroyAll(std::vector<RWCollectable*>& items) {
    // An element inserted twice is deleted once.
    std::sort(items.begin(), items.end());
    auto end = std::unique(items.begin(), items.end());
    for (auto i = items.begin(); i != end; ++i)
        delete *i;
    items.clear();
}
