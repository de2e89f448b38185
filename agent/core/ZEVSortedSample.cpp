#include "agent/core/ZEVSortedSample.h"

#include "agent/records/ZEVSample.h"
#include "platform/framework/vuaxo.h"
#include "platform/rw/RWBinaryTree.h"
#include "platform/rw/RWBinaryTreeIterator.h"

ZEVAgent::SortedSample::SortedSample(const ZEVSample* clone, const ZEVApplicationServerBase* owner,
                                     const ZEVAgent::ExtendedFilter* extendedFilter)
    : sample(clone), filter(extendedFilter), server(owner) {}

ZEVAgent::SortedSample::~SortedSample() { delete sample; }

long long ZEVAgent::SortedSample::sortValueOf(const ZEVSample& sample, const ZEVAgent::ExtendedFilter& filter) {
    int key = static_cast<int>(filter.getSortKey());
    switch (filter.getValueType()) {
    case ExtendedFilter::SortByRate: return sample.getRate(key);
    case ExtendedFilter::SortByPercent: return sample.getPercent(key);
    default: return sample.getNumericData(key);
    }
}

int ZEVAgent::SortedSample::compareValues(long long mine, long long theirs, const ZEVAgent::ExtendedFilter& filter) {
    int result = mine > theirs ? 1 : (mine < theirs ? -1 : 0);
    return filter.getOrder() == ExtendedFilter::Descending ? -result : result;
}

long long ZEVAgent::SortedSample::sortValue() const {
    return sample ? sortValueOf(*sample, *filter) : 0;
}

int ZEVAgent::SortedSample::compareTo(const RWCollectable* other) const {
    if (!filter) return 0;
    return compareValues(sortValue(), static_cast<const SortedSample*>(other)->sortValue(), *filter);
}

int ZEVAgent::SortedSample::collect(ZEVSampleCallbackParms* parms, const ZEVSample* sample,
                                    const ZEVApplicationServerBase* server) {
    if (!parms || !parms->sortedSamples || !sample) return 0;
    RWBinaryTree& tree = *parms->sortedSamples;
    const ExtendedFilter* filter = parms->extendedFilter;
    const unsigned limit = filter ? filter->getNumberToReturn() : 0;
    ZEVSampleCallbackParms::Unkept& unkept = parms->unkept;
    const bool full = limit != 0 && tree.entries() >= limit;
    // The value is read only where it is compared: a tree short of its limit with nothing
    // unkept files the clone unread.
    const long long value = full || unkept.any ? sortValueOf(*sample, *filter) : 0;
    // A sample that ranks before the unkept one pushes it down; once the limit's worth rank
    // before it, it would not have been a row, and nothing is lost.
    if (unkept.any && compareValues(value, unkept.sortValue, *filter) < 0 && ++unkept.ahead >= limit)
        unkept.any = false;
    if (full) {
        // Past the limit: only a sample that goes before the last kept one becomes a row.
        const SortedSample* last = static_cast<const SortedSample*>(tree.last());
        if (compareValues(value, last->sortValue(), *filter) >= 0) return 1;
    }
    const ZEVSample* clone = static_cast<const ZEVSample*>(sample->clone());
    SortedSample* sorted = clone ? new SortedSample(clone, server, filter) : nullptr;
    if (!sorted) {
        delete clone;
        noRoomFor(*parms, limit != 0 ? sortValueOf(*sample, *filter) : 0);
        return 1;
    }
    tree.insert(sorted);
    if (limit != 0 && tree.entries() > limit) delete tree.removeLast();
    return 1;
}

void ZEVAgent::SortedSample::noRoomFor(ZEVSampleCallbackParms& parms, long long value) {
    const ExtendedFilter* filter = parms.extendedFilter;
    // Without a row limit every sample is a row: its loss is certain.
    if (!filter || filter->getNumberToReturn() == 0) {
        if (parms.tableAgent) parms.tableAgent->RowsLost(vuaxo::RowsNotTaken);
        return;
    }
    // Under one, only the unkept sample that ranks first decides: one that ranks after it is
    // a row only if that one is. It arrived after every kept sample of its value, so those
    // rank before it, as do the kept samples of lesser rank; every other sample that ranks
    // before it is still in the tree (the tree lets go only of samples past its last).
    ZEVSampleCallbackParms::Unkept& unkept = parms.unkept;
    if (unkept.any && compareValues(value, unkept.sortValue, *filter) >= 0) return;
    unsigned ahead = 0;
    RWBinaryTreeIterator next(*parms.sortedSamples);
    while (RWCollectable* item = next()) {
        if (compareValues(static_cast<SortedSample*>(item)->sortValue(), value, *filter) > 0) break;
        ++ahead;
    }
    unkept.any = true;
    unkept.sortValue = value;
    unkept.ahead = ahead;
}

unsigned ZEVAgent::SortedSample::replay(RWBinaryTree& tree, const ZEVAgent::ExtendedFilter& filter,
                                        ZEVSampleCallback callback, const ZEVSampleCallbackParms& collected) {
    ZEVSampleCallbackParms direct;
    direct.tableAgent = collected.tableAgent;
    direct.unkept = collected.unkept;
    return replayWith(tree, filter, callback, direct);
}

unsigned ZEVAgent::SortedSample::replayWith(RWBinaryTree& tree, const ZEVAgent::ExtendedFilter& filter,
                                            ZEVSampleCallback callback, ZEVSampleCallbackParms& direct) {
    // A sample that could not be kept and would have been among these rows: the answer is short.
    if (direct.unkept.any && direct.tableAgent) direct.tableAgent->RowsLost(vuaxo::RowsNotTaken);
    unsigned limit = filter.getNumberToReturn();
    unsigned handed = 0;
    RWBinaryTreeIterator next(tree);
    while (RWCollectable* item = next()) {
        if (limit != 0 && handed >= limit) break;
        SortedSample* sorted = static_cast<SortedSample*>(item);
        callback(&direct, sorted->getSample(), sorted->getAppServer());
        ++handed;
    }
    return handed;
}
