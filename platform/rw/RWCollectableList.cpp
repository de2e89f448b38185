#include "platform/rw/RWCollectableList.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/rw/RWxmsg.h"

RWCollectableList::RWCollectableList(RWCollectable* item) {
    items_.push_back(item);
}

RWCollectableList::~RWCollectableList() = default;

RWCollectable* RWCollectableList::insert(RWCollectable* item) {
    return append(item);
}

RWCollectable* RWCollectableList::append(RWCollectable* item) {
    items_.push_back(item);
    return item;
}

RWCollectable* RWCollectableList::prepend(RWCollectable* item) {
    items_.push_front(item);
    return item;
}

RWCollectable* RWCollectableList::insertAt(std::size_t i, RWCollectable* item) {
    if (i > items_.size())
        RWxmsg("RWCollectableList: insertAt index out of range").raise();
    items_.insert(std::next(items_.begin(), static_cast<std::ptrdiff_t>(i)), item);
    return item;
}

RWCollectable* RWCollectableList::at(std::size_t i) const {
    if (i >= items_.size())
        RWxmsg("RWCollectableList: index out of range").raise();
    return *std::next(items_.begin(), static_cast<std::ptrdiff_t>(i));
}

RWCollectable* RWCollectableList::first() const {
    return items_.empty() ? nullptr : items_.front();
}

RWCollectable* RWCollectableList::last() const {
    return items_.empty() ? nullptr : items_.back();
}

RWCollectable* RWCollectableList::get() {
    if (items_.empty())
        return nullptr;
    RWCollectable* item = items_.front();
    items_.pop_front();
    return item;
}

RWCollectable* RWCollectableList::removeLast() {
    if (items_.empty())
        return nullptr;
    RWCollectable* item = items_.back();
    items_.pop_back();
    return item;
}

RWCollectable* RWCollectableList::find(const RWCollectable* target) const {
    if (!target)
        return nullptr;
    for (RWCollectable* item : items_) {
        if (item && item->isEqual(target))
            return item;
    }
    return nullptr;
}

RWCollectable* RWCollectableList::remove(const RWCollectable* target) {
    if (!target)
        return nullptr;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (*it && (*it)->isEqual(target)) {
            RWCollectable* item = *it;
            items_.erase(it);
            return item;
        }
    }
    return nullptr;
}

std::size_t RWCollectableList::occurrencesOf(const RWCollectable* target) const {
    if (!target)
        return 0;
    return static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(),
                      [target](const RWCollectable* item) { return item && item->isEqual(target); }));
}

std::size_t RWCollectableList::index(const RWCollectable* target) const {
    if (!target)
        return RW_NPOS;
    std::size_t i = 0;
    for (RWCollectable* item : items_) {
        if (item && item->isEqual(target))
            return i;
        ++i;
    }
    return RW_NPOS;
}

RWCollectable* RWCollectableList::findReference(const RWCollectable* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? nullptr : *it;
}

bool RWCollectableList::containsReference(const RWCollectable* item) const {
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

RWCollectable* RWCollectableList::removeReference(const RWCollectable* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return nullptr;
    RWCollectable* found = *it;
    items_.erase(it);
    return found;
}

std::size_t RWCollectableList::occurrencesOfReference(const RWCollectable* item) const {
    return static_cast<std::size_t>(std::count(items_.begin(), items_.end(), item));
}

void RWCollectableList::clearAndDestroy() {
    std::vector<RWCollectable*> items(items_.begin(), items_.end());
    items_.clear();
    destroyAll(items);
}
