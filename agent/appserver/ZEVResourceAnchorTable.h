// The resource anchors of one application server, one hash table per sample type (0-81), so
// a request for one kind of resource looks only at anchors of that kind and a request for
// one specific resource is one hash lookup. The application-server object names it
// ZEVApplicationServerBase::ResourceAnchorTable.
//
// Each type's table starts with 64 buckets and doubles them whenever it holds more than two
// anchors per bucket, so lookups stay short however many threads, methods or heap classes a
// server reports.
//
// A type keeps at most MaxAnchorsPerType anchors: a data collector that names new resources
// without end (or a buggy instrumentation) must cost the agent a bounded amount. Beyond the
// bound insert refuses a new anchor and counts it; reportRefusals traces what was refused
// since its last report, once per type.
//
// A count of anchors alone bounds no memory (100 000 methods with names of 4 KiB hold
// gigabytes), so the server's anchors of all types together also hold at most
// MaxRetainedBytes: each filed anchor is charged, once, its key texts, the texts its samples
// carry (as the caller tells them) and a fixed share for the objects, and the charge is given
// back when the anchor goes. A new anchor beyond the budget is refused and counted as at the
// count bound. Before either bound refuses one, the anchors that are deleted or wait for
// their deletion (no collection has refreshed them) give way, at most once between two
// marking passes of the server (anchorsMarked): after a churn of generated names a real
// resource seen for the first time is filed, and anchors still refreshed are never removed.
//
// Ownership: the table owns its anchors; removeAndDestroy and the destructor destroy them.
// An anchor whose sample type lies outside 0-81 is never filed: find answers null and insert
// refuses it (null) with a trace line.
//
// Locking: none of its own. Callers hold the owning server's lock: exclusively to insert or
// remove, shared or exclusively to find and walk. Inserting while a walk of the same type is
// open is not allowed (the table may grow under it).
#pragma once

#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWHashTable.h"
#include "platform/rw/RWHashTableIterator.h"
#include "platform/rw/RWIterator.h"

#include <cstddef>

class ZEVResourceAnchor;

class ZEVResourceAnchorTable : public ZEVCollectable {
public:
    static constexpr int NumSampleTypes = 82;
    static constexpr std::size_t InitialBuckets = 64;
    // More anchors per bucket than this doubles a type's buckets.
    static constexpr std::size_t MaxLoad = 2;
    // Far more threads, methods, classes or locks than one server reports in earnest.
    static constexpr std::size_t MaxAnchorsPerType = 100000;
    // Far more than the texts of every resource a server reports in earnest (10 000 methods
    // with names of 200 bytes are charged some 30 MiB), and little enough that the agent of a
    // few servers stays within its usual footprint whatever their collectors send.
    static constexpr std::size_t MaxRetainedBytes = std::size_t{128} << 20;
    // What an anchor is charged beside its texts: the anchor, its samples with their value
    // slots, and its place in the store.
    static constexpr std::size_t AnchorOverheadBytes = 1024;

    ZEVResourceAnchorTable();
    ~ZEVResourceAnchorTable() override;
    ZEVResourceAnchorTable(const ZEVResourceAnchorTable&) = delete;
    ZEVResourceAnchorTable& operator=(const ZEVResourceAnchorTable&) = delete;

    RWClassID isA() const override { return 32732; }

    // The filed anchor equal to the given one (same type and keys), or null.
    virtual RWCollectable* find(const RWCollectable* anchor) const;
    // Files the anchor under its sample type, charged AnchorOverheadBytes, its key texts and
    // `sampleTextBytes` (the texts its samples will hold); answers it, or null when it was
    // refused (a type outside 0-81, or a bound that deleted and waiting anchors giving way
    // could not make room under).
    virtual RWCollectable* insert(RWCollectable* anchor, std::size_t sampleTextBytes);
    RWCollectable* insert(RWCollectable* anchor) { return insert(anchor, 0); }
    // Removes and destroys the filed anchor equal to the given one; nothing when none is.
    virtual void removeAndDestroy(const RWCollectable* anchor);
    // A new iterator over one type's anchors (the caller deletes it), or null for a type
    // outside 0-81.
    RWHashTableIterator* getIteratorForSampleType(ZEVSample::_SampleType type);

    // The hash table of a type (0-81), for walks and tests.
    RWHashTable& tableFor(int type) { return tables[type]; }
    // The hash table find looks the anchor up in, or null when none would be.
    const RWHashTable* tableOf(const RWCollectable* anchor) const;
    std::size_t entries() const;
    static bool validType(int type) { return type >= 0 && type < NumSampleTypes; }
    // New anchors of a type refused at the bound, in all (0 for a type outside 0-81).
    unsigned long long refusedAtBound(int type) const { return validType(type) ? refused[type] : 0; }
    // New anchors of a type refused as the budget was spent, in all (0 for a type outside 0-81).
    unsigned long long refusedOverBudget(int type) const { return validType(type) ? overBudget[type] : 0; }
    // The charges of the filed anchors, in bytes.
    std::size_t retainedBytes() const { return retained; }
    // Deleted and waiting anchors removed so that new ones could be filed, in all.
    unsigned long long gaveWay() const { return reclaimed; }
    // Told by the server after a pass that may have marked anchors deleted: the next refusal
    // may look for anchors to give way again.
    void anchorsMarked() { reclaimable = true; }
    // Traces, for each type with refusals since the last report, how many and the server's
    // name; answers how many there were. Callers hold the server's lock exclusively.
    unsigned long long reportRefusals(const char* serverName);

private:
    friend class ZEVResourceAnchorTableIterator;
    static int typeOf(const RWCollectable* anchor);
    bool fits(int type, std::size_t charge) const {
        return tables[type].entries() < MaxAnchorsPerType && charge <= MaxRetainedBytes - retained;
    }
    // Gives back the charge of an anchor taken out of the store.
    void released(RWCollectable* anchor);
    // Removes every deleted or waiting anchor, once between two marking passes; answers
    // whether any went.
    bool giveWay();

    RWHashTable tables[NumSampleTypes];
    unsigned long long refused[NumSampleTypes] = {};
    unsigned long long reported[NumSampleTypes] = {};
    unsigned long long overBudget[NumSampleTypes] = {};
    unsigned long long overBudgetReported[NumSampleTypes] = {};
    std::size_t retained = 0;
    unsigned long long reclaimed = 0;
    unsigned long long reclaimedReported = 0;
    bool reclaimable = false;
};

// Walks every anchor of a table: ascending sample type, each type in its table's order.
// remove() takes the anchor returned last out of the table (the caller then owns it); the
// walk goes on with the anchor that followed it.
class ZEVResourceAnchorTableIterator : public RWIterator {
public:
    explicit ZEVResourceAnchorTableIterator(ZEVResourceAnchorTable& table);
    ~ZEVResourceAnchorTableIterator() override;
    ZEVResourceAnchorTableIterator(const ZEVResourceAnchorTableIterator&) = delete;
    ZEVResourceAnchorTableIterator& operator=(const ZEVResourceAnchorTableIterator&) = delete;

    RWCollectable* findNext(const RWCollectable* target) override;
    RWCollectable* key() const override;
    RWCollectable* operator()() override;
    void reset() override;
    RWCollectable* remove();

private:
    // Moves to the next type that holds anchors; false at the end.
    bool nextTable();

    int index = -1;
    RWHashTableIterator* current = nullptr;
    ZEVResourceAnchorTable& table;
};
