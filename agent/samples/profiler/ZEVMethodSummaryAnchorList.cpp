#include "agent/samples/profiler/ZEVMethodSummaryAnchorList.h"

#include "agent/anchors/ZEVMethodSummaryAnchor.h"

ZEVMethodSummaryAnchorList::~ZEVMethodSummaryAnchorList() = default;

bool ZEVMethodSummaryAnchorList::indexKey(const RWCollectable* item, std::string& key) {
    if (item == nullptr || item->isA() != ZEVMethodSummaryAnchor::ClassId) return false;
    const auto* anchor = static_cast<const ZEVMethodSummaryAnchor*>(item);
    // The anchor's texts end at their first zero byte, so the zero separators are unambiguous.
    key.assign(anchor->getClassName());
    key.push_back('\0');
    key.append(anchor->getMethodName());
    key.push_back('\0');
    key.append(anchor->getMethodSignature());
    return true;
}

RWCollectable* ZEVMethodSummaryAnchorList::insert(RWCollectable* item) {
    RWCollectable* inserted = RWSlistCollectables::insert(item);
    std::string key;
    // find answers the first equal element, so an equal later one leaves the index alone.
    if (inserted != nullptr && indexKey(inserted, key)) index.emplace(std::move(key), inserted);
    return inserted;
}

RWCollectable* ZEVMethodSummaryAnchorList::find(const RWCollectable* target) const {
    std::string key;
    if (!indexKey(target, key)) return RWSlistCollectables::find(target);
    auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
}

RWCollectable* ZEVMethodSummaryAnchorList::remove(const RWCollectable* target) {
    RWCollectable* removed = RWSlistCollectables::remove(target);
    std::string key;
    if (removed != nullptr && indexKey(removed, key)) {
        // An equal element filed later becomes the one found.
        RWCollectable* next = RWSlistCollectables::find(removed);
        if (next != nullptr)
            index[key] = next;
        else
            index.erase(key);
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
