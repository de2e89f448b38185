/*
 * Files each anchor in the hash table of its sample type and keeps, per budget, the bytes its
 * filed anchors were charged. insert either files and charges or counts a refusal;
 * removeAndDestroy, giveWay and the walk's remove give the recorded charge back through released.
 * giveWay clears room only in a budget that refused since its last call, and reportRefusals turns
 * the counters into trace lines by comparing each with its value at the previous report. The
 * iterator chains the per-type tables' iterators, holding one at a time.
 */
#include "agent/appserver/ZEVResourceAnchorTable.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSRATB");

ZEVResourceAnchorTable::ZEVResourceAnchorTable() {
    for (RWHashTable& table : tables) table.resize(InitialBuckets);
}

ZEVResourceAnchorTable::~ZEVResourceAnchorTable() {
    // Destroys every anchor; the budgets' charges die with the table and are not given back.
    for (RWHashTable& table : tables) table.clearAndDestroy();
}

int ZEVResourceAnchorTable::typeOf(const RWCollectable* anchor) {
    // A null anchor answers -1, which validType rejects, so find, tableOf, insert and
    // removeAndDestroy treat it as never filed.
    return anchor ? static_cast<int>(static_cast<const ZEVResourceAnchor*>(anchor)->getSampleType()) : -1;
}

const ZEVSample::_DataSource ZEVResourceAnchorTable::collectorsSources[5] = {
    ZEVSample::ProfilerDataSource,          ZEVSample::WorkloadAnalysisDataSource,
    ZEVSample::GarbageCollectionDataSource, ZEVSample::HeapAnalysisDataSource,
    ZEVSample::LockAnalysisDataSource,
};

ZEVResourceAnchorTable::Budget ZEVResourceAnchorTable::budgetOf(int type) {
    // Looked up once per type: a type's data source is found by a walk of the type table.
    static const struct Budgets {
        // Built once, on the first call; a type whose data source is any of the five collector
        // sources is charged to CollectorBudget.
        Budgets() {
            for (int t = 0; t < NumSampleTypes; ++t) {
                of[t] = OtherSourcesBudget;
                for (ZEVSample::_DataSource source : collectorsSources)
                    if (ZEVSample::getDataSource(t) == source) of[t] = CollectorBudget;
            }
        }
        Budget of[NumSampleTypes];
    } budgets;
    // A type outside 0-81 counts as another source's.
    return validType(type) ? budgets.of[type] : OtherSourcesBudget;
}

const RWHashTable* ZEVResourceAnchorTable::tableOf(const RWCollectable* anchor) const {
    int type = typeOf(anchor);
    return validType(type) ? &tables[type] : nullptr;
}

RWCollectable* ZEVResourceAnchorTable::find(const RWCollectable* anchor) const {
    const RWHashTable* table = tableOf(anchor);
    RWCollectable* found = table ? table->find(anchor) : nullptr;
    // Whoever finds an anchor reads or replaces its samples next.
    if (found) static_cast<const ZEVResourceAnchor*>(found)->prefetchSamples();
    return found;
}

RWCollectable* ZEVResourceAnchorTable::insert(RWCollectable* anchor, std::size_t sampleTextBytes) {
    ZEV_ENTRY("ZEVResourceAnchorTable::insert", ZEV_PRIVATE);
    int type = typeOf(anchor);
    if (!validType(type)) {
        ZEV_TRACE_ERROR("Anchor of sample type %d refused: no table for that type", type);
        ZEV_RETURN(static_cast<RWCollectable*>(nullptr));
    }
    ZEVResourceAnchor* filing = static_cast<ZEVResourceAnchor*>(anchor);
    // Example: key texts of 300 bytes and sample texts of 200 are charged 1856 + 300 + 200 = 2356
    // bytes.
    const std::size_t charge = chargeOf(*filing, sampleTextBytes);
    if (!admits(type, charge)) ZEV_RETURN(static_cast<RWCollectable*>(nullptr));
    RWHashTable& table = tables[type];
    RWCollectable* filed = table.insert(anchor);
    // Example: a type's table of 64 buckets doubles to 128 when its 129th anchor arrives (129 > 2
    // × 64).
    if (table.entries() > MaxLoad * table.buckets()) table.resize(2 * table.buckets());
    // The charge is stored on the anchor so released gives back exactly this amount even if its
    // texts change later.
    filing->setRetainedCharge(charge);
    retained[budgetOf(type)] += charge;
    ZEV_RETURN(filed);
}

