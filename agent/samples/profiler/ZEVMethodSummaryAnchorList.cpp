#include "agent/samples/profiler/ZEVMethodSummaryAnchorList.h"

#include "agent/anchors/ZEVMethodSummaryAnchor.h"

#include <cstring>

namespace {

constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ULL;
constexpr std::size_t FirstSlots = 16;

std::uint64_t rotate(std::uint64_t value) { return (value << 5) | (value >> 59); }

// Folds a text into the hash eight bytes at a time, then its length, so that the three
// texts' boundaries count ("ab", "c" and "a", "bc" hash apart).
std::uint64_t foldText(std::uint64_t hash, std::string_view text) {
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        hash = (rotate(hash) ^ word) * Multiplier;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, at, left);
    hash = (rotate(hash) ^ tail) * Multiplier;
    return (rotate(hash) ^ text.size()) * Multiplier;
}

// A text of an anchor (up to its zero byte) against a key text without a zero byte.
bool sameText(const char* text, std::string_view key) {
    return std::strncmp(text, key.data(), key.size()) == 0 && text[key.size()] == '\0';
}

}  // namespace

ZEVMethodSummaryAnchorList::~ZEVMethodSummaryAnchorList() = default;

std::uint64_t ZEVMethodSummaryAnchorList::hashOf(const MethodKey& key) {
    std::uint64_t hash = foldText(0, key.className);
    hash = foldText(hash, key.methodName);
    hash = foldText(hash, key.signature);
    // The slot is taken from the low bits: every bit of the texts reaches them.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    return hash;
}

ZEVMethodSummaryAnchorList::MethodKey ZEVMethodSummaryAnchorList::keyOf(const ZEVMethodSummaryAnchor& anchor) {
    return {anchor.getClassName(), anchor.getMethodName(), anchor.getMethodSignature()};
}

bool ZEVMethodSummaryAnchorList::holds(const ZEVMethodSummaryAnchor& anchor, const MethodKey& key) {
    return sameText(anchor.getClassName(), key.className) && sameText(anchor.getMethodName(), key.methodName) &&
           sameText(anchor.getMethodSignature(), key.signature);
}

bool ZEVMethodSummaryAnchorList::isSummaryAnchor(const RWCollectable* item) {
    return item != nullptr && item->isA() == ZEVMethodSummaryAnchor::ClassId;
}

ZEVMethodSummaryAnchor* ZEVMethodSummaryAnchorList::summaryAnchor(RWCollectable* item) {
    return isSummaryAnchor(item) ? static_cast<ZEVMethodSummaryAnchor*>(item) : nullptr;
}

std::size_t ZEVMethodSummaryAnchorList::slotOf(const MethodKey& key, std::uint64_t hash) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at].anchor != nullptr && (slots[at].hash != hash || !holds(*slots[at].anchor, key)))
        at = (at + 1) & mask;
    return at;
}

ZEVMethodSummaryAnchor* ZEVMethodSummaryAnchorList::findMethod(const MethodKey& key, std::uint64_t hash) const {
    if (slots.empty()) return nullptr;
    return slots[slotOf(key, hash)].anchor;
}

void ZEVMethodSummaryAnchorList::index(ZEVMethodSummaryAnchor* anchor, std::uint64_t hash) {
    if (2 * (indexed + 1) > slots.size()) grow();
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at].anchor != nullptr) at = (at + 1) & mask;
    slots[at] = {hash, anchor};
    ++indexed;
}

void ZEVMethodSummaryAnchorList::grow() {
    std::vector<Slot> old(slots.empty() ? FirstSlots : 2 * slots.size(), Slot{0, nullptr});
    old.swap(slots);
    indexed = 0;
    for (const Slot& slot : old)
        if (slot.anchor != nullptr) index(slot.anchor, slot.hash);
}

void ZEVMethodSummaryAnchorList::unindex(std::size_t at) {
    // Probes stop at a free slot: each later slot of the run moves back into the hole when
    // its probe passes the hole, so that every anchor stays reachable from its hash's place.
    const std::size_t mask = slots.size() - 1;
    slots[at].anchor = nullptr;
    --indexed;
    std::size_t hole = at;
    for (std::size_t next = (at + 1) & mask; slots[next].anchor != nullptr; next = (next + 1) & mask) {
        const std::size_t home = static_cast<std::size_t>(slots[next].hash) & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots[hole] = slots[next];
            slots[next].anchor = nullptr;
            hole = next;
        }
    }
}

RWCollectable* ZEVMethodSummaryAnchorList::insert(RWCollectable* item) {
    RWCollectable* inserted = RWSlistCollectables::insert(item);
    // find answers the first equal element, so an equal later one leaves the index alone.
    if (ZEVMethodSummaryAnchor* anchor = summaryAnchor(inserted)) {
        const MethodKey key = keyOf(*anchor);
        const std::uint64_t hash = hashOf(key);
        if (findMethod(key, hash) == nullptr) index(anchor, hash);
    }
    return inserted;
}

RWCollectable* ZEVMethodSummaryAnchorList::find(const RWCollectable* target) const {
    if (!isSummaryAnchor(target)) return RWSlistCollectables::find(target);
    const MethodKey key = keyOf(*static_cast<const ZEVMethodSummaryAnchor*>(target));
    return findMethod(key, hashOf(key));
}

RWCollectable* ZEVMethodSummaryAnchorList::remove(const RWCollectable* target) {
    RWCollectable* removed = RWSlistCollectables::remove(target);
    const ZEVMethodSummaryAnchor* anchor = summaryAnchor(removed);
    if (anchor == nullptr || slots.empty()) return removed;
    // The removed anchor was the first of its key, the one indexed: an equal element filed
    // later becomes the one found.
    const MethodKey key = keyOf(*anchor);
    const std::uint64_t hash = hashOf(key);
    const std::size_t at = slotOf(key, hash);
    if (slots[at].anchor != nullptr) unindex(at);
    if (ZEVMethodSummaryAnchor* next = summaryAnchor(RWSlistCollectables::find(removed))) index(next, hash);
    return removed;
}

void ZEVMethodSummaryAnchorList::clear() {
    slots.clear();
    indexed = 0;
    RWSlistCollectables::clear();
}

void ZEVMethodSummaryAnchorList::clearAndDestroy() {
    slots.clear();
    indexed = 0;
    RWSlistCollectables::clearAndDestroy();
}
