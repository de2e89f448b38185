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
    if (limit != 0 && tree.entries() >= limit) {
        // Past the limit: only a sample that goes before the last kept one becomes a row.
        const SortedSample* last = static_cast<const SortedSample*>(tree.last());
        if (compareValues(sortValueOf(*sample, *filter), last->sortValue(), *filter) >= 0) return 1;
    }
    const ZEVSample* clone = static_cast<const ZEVSample*>(sample->clone());
    SortedSample* sorted = clone ? new SortedSample(clone, server, filter) : nullptr;
    if (!sorted) {
        // No room to keep the sample (an allocation answered null): its row is lost, which the
        // request is told, so that its answer does not pass for whole.
        delete clone;
        if (parms->tableAgent) parms->tableAgent->RowsLost(vuaxo::RowsNotTaken);
        return 1;
    }
    tree.insert(sorted);
    if (limit != 0 && tree.entries() > limit) delete tree.removeLast();
    return 1;
}

unsigned ZEVAgent::SortedSample::replay(RWBinaryTree& tree, const ZEVAgent::ExtendedFilter& filter,
                                        ZEVSampleCallback callback, vuaxo* tableAgent) {
    ZEVSampleCallbackParms direct;
    direct.tableAgent = tableAgent;
    return replay(tree, filter, callback, direct);
}

unsigned ZEVAgent::SortedSample::replay(RWBinaryTree& tree, const ZEVAgent::ExtendedFilter& filter,
                                        ZEVSampleCallback callback, ZEVSampleCallbackParms& direct) {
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
