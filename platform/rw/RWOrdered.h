#ifndef ZEV_PLATFORM_RW_RWORDERED_H
#define ZEV_PLATFORM_RW_RWORDERED_H

// RWOrdered: a growable vector of RWCollectable pointers in insertion
// order (insert appends). Indexes are bounds-checked; operator[] gives a
// slot that can be assigned.

#include <cstddef>
#include <vector>

#include "platform/rw/RWCollection.h"

class RWOrderedIterator;

class RWOrdered : public RWCollection {
public:
    explicit RWOrdered(std::size_t capacity = DEFAULT_CAPACITY);
    RWOrdered(const RWOrdered&) = default;
    RWOrdered& operator=(const RWOrdered&) = default;
    ~RWOrdered() override;

    RWClassID isA() const override { return RW_ID_ORDERED; }
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override; // same pointers

    // RWCollection
    RWCollectable* insert(RWCollectable* item) override; // appends
    RWCollectable* find(const RWCollectable* target) const override;
    RWCollectable* remove(const RWCollectable* target) override;
    std::size_t occurrencesOf(const RWCollectable* target) const override;
    std::size_t entries() const override { return items_.size(); }
    bool isEmpty() const override { return items_.empty(); }
    void clear() override { items_.clear(); }
    void clearAndDestroy() override;
    RWIterator* newIterator() override; // an RWOrderedIterator

    RWCollectable* append(RWCollectable* item) { return insert(item); }
    RWCollectable* prepend(RWCollectable* item) { return insertAt(0, item); }
    // Inserts before slot i (i == entries() appends).
    RWCollectable* insertAt(std::size_t i, RWCollectable* item);
    RWCollectable*& operator[](std::size_t i);
    RWCollectable* operator[](std::size_t i) const;
    RWCollectable*& operator()(std::size_t i) { return (*this)[i]; }
    RWCollectable* operator()(std::size_t i) const { return (*this)[i]; }
    RWCollectable*& at(std::size_t i) { return (*this)[i]; }
    RWCollectable* at(std::size_t i) const { return (*this)[i]; }
    // The first / last element; null when empty.
    RWCollectable* first() const;
    RWCollectable* last() const;
    // Position of the first element that isEqual(target); RW_NPOS when none.
    std::size_t index(const RWCollectable* target) const;
    // Take out (and return) slot i / the first / the last; null when empty.
    RWCollectable* removeAt(std::size_t i);
    RWCollectable* removeFirst();
    RWCollectable* removeLast();
    // Takes out the element with this address; returns it or null.
    RWCollectable* removeReference(const RWCollectable* item);
    void resize(std::size_t capacity) { items_.reserve(capacity); }

    static RWClassID classIsA() { return RW_ID_ORDERED; }

private:
    friend class RWOrderedIterator;
    std::vector<RWCollectable*> items_;
};

#endif
