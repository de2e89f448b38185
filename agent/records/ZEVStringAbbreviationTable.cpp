/*
 * Keeps abbreviation entries in a hash table that matches them by the whole abbreviation text.
 * createAbbreviation fills it from type-59 samples, and getFullStringForAbbreviation reads it.
 * Writers take the lock exclusively and readers take it shared. The cache pointer is atomic
 * because readers also move it while holding the lock shared. Each path that deletes an entry
 * first clears the cache, or clears it when it points at that entry, so a cached pointer names a
 * live entry. fullStringBytes and fullReported go back to zero whenever the table is emptied.
 */
#include "agent/records/ZEVStringAbbreviationTable.h"

#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWHashTableIterator.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

ZEV_TRACE_UNIT("ZEVCSATB");

// ---- entries ------------------------------------------------------------------------------

int ZEVStringAbbreviationTable::Entry::abbreviationNumber(const char* abbreviation) {
    // A null or empty text has no number. Otherwise strtol parses from the byte after the first
    // one. Examples: "#42" gives 42, "#-7" gives -7, and "#x" gives 0.
    if (abbreviation == nullptr || abbreviation[0] == '\0') return 0;
    const long value = std::strtol(abbreviation + 1, nullptr, 10);
    // Clamped for platforms where long is wider than int. Example: "#99999999999" answers INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

ZEVStringAbbreviationTable::Entry::Entry(const char* full, const char* abbrev)
    : fullString(full != nullptr ? full : ""), abbreviation(abbrev != nullptr ? abbrev : ""),
      number(abbrev != nullptr ? abbreviationNumber(abbrev) : 0), hashValue(abbreviation.hash()) {
    ZEV_ENTRY("ZEVStringAbbreviationTable::Entry::Entry", ZEV_MINOR);
    ZEV_TRACE_FLOW("FullString is %s   Abbreviation is %s  HashValue is %u", fullString.data(),
                   abbreviation.data(), hashValue);
}

ZEVStringAbbreviationTable::Entry::Entry(const Entry& other)
    : ZEVCollectable(other), fullString(other.fullString), abbreviation(other.abbreviation),
      number(other.number), hashValue(other.hashValue) {}

ZEVStringAbbreviationTable::Entry& ZEVStringAbbreviationTable::Entry::operator=(const Entry& other) {
    fullString = other.fullString;
    abbreviation = other.abbreviation;
    number = other.number;
    hashValue = other.hashValue;
    return *this;
}

// Only the abbreviation bytes are compared, so a probe built with any full string, or none, finds
// the stored entry.
bool ZEVStringAbbreviationTable::Entry::isEqual(const RWCollectable* other) const {
    if (other == nullptr || other->isA() != EntryClassID) return false;
    const RWCString& theirs = static_cast<const Entry*>(other)->abbreviation;
    return theirs.length() == abbreviation.length() &&
           std::memcmp(theirs.data(), abbreviation.data(), abbreviation.length()) == 0;
}

// ---- table --------------------------------------------------------------------------------

ZEVStringAbbreviationTable::ZEVStringAbbreviationTable(unsigned buckets, std::size_t maxCount)
    : RWHashTable(buckets), cachedEntry(nullptr), lock(), maxEntries(maxCount), fullReported(false) {}

ZEVStringAbbreviationTable::~ZEVStringAbbreviationTable() {
    // Nobody uses the table any more: no lock needed to destroy the entries.
    destroyAllEntries();
}

void ZEVStringAbbreviationTable::destroyAllEntries() {
    // Cleared before any entry is deleted, so a reader can never take a pointer to freed memory
    // from the cache.
    cachedEntry.store(nullptr, std::memory_order_release);
    // Collected first and emptied through the base's own clear: the collection's
    // clearAndDestroy would call back into our clear.
    std::vector<RWCollectable*> owned;
    owned.reserve(entries());
    RWHashTableIterator walk(*this);
    while (RWCollectable* item = walk()) owned.push_back(item);
    RWHashTable::clear();
    for (RWCollectable* item : owned) delete item;
    // Once emptied, a table that fills again reports its limit again, and the byte count starts
    // over.
    fullReported = false;
    fullStringBytes = 0;
}

ZEVStringAbbreviationTable::Entry* ZEVStringAbbreviationTable::createAbbreviation(
    const ZEVStringAbbreviationSample& sample) {
    ZEV_ENTRY("ZEVStringAbbreviationTable::createAbbreviation", ZEV_MINOR);
    const char* full = sample.getFullStringName();
    const char* abbreviation = sample.getAbbreviationName();
    // When the lock cannot be had, nothing is built and the caller gets null.
    if (lock.get(ZEVExclusive, ZEVWait) != 0) ZEV_RETURN(static_cast<Entry*>(nullptr));
    Entry* entry = new Entry(full, abbreviation);
    if (entry == nullptr) {
        lock.release(ZEVExclusive);
        ZEV_RETURN(static_cast<Entry*>(nullptr));
    }
    const std::size_t bytes = std::strlen(entry->getFullString());
    // known is the current definition of the same abbreviation, if there is one. Its full string's
    // bytes (freed) are counted as given back.
    const Entry* known = static_cast<const Entry*>(RWHashTable::find(entry));
    const std::size_t freed = known != nullptr ? std::strlen(known->getFullString()) : 0;
    // The entry limit applies only to new abbreviations, because a redefinition replaces an entry
    // and leaves the count unchanged.
    const bool overCount = known == nullptr && entries() >= maxEntries;
    // The room is counted without the old text. Example: with the limit 16777216, 16777000 bytes
    // held and a redefinition freeing 100, a new text of 300 bytes fits, since 300 <= 16777216 -
    // 16776900 = 316. This cannot underflow, because freed never exceeds fullStringBytes and
    // fullStringBytes never exceeds the limit.
    if (overCount || bytes > MaxFullStringBytes - (fullStringBytes - freed)) {
        // Only the first refusal after the table filled is traced, until the table is cleared.
        if (!fullReported) {
            if (overCount)
                ZEV_TRACE_ALWAYS("String abbreviation table holds its limit of %lu entries: abbreviation %s not "
                                 "defined",
                                 static_cast<unsigned long>(maxEntries), entry->getAbbreviation());
            else
                ZEV_TRACE_ALWAYS("String abbreviation table holds its limit of %lu bytes of full strings: "
                                 "abbreviation %s not defined",
                                 static_cast<unsigned long>(MaxFullStringBytes), entry->getAbbreviation());
            fullReported = true;
        }
        // A refused redefinition still ends the old meaning: samples that follow use the new
        // one, and filing them under the text the abbreviation no longer stands for would show
        // their figures beside the wrong name.
        if (known != nullptr) forget(entry, freed);
        delete entry;
        lock.release(ZEVExclusive);
        ZEV_RETURN(static_cast<Entry*>(nullptr));
    }
    // A redefinition replaces the earlier full string.
    if (known != nullptr) forget(entry, freed);
    fullStringBytes += bytes;
    // The old entry was removed just above, so the table never holds two entries for one
    // abbreviation.
    RWHashTable::insert(entry);
    // The new entry becomes the cache. The pointer returned stays owned by the table and is valid
    // until the abbreviation is redefined or the table is cleared.
    cachedEntry.store(entry, std::memory_order_release);
    lock.release(ZEVExclusive);
    ZEV_RETURN(entry);
}

void ZEVStringAbbreviationTable::forget(const Entry* probe, std::size_t bytes) {
    // An abbreviation that is not in the table changes nothing: no entry is deleted and no bytes
    // are subtracted.
    if (RWCollectable* old = RWHashTable::remove(probe)) {
        if (cachedEntry.load(std::memory_order_acquire) == old) cachedEntry.store(nullptr, std::memory_order_release);
        delete old;
        fullStringBytes -= bytes;
    }
}

int ZEVStringAbbreviationTable::getFullStringForAbbreviation(const char* abbreviation,
                                                             RWCString& fullString) const {
    ZEV_ENTRY("ZEVStringAbbreviationTable::getFullStringForAbbreviation", ZEV_MINOR);
    if (abbreviation == nullptr) ZEV_RETURN(0);
    // The probe is built before the lock is taken, to keep the shared hold short.
    const Entry probe(nullptr, abbreviation);
    // When the lock cannot be had, the answer is 0 and fullString is left unchanged.
    if (lock.get(ZEVShared, ZEVWait) != 0) ZEV_RETURN(0);
    int found = 0;
    Entry* cached = cachedEntry.load(std::memory_order_acquire);
    if (cached != nullptr) {
        // The cache is matched by text. On a mismatch, compare_exchange clears it only if it still
        // holds the entry read here, so a newer entry stored by another reader survives.
        if (std::strcmp(cached->getAbbreviation(), abbreviation) == 0) {
            fullString = cached->getFullString();
            found = 1;
        } else {
            cachedEntry.compare_exchange_strong(cached, nullptr, std::memory_order_acq_rel);
        }
    }
    if (!found) {
        Entry* hit = static_cast<Entry*>(RWHashTable::find(&probe));
        if (hit != nullptr) {
            fullString = hit->getFullString();
            // Each hit becomes the cache for the next lookup.
            cachedEntry.store(hit, std::memory_order_release);
            found = 1;
        }
    }
    lock.release(ZEVShared);
    ZEV_RETURN(found);
}

void ZEVStringAbbreviationTable::clearAndDestroy() {
    ZEV_ENTRY("ZEVStringAbbreviationTable::clearAndDestroy", ZEV_MINOR);
    if (lock.get(ZEVExclusive, ZEVWait) != 0) return;
    destroyAllEntries();
    lock.release(ZEVExclusive);
}

void ZEVStringAbbreviationTable::clear() { clearAndDestroy(); }

int ZEVStringAbbreviationTable::isAbbreviatedString(const char* text) {
    // Examples: "#12" and "#a" are abbreviations. "#", "##x" and a text not starting with "#" are
    // not.
    return text != nullptr && text[0] == '#' && text[1] != '\0' && text[1] != '#';
}

RWCString& ZEVStringAbbreviationTable::convertNonAbbreviatedString(RWCString& text) {
    // Example: "##abc" becomes "#abc". A single "#" or "#12" is left unchanged.
    if (text.length() >= 2 && text[0] == '#' && text[1] == '#') text.replace(0, 2, "#");
    return text;
}
