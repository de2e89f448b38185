// The keys of one anchor class, described once as data.
//
// Each anchor class lists its key members in a table: how to read each one, the value
// that means "any" in a query, and which of the shared rules the key takes part in.
// Hashing, equality, matching and specificity of every class are these walks over its
// table, so no class carries hand-written comparison code:
//
// - Compared keys decide isEqual (all equal) and doesItMatch (each equal, or the query's
//   value is the wildcard). Wildcards are read from the query only.
// - isSpecific holds when no compared key, and no key marked SpecificOnly, holds its
//   wildcard: a specific query is then answered by one hash lookup, which finds exactly
//   the anchors a full scan with doesItMatch would find.
// - Hashed keys form the hash key: the exclusive or of createHashKey of each text and the
//   low 32 bits of each number (XorRule), or h = 19, h = 29 * h + value for each number
//   in table order (ChainRule). When the exclusive or is 0 and the table marks fallback
//   keys, the exclusive or of the fallback keys is taken instead. This is the anchor's
//   getHashKey, whose values are fixed; it spreads poorly (texts that share their first and
//   last four bytes, or whose hashes cancel, collide).
// - The anchor store indexes by another hash of the same keys (the hashed and the fallback
//   ones): every byte of each text and every bit of each number, chained in table order
//   through a 64-bit mix, so that the store's buckets stay short however alike the names
//   of its resources are. The tuples of an unordered pair enter ordered by their own hash,
//   so anchors equal under isEqual still hash alike.
// - Keys marked PairFirst and PairSecond form two tuples (the n-th PairFirst key goes
//   with the n-th PairSecond key) that compare and match as an unordered pair.
// - A key with no flag is carried (cloned) but takes part in nothing.
#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWDefs.h"

#include <cstddef>

class ZEVResourceAnchor;

struct ZEVAnchorKey {
    enum _Kind { Text = 0, Number = 1 };
    enum _Flags : unsigned {
        Compared = 0x01,
        Hashed = 0x02,
        HashedFallback = 0x04,
        SpecificOnly = 0x08,
        PairFirst = 0x10,
        PairSecond = 0x20
    };

    const char* name;
    _Kind kind;
    unsigned flags;
    long long wildcard;  // numbers: the query value that matches any value; texts: ""
    const RWCString& (*text)(const ZEVResourceAnchor&);
    long long (*number)(const ZEVResourceAnchor&);
};

struct ZEVAnchorKeyTable {
    enum _HashRule { XorRule = 0, ChainRule = 1 };

    // The class id demanded of the other anchor; 0 for the table every anchor shares
    // (sample type and resource name), which asks no class.
    RWClassID classId;
    _HashRule hashRule;
    const ZEVAnchorKey* keys;
    int keyCount;

    // The hash key of the rules above (getHashKey).
    unsigned hashOf(const ZEVResourceAnchor& anchor) const;
    // The hash the anchor store indexes by (hash()).
    unsigned indexHashOf(const ZEVResourceAnchor& anchor) const;
    bool equal(const ZEVResourceAnchor& self, const ZEVResourceAnchor& other) const;
    bool matches(const ZEVResourceAnchor& stored, const ZEVResourceAnchor& query) const;
    bool specific(const ZEVResourceAnchor& anchor) const;
    // The bytes of the anchor's text keys, each key once.
    std::size_t textBytes(const ZEVResourceAnchor& anchor) const;

    // Whether the key of this anchor holds the wildcard value.
    static bool isWildcard(const ZEVAnchorKey& key, const ZEVResourceAnchor& anchor);

private:
    bool comparable(const ZEVResourceAnchor& self, const ZEVResourceAnchor& other) const;
    bool compareKeys(const ZEVResourceAnchor& self, const ZEVResourceAnchor& other,
                     bool wildcards) const;
};

// Table rows. Cls is the class whose member the row reads; the row's accessor may read
// protected members of its bases through it.
#define ZEV_ANCHOR_TEXT_KEY(Cls, member, flagBits)                                                 \
    {                                                                                              \
        #member, ZEVAnchorKey::Text, (flagBits), 0,                                                \
            [](const ZEVResourceAnchor& a) -> const RWCString& {                                   \
                return static_cast<const Cls&>(a).member;                                          \
            },                                                                                     \
            nullptr                                                                                \
    }

#define ZEV_ANCHOR_NUMBER_KEY(Cls, member, wildcardValue, flagBits)                                \
    {                                                                                              \
        #member, ZEVAnchorKey::Number, (flagBits), (wildcardValue), nullptr,                       \
            [](const ZEVResourceAnchor& a) -> long long {                                          \
                return static_cast<long long>(static_cast<const Cls&>(a).member);                  \
            }                                                                                      \
    }

#define ZEV_ANCHOR_KEY_COUNT(keys) static_cast<int>(sizeof(keys) / sizeof((keys)[0]))
