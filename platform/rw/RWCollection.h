#ifndef ZEV_PLATFORM_RW_RWCOLLECTION_H
#define ZEV_PLATFORM_RW_RWCOLLECTION_H

// RWCollection: the abstract collection of RWCollectable pointers.
//
// A collection never deletes its elements, except in clearAndDestroy
// (which deletes each distinct element once, even when inserted twice)
// and removeAndDestroy. Copying a collection copies the pointers.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/rw/RWCollectable.h"

class RWIterator;

class RWCollection : public RWCollectable {
public:
    // The default capacity of collections (64; the bucket count of hash tables).
    static constexpr std::size_t DEFAULT_CAPACITY = 64;

    RWCollection() = default;
    RWCollection(const RWCollection&) = default;
    RWCollection& operator=(const RWCollection&) = default;
    ~RWCollection() override;

    RWClassID isA() const override { return RW_ID_COLLECTION; }

    // Adds the element; returns it, or null when it was not added.
    virtual RWCollectable* insert(RWCollectable* item) = 0;
    // The first element that isEqual(target); null when none.
    virtual RWCollectable* find(const RWCollectable* target) const = 0;
    // Takes out the first element that isEqual(target) and returns it.
    virtual RWCollectable* remove(const RWCollectable* target) = 0;
    // Takes out and deletes the first element that isEqual(target).
    virtual void removeAndDestroy(const RWCollectable* target);
    virtual bool contains(const RWCollectable* target) const;
    virtual std::size_t occurrencesOf(const RWCollectable* target) const = 0;
    virtual std::size_t entries() const = 0;
    virtual bool isEmpty() const { return entries() == 0; }
    // Takes out every element without deleting any.
    virtual void clear() = 0;
    // Takes out every element and deletes each distinct one once.
    virtual void clearAndDestroy();
    // A new iterator over this collection; the caller deletes it.
    virtual RWIterator* newIterator() = 0;

protected:
    // Deletes each distinct non-null pointer once (elements already taken out).
    static void destroyAll(std::vector<RWCollectable*>& items);

    // Shared by the collections over standard containers of RWCollectable pointers.

    // Takes every element out of the container (giving back its storage) and deletes each
    // distinct one once.
    template <class Container>
    static void destroyContents(Container& items) {
        std::vector<RWCollectable*> taken(items.begin(), items.end());
        Container().swap(items);
        destroyAll(taken);
    }

    // The first position in [first, last) holding an element that isEqual(target); last when
    // none, or when target is null. Null elements match nothing.
    template <class Iterator>
    static Iterator findEqual(Iterator first, Iterator last, const RWCollectable* target) {
        if (!target)
            return last;
        return std::find_if(first, last,
                            [target](const RWCollectable* item) { return item && item->isEqual(target); });
    }

    // How many elements isEqual(target); 0 for a null target.
    template <class Container>
    static std::size_t countEqual(const Container& items, const RWCollectable* target) {
        if (!target)
            return 0;
        return static_cast<std::size_t>(std::count_if(
            items.begin(), items.end(),
            [target](const RWCollectable* item) { return item && item->isEqual(target); }));
    }

    // Erases the element at `position` and returns it; null when position is the end.
    template <class Container>
    static RWCollectable* takeOut(Container& items, typename Container::iterator position) {
        if (position == items.end())
            return nullptr;
        RWCollectable* item = *position;
        items.erase(position);
        return item;
    }
};

#endif
