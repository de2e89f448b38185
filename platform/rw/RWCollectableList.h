#ifndef ZEV_PLATFORM_RW_RWCOLLECTABLELIST_H
#define ZEV_PLATFORM_RW_RWCOLLECTABLELIST_H

// RWCollectableList: the linked list shared by RWSlistCollectables and
// RWDlistCollectables (an implementation base; use those two classes).
//
// Elements keep their insertion order; insert appends. Searches use
// isEqual; the "Reference" forms compare pointers.

#include <cstddef>
#include <list>

#include "platform/rw/RWCollection.h"

class RWCollectableListIterator;

class RWCollectableList : public RWCollection {
public:
    RWCollectableList() = default;
    explicit RWCollectableList(RWCollectable* item); // a list of one element
    RWCollectableList(const RWCollectableList&) = default;
    RWCollectableList& operator=(const RWCollectableList&) = default;
    ~RWCollectableList() override;

    // RWCollection
    RWCollectable* insert(RWCollectable* item) override; // appends
    RWCollectable* find(const RWCollectable* target) const override;
    RWCollectable* remove(const RWCollectable* target) override;
    std::size_t occurrencesOf(const RWCollectable* target) const override;
    std::size_t entries() const override { return items_.size(); }
    bool isEmpty() const override { return items_.empty(); }
    void clear() override { items_.clear(); }
    void clearAndDestroy() override;

    // List operations.
    RWCollectable* append(RWCollectable* item);
    RWCollectable* prepend(RWCollectable* item);
    // Inserts before position i (i == entries() appends); bounds-checked.
    RWCollectable* insertAt(std::size_t i, RWCollectable* item);
    // Element i (bounds-checked).
    RWCollectable* at(std::size_t i) const;
    // The first / last element; null when empty.
    RWCollectable* first() const;
    RWCollectable* last() const;
    // Takes out and returns the first / last element; null when empty.
    RWCollectable* get();
    RWCollectable* removeFirst() { return get(); }
    RWCollectable* removeLast();
    // Position of the first element that isEqual(target); RW_NPOS when none.
    std::size_t index(const RWCollectable* target) const;
    RWCollectable* findReference(const RWCollectable* item) const;
    bool containsReference(const RWCollectable* item) const;
    RWCollectable* removeReference(const RWCollectable* item);
    std::size_t occurrencesOfReference(const RWCollectable* item) const;

protected:
    friend class RWCollectableListIterator;
    std::list<RWCollectable*> items_;
};

#endif
