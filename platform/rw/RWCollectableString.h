#ifndef ZEV_PLATFORM_RW_RWCOLLECTABLESTRING_H
#define ZEV_PLATFORM_RW_RWCOLLECTABLESTRING_H

// RWCollectableString: a string that can live in the collections.
// Hash, equality and order are by content (exact, byte by byte) against
// any other RWCollectableString (subclasses included); against another
// kind of collectable it is never equal and orders by address.

#include "platform/rw/RWCString.h"
#include "platform/rw/RWCollectable.h"

#include <utility>

class RWCollectableString : public RWCollectable, public RWCString {
public:
    RWCollectableString() = default;
    RWCollectableString(const char* text) : RWCString(text) {} // NOLINT
    RWCollectableString(const char* bytes, std::size_t len) : RWCString(bytes, len) {}
    RWCollectableString(const RWCString& s) : RWCString(s) {}    // NOLINT
    RWCollectableString(RWCString&& s) noexcept : RWCString(std::move(s)) {}  // NOLINT
    RWCollectableString(const RWCSubString& s) : RWCString(s) {} // NOLINT
    RWCollectableString(const RWCollectableString&) = default;
    RWCollectableString& operator=(const RWCollectableString&) = default;
    ~RWCollectableString() override;

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override { return RW_ID_COLLECTABLESTRING; }
    int compareTo(const RWCollectable* other) const override;
    unsigned hash() const override;
    bool isEqual(const RWCollectable* other) const override;
    using RWCString::compareTo;

    static RWClassID classIsA() { return RW_ID_COLLECTABLESTRING; }
};

#endif
