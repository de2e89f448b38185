/*
 * Walks the tree's multiset, with started_ marking whether the first step has happened: the first
 * operator() answers the smallest element, each later call moves on until it answers null, and
 * reset goes back to before the first step.
 */
#include "platform/rw/RWBinaryTreeIterator.h"

RWBinaryTreeIterator::RWBinaryTreeIterator(const RWBinaryTree& tree)
    : tree_(&tree), cur_(tree.items_.end()), started_(false) {}

RWBinaryTreeIterator::~RWBinaryTreeIterator() = default;

RWCollectable* RWBinaryTreeIterator::operator()() {
    const auto& items = tree_->items_;
    if (!started_) {
        started_ = true;
        cur_ = items.begin();
    } else if (cur_ != items.end()) {
        ++cur_;
    }
    return cur_ == items.end() ? nullptr : *cur_;
}

RWCollectable* RWBinaryTreeIterator::key() const {
    return (!started_ || cur_ == tree_->items_.end()) ? nullptr : *cur_;
}

void RWBinaryTreeIterator::reset() {
    started_ = false;
    cur_ = tree_->items_.end();
}
