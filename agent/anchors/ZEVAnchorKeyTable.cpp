#include "agent/anchors/ZEVAnchorKeyTable.h"

#include "agent/anchors/ZEVResourceAnchor.h"

#include <cstddef>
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

// A 64-bit mix whose every output bit depends on every input bit, so keys differing in
// any byte land in unrelated buckets of a table sized by a power of two.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Folds one more value into a running index hash; the order of the values counts and equal
// values never cancel each other.
std::uint64_t chain(std::uint64_t h, std::uint64_t value) { return mix(h * 0x9e3779b97f4a7c15ULL + value); }

// The whole key: every byte of a text (an empty text and a null one alike), every bit of a
// number.
std::uint64_t indexKeyHash(const ZEVAnchorKey& key, const ZEVResourceAnchor& anchor) {
    if (key.kind == ZEVAnchorKey::Text) {
        const RWCString& text = key.text(anchor);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
        for (std::size_t i = 0; i < text.length(); ++i) h = (h ^ bytes[i]) * 0x100000001b3ULL;
        return mix(h ^ text.length());
    }
    return mix(static_cast<std::uint64_t>(key.number(anchor)));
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

unsigned ZEVAnchorKeyTable::indexHashOf(const ZEVResourceAnchor& anchor) const {
    const unsigned hashedKeys = ZEVAnchorKey::Hashed | ZEVAnchorKey::HashedFallback;
    const unsigned pairKeys = ZEVAnchorKey::PairFirst | ZEVAnchorKey::PairSecond;
    std::uint64_t h = 0;
    std::uint64_t firstTuple = 0;
    std::uint64_t secondTuple = 0;
    bool paired = false;
    for (int i = 0; i < keyCount; ++i) {
        const ZEVAnchorKey& key = keys[i];
        if (!(key.flags & hashedKeys)) continue;
        const std::uint64_t value = indexKeyHash(key, anchor);
        if (key.flags & ZEVAnchorKey::PairFirst) {
            firstTuple = chain(firstTuple, value);
        } else if (key.flags & ZEVAnchorKey::PairSecond) {
            secondTuple = chain(secondTuple, value);
        }
        if (key.flags & pairKeys)
            paired = true;
        else
            h = chain(h, value);
    }
    // The two tuples of an unordered pair enter in an order of their own values, so the
    // swapped pair an equal anchor may hold gives the same hash.
    if (paired) {
        h = chain(h, firstTuple < secondTuple ? firstTuple : secondTuple);
        h = chain(h, firstTuple < secondTuple ? secondTuple : firstTuple);
    }
    return static_cast<unsigned>(h ^ (h >> 32));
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

std::size_t ZEVAnchorKeyTable::textBytes(const ZEVResourceAnchor& anchor) const {
    std::size_t bytes = 0;
    for (int i = 0; i < keyCount; ++i)
        if (keys[i].kind == ZEVAnchorKey::Text) bytes += keys[i].text(anchor).length();
    return bytes;
}
