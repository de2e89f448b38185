#ifndef ZEV_PLATFORM_RW_RWITERATOR_H
#define ZEV_PLATFORM_RW_RWITERATOR_H

// RWIterator: the abstract iterator over a collection.
//
// A new or reset iterator stands before the first element. operator()()
// advances and returns the element reached, or null after the last one.
// The collection must not change while an iterator walks it, except
// through the iterator itself.

class RWCollectable;

class RWIterator {
public:
    virtual ~RWIterator();
    // Advances to the next element that isEqual(target); null when none. This walks with
    // operator()(), which stops at a null element.
    virtual RWCollectable* findNext(const RWCollectable* target);
    // The element at the current position; null before the first / after the last.
    virtual RWCollectable* key() const = 0;
    virtual RWCollectable* operator()() = 0;
    // Back to before the first element.
    virtual void reset() = 0;
};

#endif
