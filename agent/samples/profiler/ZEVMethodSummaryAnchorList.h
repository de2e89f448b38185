// The poll's list of method-summary anchors: a list in filing order, as the summarising and
// the end-of-poll filing walk it, with a hash index on (class, method, signature) beside it,
// so that finding a method's summary anchor does not search the list.
//
// find, insert, remove, clear and clearAndDestroy keep the index; the other list operations
// (append, prepend, get, ...) bypass it and are not for this list. Elements that are not
// method-summary anchors are kept and found as in a plain list. The list owns nothing
// until clearAndDestroy; it has no lock (one poll's thread uses it).
#pragma once

#include "platform/rw/RWSlistCollectables.h"

#include <string>
#include <unordered_map>

class ZEVMethodSummaryAnchorList : public RWSlistCollectables {
public:
    ZEVMethodSummaryAnchorList() = default;
    ZEVMethodSummaryAnchorList(const ZEVMethodSummaryAnchorList&) = delete;
    ZEVMethodSummaryAnchorList& operator=(const ZEVMethodSummaryAnchorList&) = delete;
    ~ZEVMethodSummaryAnchorList() override;

    RWCollectable* insert(RWCollectable* item) override;
    RWCollectable* find(const RWCollectable* target) const override;
    RWCollectable* remove(const RWCollectable* target) override;
    void clear() override;
    void clearAndDestroy() override;

private:
    // The index key of a method-summary anchor; false for any other element.
    static bool indexKey(const RWCollectable* item, std::string& key);

    std::unordered_map<std::string, RWCollectable*> index;
};
