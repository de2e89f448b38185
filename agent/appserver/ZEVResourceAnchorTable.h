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
// gigabytes), so the server's anchors are also charged in bytes: each filed anchor, once, its
// key texts, the texts its samples carry (as the caller tells them) and a fixed share for the
// objects, and the charge is given back when the anchor goes. The charges go to one of two
// budgets: the data collector's types (whose names a collector may generate without end) and
// the types of every other source (PMI, log files), so the collector's names never keep the
// server's PMI resources out. A new anchor beyond its budget is refused and counted as at the
// count bound. Which types are the collector's is known here, from their data source
// (collectorsSources), and the server asks it of this table.
//
// Room is made at a collection's boundary, never inside a filing pass, and only in the budget of
// the collection that ends: the collector's polls and the PMI collections run on threads of
// their own, and one's boundary may fall between two batches of the other's filing. After a
// collection whose budget refused new anchors, giveWay removes that budget's anchors that nothing
// still needs, the deleted ones (whose history was handed out) and those waiting for their
// deletion whose history nobody takes (they keep none, or no historical request has asked for
// their type), so a resource refused once is filed by a later collection. An anchor still
// refreshed, or one whose history a historical request would still hand out, is never removed
// for room.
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
    // The budgets a type's anchors are charged to.
    enum Budget { CollectorBudget, OtherSourcesBudget, NumBudgets };
    // The data collector's: 60 000 methods of a large application with class, method and
    // signature of 200 bytes each, and their 60 000 summaries, are charged some 420 MiB (what
    // they hold), while long generated names stop at about that much.
    static constexpr std::size_t MaxCollectorBytes = std::size_t{432} << 20;
    // Every other source's: far more than the PMI resources of a large server (12 000 EJB
    // methods and servlets are charged some 35 MiB).
    static constexpr std::size_t MaxOtherSourcesBytes = std::size_t{64} << 20;
    // What an anchor holds beside its texts, measured: the anchor, its samples with their value
    // slots and its place in the store (saveSamples_ordinary_methods in the filing benchmark).
    static constexpr std::size_t AnchorOverheadBytes = 1856;

    ZEVResourceAnchorTable();
    ~ZEVResourceAnchorTable() override;
    ZEVResourceAnchorTable(const ZEVResourceAnchorTable&) = delete;
    ZEVResourceAnchorTable& operator=(const ZEVResourceAnchorTable&) = delete;

    RWClassID isA() const override { return 32732; }

    // The filed anchor equal to the given one (same type and keys), or null.
    virtual RWCollectable* find(const RWCollectable* anchor) const;
    // Files the anchor under its sample type, charged AnchorOverheadBytes, its key texts and
    // `sampleTextBytes` (the texts its samples will hold) to its type's budget; answers it, or
    // null when it was refused (a type outside 0-81, its type's count bound or its budget).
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
    // The data sources whose types the data collector brings: their anchors are charged to
    // CollectorBudget, every other source's to OtherSourcesBudget.
    static const ZEVSample::_DataSource collectorsSources[5];
    // The budget a type is charged to, and its bound in bytes.
    static Budget budgetOf(int type);
    static std::size_t maxBytesOf(Budget budget) {
        return budget == CollectorBudget ? MaxCollectorBytes : MaxOtherSourcesBytes;
    }
    // The charges of the filed anchors of a budget, in bytes.
    std::size_t retainedBytes(Budget budget) const { return retained[budget]; }
    // Anchors removed to make room for new ones, in all.
    unsigned long long gaveWay() const { return reclaimed; }
    // At the boundary of a collection whose anchors are charged to `budget`, after its marking
    // pass, when that budget refused new anchors since its last boundary: removes the budget's
    // deleted anchors and its waiting ones whose history nobody takes; answers how many went.
    // The other budget is left as it is, refusals and all. Callers hold the server's lock
    // exclusively, and no other collection of the same budget files meanwhile.
    unsigned long long giveWay(Budget budget);
    // Told by the server when a historical request asks for a type's samples: from then on its
    // waiting anchors keep their history for the next one.
    void historyAskedFor(int type) {
        if (validType(type)) historyAsked[type] = true;
    }
    // Traces, for each type with refusals since the last report, how many and the server's
    // name; answers how many there were. Callers hold the server's lock exclusively.
    unsigned long long reportRefusals(const char* serverName);

private:
    friend class ZEVResourceAnchorTableIterator;
    static int typeOf(const RWCollectable* anchor);
    bool fits(int type, std::size_t charge) const {
        const Budget budget = budgetOf(type);
        return tables[type].entries() < MaxAnchorsPerType && charge <= maxBytesOf(budget) - retained[budget];
    }
    static std::size_t chargeOf(const ZEVResourceAnchor& anchor, std::size_t sampleTextBytes);
    // Whether the charge fits the type's bounds; counts the refusal when it does not.
    bool admits(int type, std::size_t charge);
    // Gives back the charge of an anchor taken out of the store.
    void released(RWCollectable* anchor);

    RWHashTable tables[NumSampleTypes];
    unsigned long long refused[NumSampleTypes] = {};
    unsigned long long reported[NumSampleTypes] = {};
    unsigned long long overBudget[NumSampleTypes] = {};
    unsigned long long overBudgetReported[NumSampleTypes] = {};
    std::size_t retained[NumBudgets] = {};
    unsigned long long reclaimed = 0;
    unsigned long long reclaimedReported = 0;
    // Budgets that refused new anchors since their last giveWay.
    bool wantsRoom[NumBudgets] = {};
    bool historyAsked[NumSampleTypes] = {};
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