std::size_t ZEVResourceAnchorTable::chargeOf(const ZEVResourceAnchor& anchor, std::size_t sampleTextBytes) {
    return AnchorOverheadBytes + anchor.keyTextBytes() + sampleTextBytes;
}

bool ZEVResourceAnchorTable::admits(int type, std::size_t charge) {
    if (fits(type, charge)) return true;
    // A refusal counts against the count bound when the type's table is full, otherwise against
    // the byte budget, never both.
    if (tables[type].entries() >= MaxAnchorsPerType)
        ++refused[type];
    else
        ++overBudget[type];
    // Marks the budget so the next giveWay for it removes anchors; without a refusal giveWay does
    // nothing.
    wantsRoom[budgetOf(type)] = true;
    return false;
}

void ZEVResourceAnchorTable::released(RWCollectable* anchor) {
    ZEVResourceAnchor* gone = static_cast<ZEVResourceAnchor*>(anchor);
    retained[budgetOf(gone->getSampleType())] -= gone->getRetainedCharge();
    // Zeroing the charge makes a second release of the same anchor give back nothing.
    gone->setRetainedCharge(0);
}

unsigned long long ZEVResourceAnchorTable::giveWay(Budget budget) {
    ZEV_ENTRY("ZEVResourceAnchorTable::giveWay", ZEV_PRIVATE);
    // Answers 0 for a budget outside the enum or one that refused nothing since its last call.
    if (static_cast<unsigned>(budget) >= NumBudgets || !wantsRoom[budget]) ZEV_RETURN(0ull);
    // A refused type gets room from its own table (the count bound) and from the other types
    // of its budget.
    unsigned long long removed = 0;
    for (int type = 0; type < NumSampleTypes; ++type) {
        if (budgetOf(type) != budget || tables[type].entries() == 0) continue;
        RWHashTableIterator next(tables[type]);
        while (RWCollectable* item = next()) {
            const ZEVResourceAnchor* anchor = static_cast<const ZEVResourceAnchor*>(item);
            // A waiting anchor still owes its row to the historical requests that take its type.
            const bool owesHistory = anchor->collectsHistorical() && historyAsked[type];
            // Kept: an anchor neither deleted nor waiting, and a waiting one whose history a
            // historical request of its type would still take; removed: deleted ones and waiting
            // ones owing no history.
            if (!anchor->isLogicallyDeleted() && !(anchor->isPendingLogicallyDeleted() && !owesHistory)) continue;
            RWCollectable* gone = next.remove();
            released(gone);
            delete gone;
            ++removed;
        }
    }
    // Cleared even when nothing could be removed, so the budget waits for its next refusal before
    // another pass.
    wantsRoom[budget] = false;
    reclaimed += removed;
    ZEV_RETURN(removed);
}

void ZEVResourceAnchorTable::removeAndDestroy(const RWCollectable* anchor) {
    int type = typeOf(anchor);
    if (!validType(type)) return;
    // When no equal anchor is filed, nothing is released or destroyed.
    if (RWCollectable* gone = tables[type].remove(anchor)) {
        released(gone);
        delete gone;
    }
}

