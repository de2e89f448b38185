#include "agent/anchors/ZEVAnchorKeyTable.h"

#include "agent/anchors/ZEVResourceAnchor.h"

#include <cstdint>

namespace {

// The most keys of one tuple of an unordered pair.
const int MaxPairKeys = 8;

unsigned keyHash(const ZEVAnchorKey& key, const ZEVResourceAnchor& anchor) {
    if (key.kind == ZEVAnchorKey::Text) {
        const RWCString& text = key.text(anchor);
        return ZEVResourceAnchor::createHashKey(text.data(), text.length());
    }
    return static_cast<unsigned>(static_cast<std::uint64_t>(key.number(anchor)));
}

bool sameValue(const ZEVAnchorKey& keyA, const ZEVResourceAnchor& a, const ZEVAnchorKey& keyB,
               const ZEVResourceAnchor& b) {
    if (keyA.kind == ZEVAnchorKey::Text) return keyA.text(a).stdString() == keyB.text(b).stdString();
    return keyA.number(a) == keyB.number(b);
}

// The stored key answers the query key: equal, or the query holds the wildcard (when
// wildcards count).
bool keyAnswers(const ZEVAnchorKey& storedKey, const ZEVResourceAnchor& stored,
                const ZEVAnchorKey& queryKey, const ZEVResourceAnchor& query, bool wildcards) {
    if (wildcards && ZEVAnchorKeyTable::isWildcard(queryKey, query)) return true;
    return sameValue(storedKey, stored, queryKey, query);
}

}  // namespace

bool ZEVAnchorKeyTable::isWildcard(const ZEVAnchorKey& key, const ZEVResourceAnchor& anchor) {
    if (key.kind == ZEVAnchorKey::Text) return key.text(anchor).isNull();
    return key.number(anchor) == key.wildcard;
}

unsigned ZEVAnchorKeyTable::hashOf(const ZEVResourceAnchor& anchor) const {
    if (hashRule == ChainRule) {
        unsigned h = 19;
        for (int i = 0; i < keyCount; ++i) {
            if (keys[i].flags & ZEVAnchorKey::Hashed) h = 29 * h + keyHash(keys[i], anchor);
        }
        return h;
    }
    unsigned h = 0;
    bool hasFallback = false;
    for (int i = 0; i < keyCount; ++i) {
        if (keys[i].flags & ZEVAnchorKey::Hashed) h ^= keyHash(keys[i], anchor);
        if (keys[i].flags & ZEVAnchorKey::HashedFallback) hasFallback = true;
    }
    if (h != 0 || !hasFallback) return h;
    for (int i = 0; i < keyCount; ++i) {
        if (keys[i].flags & ZEVAnchorKey::HashedFallback) h ^= keyHash(keys[i], anchor);
    }
    return h;
}

// Keys of another table are never read: only the shared table (resource name) is common
// to every anchor.
bool ZEVAnchorKeyTable::comparable(const ZEVResourceAnchor& self, const ZEVResourceAnchor& other) const {
    if (this != &ZEVResourceAnchor::KeyTable && other.keyTable() != this) return false;
    if (classId != 0 && other.isA() != classId) return false;
    return self.getSampleType() == other.getSampleType();
}

bool ZEVAnchorKeyTable::compareKeys(const ZEVResourceAnchor& self, const ZEVResourceAnchor& other,
                                    bool wildcards) const {
    const ZEVAnchorKey* first[MaxPairKeys];
    const ZEVAnchorKey* second[MaxPairKeys];
    int firstCount = 0;
    int secondCount = 0;
    for (int i = 0; i < keyCount; ++i) {
        const ZEVAnchorKey& key = keys[i];
        if (!(key.flags & ZEVAnchorKey::Compared)) continue;
        if (key.flags & ZEVAnchorKey::PairFirst) {
            if (firstCount < MaxPairKeys) first[firstCount++] = &key;
        } else if (key.flags & ZEVAnchorKey::PairSecond) {
            if (secondCount < MaxPairKeys) second[secondCount++] = &key;
        } else if (!keyAnswers(key, self, key, other, wildcards)) {
            return false;
        }
    }
    if (firstCount == 0 && secondCount == 0) return true;
    if (firstCount != secondCount) return false;
    bool straight = true;
    for (int i = 0; straight && i < firstCount; ++i) {
        straight = keyAnswers(*first[i], self, *first[i], other, wildcards) &&
                   keyAnswers(*second[i], self, *second[i], other, wildcards);
    }
    if (straight) return true;
    for (int i = 0; i < firstCount; ++i) {
        if (!keyAnswers(*first[i], self, *second[i], other, wildcards) ||
            !keyAnswers(*second[i], self, *first[i], other, wildcards))
            return false;
    }
    return true;
}

bool ZEVAnchorKeyTable::equal(const ZEVResourceAnchor& self, const ZEVResourceAnchor& other) const {
    return comparable(self, other) && compareKeys(self, other, false);
}

bool ZEVAnchorKeyTable::matches(const ZEVResourceAnchor& stored, const ZEVResourceAnchor& query) const {
    return comparable(stored, query) && compareKeys(stored, query, true);
}

bool ZEVAnchorKeyTable::specific(const ZEVResourceAnchor& anchor) const {
    for (int i = 0; i < keyCount; ++i) {
        if (!(keys[i].flags & (ZEVAnchorKey::Compared | ZEVAnchorKey::SpecificOnly))) continue;
        if (isWildcard(keys[i], anchor)) return false;
    }
    return true;
}
