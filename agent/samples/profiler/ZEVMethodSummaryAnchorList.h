// The poll's list of method-summary anchors: a list in filing order, as the summarising and
// the end-of-poll filing walk it, with a hash index on (class, method, signature) beside it,
// so that finding a method's summary anchor does not search the list.
//
// The index is one array of slots, each the key's hash and the anchor, probed in order from
// the hash's place and doubled before it is half full: a lookup reads one or two slots and
// compares the texts of an anchor only when the whole hash matches. It is built as the poll's
// methods arrive and dropped with the list.
//
// find, insert, remove, clear and clearAndDestroy keep the index; the other list operations
// (append, prepend, get, ...) bypass it and are not for this list. Elements that are not
// method-summary anchors are kept and found as in a plain list. The list owns nothing
// until clearAndDestroy; it has no lock (one poll's thread uses it).
#pragma once

#include "platform/rw/RWSlistCollectables.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ZEVMethodSummaryAnchor;

class ZEVMethodSummaryAnchorList final : public RWSlistCollectables {
public:
    // A method's class, method and signature, each without a zero byte: the texts a summary
    // anchor holds (up to their first zero byte).
    struct MethodKey {
        std::string_view className;
        std::string_view methodName;
        std::string_view signature;
    };

    ZEVMethodSummaryAnchorList() = default;
    ZEVMethodSummaryAnchorList(const ZEVMethodSummaryAnchorList&) = delete;
    ZEVMethodSummaryAnchorList& operator=(const ZEVMethodSummaryAnchorList&) = delete;
    ~ZEVMethodSummaryAnchorList() override;

    RWCollectable* insert(RWCollectable* item) override;
    RWCollectable* find(const RWCollectable* target) const override;
    RWCollectable* remove(const RWCollectable* target) override;
    void clear() override;
    void clearAndDestroy() override;

    // The hash the index files a key under; each text is read once.
    static std::uint64_t hashOf(const MethodKey& key);
    // The anchor find answers for an anchor of this key (the first such in the list), found
    // with the key's hashOf; null when there is none.
    ZEVMethodSummaryAnchor* findMethod(const MethodKey& key, std::uint64_t hash) const;

private:
    struct Slot {
        std::uint64_t hash;
        ZEVMethodSummaryAnchor* anchor;  // null: free
    };

    static MethodKey keyOf(const ZEVMethodSummaryAnchor& anchor);
    static bool holds(const ZEVMethodSummaryAnchor& anchor, const MethodKey& key);
    static bool isSummaryAnchor(const RWCollectable* item);
    // The method-summary anchor an element is, or null.
    static ZEVMethodSummaryAnchor* summaryAnchor(RWCollectable* item);
    // The slot of the key's indexed anchor, or of the free slot where its probe ends.
    std::size_t slotOf(const MethodKey& key, std::uint64_t hash) const;
    void index(ZEVMethodSummaryAnchor* anchor, std::uint64_t hash);
    void unindex(std::size_t at);
    void grow();

    std::vector<Slot> slots;
    std::size_t indexed = 0;
};
