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

#include <cstddef>
#include <functional>
#include <string_view>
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
    // An anchor's class, method and signature, seen where the anchor keeps them (each text
    // up to its first zero byte): a lookup copies nothing. An indexed key views the texts of
    // the anchor it maps to, which stays in the list while it is indexed.
    struct Key {
        std::string_view className;
        std::string_view methodName;
        std::string_view signature;
        bool operator==(const Key& other) const {
            return className == other.className && methodName == other.methodName && signature == other.signature;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            const std::hash<std::string_view> hash;
            std::size_t h = hash(key.className);
            h = h * 31 + hash(key.methodName);
            return h * 31 + hash(key.signature);
        }
    };
    // The index key of a method-summary anchor; false for any other element.
    static bool indexKey(const RWCollectable* item, Key& key);

    std::unordered_map<Key, RWCollectable*, KeyHash> index;
};
