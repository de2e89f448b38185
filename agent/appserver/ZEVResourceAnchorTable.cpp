#include "agent/appserver/ZEVResourceAnchorTable.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSRATB");

ZEVResourceAnchorTable::ZEVResourceAnchorTable() {
    for (RWHashTable& table : tables) table.resize(InitialBuckets);
}

ZEVResourceAnchorTable::~ZEVResourceAnchorTable() {
    for (RWHashTable& table : tables) table.clearAndDestroy();
}

int ZEVResourceAnchorTable::typeOf(const RWCollectable* anchor) {
    return anchor ? static_cast<int>(static_cast<const ZEVResourceAnchor*>(anchor)->getSampleType()) : -1;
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
    const std::size_t charge = AnchorOverheadBytes + filing->keyTextBytes() + sampleTextBytes;
    if (!fits(type, charge) && !(giveWay() && fits(type, charge))) {
        if (tables[type].entries() >= MaxAnchorsPerType)
            ++refused[type];
        else
            ++overBudget[type];
        ZEV_RETURN(static_cast<RWCollectable*>(nullptr));
    }
    RWHashTable& table = tables[type];
    RWCollectable* filed = table.insert(anchor);
    if (table.entries() > MaxLoad * table.buckets()) table.resize(2 * table.buckets());
    filing->setRetainedCharge(charge);
    retained += charge;
    ZEV_RETURN(filed);
}

void ZEVResourceAnchorTable::released(RWCollectable* anchor) {
    ZEVResourceAnchor* gone = static_cast<ZEVResourceAnchor*>(anchor);
    retained -= gone->getRetainedCharge();
    gone->setRetainedCharge(0);
}

bool ZEVResourceAnchorTable::giveWay() {
    if (!reclaimable) return false;
    reclaimable = false;
    unsigned long long removed = 0;
    for (RWHashTable& table : tables) {
        if (table.entries() == 0) continue;
        RWHashTableIterator next(table);
        while (RWCollectable* item = next()) {
            const ZEVResourceAnchor* anchor = static_cast<const ZEVResourceAnchor*>(item);
            if (!anchor->isLogicallyDeleted() && !anchor->isPendingLogicallyDeleted()) continue;
            RWCollectable* gone = next.remove();
            released(gone);
            delete gone;
            ++removed;
        }
    }
    reclaimed += removed;
    return removed != 0;
}

void ZEVResourceAnchorTable::removeAndDestroy(const RWCollectable* anchor) {
    int type = typeOf(anchor);
    if (!validType(type)) return;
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
        std::size_t limit;
        const char* unit;
    };
    const Bound bounds[] = {
        {refused, reported, "it keeps at most", MaxAnchorsPerType, "of them"},
        {overBudget, overBudgetReported, "its resources hold at most", MaxRetainedBytes, "bytes"},
    };
    unsigned long long total = 0;
    for (const Bound& bound : bounds) {
        for (int type = 0; type < NumSampleTypes; ++type) {
            const unsigned long long fresh = bound.counted[type] - bound.reportedSoFar[type];
            if (fresh == 0) continue;
            bound.reportedSoFar[type] = bound.counted[type];
            total += fresh;
            ZEV_TRACE_ERROR("Server %s: %llu samples of new %s resources dropped: %s %zu %s (%llu dropped in all)",
                            serverName, fresh, ZEVSample::getSampleTypeInEnglish(type), bound.keeps, bound.limit,
                            bound.unit, bound.counted[type]);
        }
    }
    if (reclaimed != reclaimedReported) {
        ZEV_TRACE_ERROR("Server %s: %llu deleted or unrefreshed resources removed to make room for new ones "
                        "(%llu in all)",
                        serverName, reclaimed - reclaimedReported, reclaimed);
        reclaimedReported = reclaimed;
    }
    ZEV_RETURN(total);
}

RWHashTableIterator* ZEVResourceAnchorTable::getIteratorForSampleType(ZEVSample::_SampleType type) {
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
    while (++index < ZEVResourceAnchorTable::NumSampleTypes) {
        if (table.tables[index].entries() != 0) {
            current = new RWHashTableIterator(table.tables[index]);
            return true;
        }
    }
    index = ZEVResourceAnchorTable::NumSampleTypes;
    return false;
}

RWCollectable* ZEVResourceAnchorTableIterator::operator()() {
    for (;;) {
        if (!current && !nextTable()) return nullptr;
        if (RWCollectable* anchor = (*current)()) return anchor;
        delete current;
        current = nullptr;
    }
}

RWCollectable* ZEVResourceAnchorTableIterator::findNext(const RWCollectable* target) {
    for (;;) {
        if (!current && !nextTable()) return nullptr;
        if (RWCollectable* anchor = current->findNext(target)) return anchor;
        delete current;
        current = nullptr;
    }
}

RWCollectable* ZEVResourceAnchorTableIterator::key() const { return current ? current->key() : nullptr; }

void ZEVResourceAnchorTableIterator::reset() {
    delete current;
    current = nullptr;
    index = -1;
}

RWCollectable* ZEVResourceAnchorTableIterator::remove() {
    RWCollectable* gone = current ? current->remove() : nullptr;
    if (gone) table.released(gone);
    return gone;
}
