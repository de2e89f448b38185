/*
 * Keeps RWCollectable pointers in a multiset ordered by compareTo. find and remove use
 * lower_bound, so among equal elements they reach the earliest inserted, while removeLast takes
 * the latest. No element is deleted by the destructor, remove or removeLast: they hand the pointer
 * back, and only clearAndDestroy passes the elements to destroyContents.
 */
#include "platform/rw/RWBinaryTree.h"

#include "platform/rw/RWBinaryTreeIterator.h"

#include <iterator>

RWBinaryTree::~RWBinaryTree() = default;

RWCollectable* RWBinaryTree::newSpecies() const {
    return new RWBinaryTree();
}

RWCollectable* RWBinaryTree::copy() const {
    return new RWBinaryTree(*this);
}

RWCollectable* RWBinaryTree::insert(RWCollectable* item) {
    // A null element is turned away before the multiset sees it, because Less would call compareTo
    // through it.
    if (!item)
        return nullptr;
    items_.insert(item); // after any equal elements
    return item;
}

RWCollectable* RWBinaryTree::find(const RWCollectable* target) const {
    if (!target)
        return nullptr;
    // lower_bound lands on the first element not less than target, and the compareTo check rejects
    // a larger neighbour: target 5 in {3, 7} lands on 7 and answers null.
    auto it = items_.lower_bound(const_cast<RWCollectable*>(target));
    if (it != items_.end() && (*it)->compareTo(target) == 0)
        return *it;
    return nullptr;
}

RWCollectable* RWBinaryTree::remove(const RWCollectable* target) {
    if (!target)
        return nullptr;
    auto it = items_.lower_bound(const_cast<RWCollectable*>(target));
    if (it == items_.end() || (*it)->compareTo(target) != 0)
        return nullptr;
    RWCollectable* item = *it;
    items_.erase(it);
    return item;
}

std::size_t RWBinaryTree::occurrencesOf(const RWCollectable* target) const {
    if (!target)
        return 0;
    // count goes through Less, so it counts elements that compare equal to target, not copies of
    // the same pointer.
    return items_.count(const_cast<RWCollectable*>(target));
}

void RWBinaryTree::clearAndDestroy() {
    destroyContents(items_);
}

RWIterator* RWBinaryTree::newIterator() {
    return new RWBinaryTreeIterator(*this);
}

RWCollectable* RWBinaryTree::first() const {
    return items_.empty() ? nullptr : *items_.begin();
}

RWCollectable* RWBinaryTree::last() const {
    return items_.empty() ? nullptr : *items_.rbegin();
}

RWCollectable* RWBinaryTree::removeLast() {
    if (items_.empty())
        return nullptr;
    auto it = std::prev(items_.end());
    RWCollectable* item = *it;
    items_.erase(it);
    return item;
}
