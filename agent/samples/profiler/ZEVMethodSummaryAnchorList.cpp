#include "agent/samples/profiler/ZEVMethodSummaryAnchorList.h"

#include "agent/anchors/ZEVMethodSummaryAnchor.h"

ZEVMethodSummaryAnchorList::~ZEVMethodSummaryAnchorList() = default;

bool ZEVMethodSummaryAnchorList::indexKey(const RWCollectable* item, Key& key) {
    if (item == nullptr || item->isA() != ZEVMethodSummaryAnchor::ClassId) return false;
    const auto* anchor = static_cast<const ZEVMethodSummaryAnchor*>(item);
    key = Key{anchor->getClassName(), anchor->getMethodName(), anchor->getMethodSignature()};
    return true;
}

RWCollectable* ZEVMethodSummaryAnchorList::insert(RWCollectable* item) {
    RWCollectable* inserted = RWSlistCollectables::insert(item);
    Key key;
    // find answers the first equal element, so an equal later one leaves the index alone.
    if (inserted != nullptr && indexKey(inserted, key)) index.emplace(key, inserted);
    return inserted;
}

RWCollectable* ZEVMethodSummaryAnchorList::find(const RWCollectable* target) const {
    Key key;
    if (!indexKey(target, key)) return RWSlistCollectables::find(target);
    auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
}

RWCollectable* ZEVMethodSummaryAnchorList::remove(const RWCollectable* target) {
    RWCollectable* removed = RWSlistCollectables::remove(target);
    Key key;
    if (removed != nullptr && indexKey(removed, key)) {
        // The indexed key may view the removed anchor's texts: it goes, and an equal element
        // filed later becomes the one found, under a key of its own.
        index.erase(key);
        RWCollectable* next = RWSlistCollectables::find(removed);
        if (next != nullptr && indexKey(next, key)) index.emplace(key, next);
    }
    return removed;
}

void ZEVMethodSummaryAnchorList::clear() {
    index.clear();
    RWSlistCollectables::clear();
}

void ZEVMethodSummaryAnchorList::clearAndDestroy() {
    index.clear();
    RWSlistCollectables::clearAndDestroy();
}