unsigned long long ZEVResourceAnchorTable::reportRefusals(const char* serverName) {
    ZEV_ENTRY("ZEVResourceAnchorTable::reportRefusals", ZEV_PRIVATE);
    // Each bound's refusals since the last report, one line per type; the line names the bound.
    struct Bound {
        unsigned long long* counted;
        unsigned long long* reportedSoFar;
        const char* keeps;
        // A plain function pointer: each limit lambda captures nothing and calls only static
        // members.
        std::size_t (*limit)(int type);
        const char* unit;
    };
    const Bound bounds[] = {
        {refused, reported, "it keeps at most", [](int) { return MaxAnchorsPerType; }, "of them"},
        {overBudget, overBudgetReported, "its resources hold at most",
         [](int type) { return maxBytesOf(budgetOf(type)); }, "bytes"},
    };
    unsigned long long total = 0;
    for (const Bound& bound : bounds) {
        for (int type = 0; type < NumSampleTypes; ++type) {
            // Example: 7 refused in all, 4 reported at the last call: 3 are fresh, the line reads
            // 3 dropped (7 in all) and 7 is recorded as reported.
            const unsigned long long fresh = bound.counted[type] - bound.reportedSoFar[type];
            if (fresh == 0) continue;
            bound.reportedSoFar[type] = bound.counted[type];
            total += fresh;
            ZEV_TRACE_ERROR("Server %s: %llu samples of new %s resources dropped: %s %zu %s (%llu dropped in all)",
                            serverName, fresh, ZEVSample::getSampleTypeInEnglish(type), bound.keeps, bound.limit(type),
                            bound.unit, bound.counted[type]);
        }
    }
    // Removals are traced but not added to the answer, which counts refusals only.
    if (reclaimed != reclaimedReported) {
        ZEV_TRACE_ERROR("Server %s: %llu deleted or unrefreshed resources removed to make room for new ones "
                        "(%llu in all)",
                        serverName, reclaimed - reclaimedReported, reclaimed);
        reclaimedReported = reclaimed;
    }
    ZEV_RETURN(total);
}

RWHashTableIterator* ZEVResourceAnchorTable::getIteratorForSampleType(ZEVSample::_SampleType type) {
    // The caller owns the iterator; it walks the live table, so inserting into that type meanwhile
    // is not allowed.
    return validType(type) ? new RWHashTableIterator(tables[type]) : nullptr;
}

std::size_t ZEVResourceAnchorTable::entries() const {
    std::size_t total = 0;
    for (const RWHashTable& table : tables) total += table.entries();
    return total;
}

ZEVResourceAnchorTableIterator::ZEVResourceAnchorTableIterator(ZEVResourceAnchorTable& t) : table(t) {}

ZEVResourceAnchorTableIterator::~ZEVResourceAnchorTableIterator() { delete current; }

bool ZEVResourceAnchorTableIterator::nextTable() {
    delete current;
    current = nullptr;
    // Pre-increment from -1 starts the walk at type 0; empty types get no iterator.
    while (++index < ZEVResourceAnchorTable::NumSampleTypes) {
        if (table.tables[index].entries() != 0) {
            current = new RWHashTableIterator(table.tables[index]);
            return true;
        }
    }
    // Holds the end fixed so further calls keep answering false.
    index = ZEVResourceAnchorTable::NumSampleTypes;
    return false;
}

RWCollectable* ZEVResourceAnchorTableIterator::operator()() {
    for (;;) {
        if (!current && !nextTable()) return nullptr;
        // A type's iterator that has run out is deleted and the walk moves to the next non-empty
        // type.
        if (RWCollectable* anchor = (*current)()) return anchor;
        delete current;
        current = nullptr;
    }
}

RWCollectable* ZEVResourceAnchorTableIterator::findNext(const RWCollectable* target) {
    for (;;) {
        if (!current && !nextTable()) return nullptr;
        // The search goes on past an exhausted type into the following non-empty types, in
        // ascending order.
        if (RWCollectable* anchor = current->findNext(target)) return anchor;
        delete current;
        current = nullptr;
    }
}

// Null before the walk starts, after a type ran out or at the end.
RWCollectable* ZEVResourceAnchorTableIterator::key() const { return current ? current->key() : nullptr; }

void ZEVResourceAnchorTableIterator::reset() {
    delete current;
    current = nullptr;
    index = -1;
}

RWCollectable* ZEVResourceAnchorTableIterator::remove() {
    // Null when no type is open; a removed anchor's charge goes back to its budget and the caller
    // then owns it.
    RWCollectable* gone = current ? current->remove() : nullptr;
    if (gone) table.released(gone);
    return gone;
}
