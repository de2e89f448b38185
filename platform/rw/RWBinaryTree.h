#ifndef ZEV_PLATFORM_RW_RWBINARYTREE_H
#define ZEV_PLATFORM_RW_RWBINARYTREE_H

// RWBinaryTree: a sorted collection ordered by compareTo.
//
// An element that compares equal to elements already in the tree is
// placed after them, so equal elements keep their insertion order.
// find / remove take the first element that compares equal (compareTo == 0).
// Iteration (RWBinaryTreeIterator) goes from the smallest to the largest.

#include <cstddef>
#include <set>

#include "platform/rw/RWCollection.h"

class RWBinaryTreeIterator;

class RWBinaryTree : public RWCollection {
public:
    RWBinaryTree() = default;
    RWBinaryTree(const RWBinaryTree&) = default;
    RWBinaryTree& operator=(const RWBinaryTree&) = default;
    ~RWBinaryTree() override;

    RWClassID isA() const override { return RW_ID_BINARYTREE; }
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override; // same pointers

    // RWCollection. insert returns the element (null for a null element).
    RWCollectable* insert(RWCollectable* item) override;
    RWCollectable* find(const RWCollectable* target) const override;
    RWCollectable* remove(const RWCollectable* target) override;
    std::size_t occurrencesOf(const RWCollectable* target) const override;
    std::size_t entries() const override { return items_.size(); }
    bool isEmpty() const override { return items_.empty(); }
    void clear() override { items_.clear(); }
    void clearAndDestroy() override;
    RWIterator* newIterator() override; // an RWBinaryTreeIterator

    // The smallest / largest element; null when empty.
    RWCollectable* first() const;
    RWCollectable* last() const;
    // Takes the largest element out (of equal ones, the last inserted) and answers it; null
    // when empty. A tree kept to its first n elements drops its last this way.
    RWCollectable* removeLast();

    static RWClassID classIsA() { return RW_ID_BINARYTREE; }

private:
    friend class RWBinaryTreeIterator;
    struct Less {
        bool operator()(const RWCollectable* a, const RWCollectable* b) const { return a->compareTo(b) < 0; }
    };
    // multiset inserts an equivalent element after the existing ones.
    std::multiset<RWCollectable*, Less> items_;
};

#endif
