// One application server's string abbreviations: the collector may send "#<number>" in
// place of a string field's value after defining it with a type-59 sample. The table maps
// each abbreviation to its full string.
//
// A leading "#" of a real value is sent doubled ("##..."); convertNonAbbreviatedString
// takes one away again.
//
// Lookups take the table's own lock shared, definitions and clearing exclusively, and a
// one-entry cache of the entry last found or defined sits in front of the hash table.
// Lookups hand out a copy of the full string, so a definition or a clear on another thread
// can never pull the text from under a caller. The table holds at most a fixed number of
// entries (the collector chooses how many it defines), and full strings of at most
// MaxFullStringBytes in all (50 000 full strings at the received-text bound would be some
// 200 MiB); past either, new abbreviations, and redefinitions that would pass the bytes, are
// refused with a trace line until the table is cleared. A refused redefinition leaves its
// abbreviation undefined, not bound to the text it no longer stands for.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVLock.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWHashTable.h"

#include <atomic>
#include <cstddef>

class ZEVStringAbbreviationSample;

class ZEVStringAbbreviationTable : public RWHashTable {
public:
    // Entries one table holds at most unless its constructor says otherwise.
    static constexpr std::size_t DefaultMaxEntries = 50000;
    // Bytes of full strings one table holds at most: far more than the class and method names
    // of one server's abbreviations in earnest.
    static constexpr std::size_t MaxFullStringBytes = std::size_t{16} << 20;

    class Entry : public ZEVCollectable {
    public:
        static constexpr RWClassID EntryClassID = 32678;

        // Either text may be null: the field stays empty (and the number 0).
        Entry(const char* fullString, const char* abbreviation);
        Entry(const Entry& other);
        Entry& operator=(const Entry& other);
        ~Entry() override = default;

        RWClassID isA() const override { return EntryClassID; }
        // Of the whole abbreviation: a collector may send any text after the "#", and texts
        // that share a number (or have none) must not share a bucket.
        unsigned hash() const override { return hashValue; }
        bool isEqual(const RWCollectable* other) const override;

        const char* getFullString() const { return fullString.data(); }
        const char* getAbbreviation() const { return abbreviation.data(); }
        int getNumber() const { return number; }

        // The number after the leading "#": blanks skipped, optional sign, digits; 0 when
        // no digit follows; clamped to the range of an int.
        static int abbreviationNumber(const char* abbreviation);

    private:
        RWCString fullString;
        RWCString abbreviation;
        int number;
        unsigned hashValue;
    };

    explicit ZEVStringAbbreviationTable(unsigned buckets, std::size_t maxEntries = DefaultMaxEntries);
    ~ZEVStringAbbreviationTable() override;
    ZEVStringAbbreviationTable(const ZEVStringAbbreviationTable&) = delete;
    ZEVStringAbbreviationTable& operator=(const ZEVStringAbbreviationTable&) = delete;

    // Defines or redefines the sample's abbreviation; answers the table's entry, or null
    // when the table is full or its lock could not be had.
    Entry* createAbbreviation(const ZEVStringAbbreviationSample& sample);
    // Copies the full string of the abbreviation into fullString and answers 1; answers 0
    // (and leaves fullString alone) when the table does not know the abbreviation.
    int getFullStringForAbbreviation(const char* abbreviation, RWCString& fullString) const;

    // Forgets every abbreviation under the table's lock. Both collection operations that
    // empty the table come here: the table owns its entries and its cache must not
    // outlive them.
    void clearAndDestroy() override;
    void clear() override;

    std::size_t getMaxEntries() const { return maxEntries; }
    // The bytes of the full strings the table holds.
    std::size_t getFullStringBytes() const { return fullStringBytes; }

    static int isAbbreviatedString(const char* text);
    static RWCString& convertNonAbbreviatedString(RWCString& text);

private:
    void destroyAllEntries();
    // Removes the probe's abbreviation, whose full string is the given bytes; under the lock.
    void forget(const Entry* probe, std::size_t bytes);

    mutable std::atomic<Entry*> cachedEntry;
    mutable ZEVLock lock;
    std::size_t maxEntries;
    bool fullReported;
    std::size_t fullStringBytes = 0;
};
