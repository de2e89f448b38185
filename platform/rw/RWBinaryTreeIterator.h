#ifndef ZEV_PLATFORM_RW_RWBINARYTREEITERATOR_H
#define ZEV_PLATFORM_RW_RWBINARYTREEITERATOR_H

// RWBinaryTreeIterator: walks an RWBinaryTree in order, smallest first
// (equal elements in insertion order).

#include <set>

#include "platform/rw/RWBinaryTree.h"
#include "platform/rw/RWIterator.h"

class RWBinaryTreeIterator : public RWIterator {
public:
    explicit RWBinaryTreeIterator(const RWBinaryTree& tree);
    ~RWBinaryTreeIterator() override;

    RWCollectable* key() const override;
    RWCollectable* operator()() override;
    void reset() override;

private:
    const RWBinaryTree* tree_;
    std::multiset<RWCollectable*, RWBinaryTree::Less>::const_iterator cur_;
    bool started_;
};

#endif
