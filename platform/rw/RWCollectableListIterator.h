#ifndef ZEV_PLATFORM_RW_RWCOLLECTABLELISTITERATOR_H
#define ZEV_PLATFORM_RW_RWCOLLECTABLELISTITERATOR_H

// RWCollectableListIterator: the iterator shared by the two linked lists
// (an implementation base; use RWSlistCollectablesIterator or
// RWDlistCollectablesIterator).
//
// The list may be changed through the iterator (remove, insertAfterPoint),
// and by other code as long as the current element stays in the list.

#include <list>

#include "platform/rw/RWCollectableList.h"
#include "platform/rw/RWIterator.h"

class RWCollectableListIterator : public RWIterator {
public:
    explicit RWCollectableListIterator(RWCollectableList& list);
    ~RWCollectableListIterator() override;

    RWCollectable* findNext(const RWCollectable* target) override;
    RWCollectable* key() const override;
    RWCollectable* operator()() override;
    void reset() override;

    // Advances; false after the last element.
    bool operator++();
    // Takes the current element out of the list and returns it; the
    // iterator then stands on the element before it (or before the first).
    RWCollectable* remove();
    // Inserts after the current position (at the front when before the first)
    // and moves onto the new element.
    RWCollectable* insertAfterPoint(RWCollectable* item);
    // Moves onto the first / last element; false when the list is empty.
    bool toFirst();
    bool toLast();
    bool atFirst() const;
    bool atLast() const;

protected:
    enum State { BeforeFirst, On, AfterLast };
    std::list<RWCollectable*>& items() const { return list_->items_; }
    RWCollectableList* list_;
    std::list<RWCollectable*>::iterator cur_;
    State state_;
};

#endif
