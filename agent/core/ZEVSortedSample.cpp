#include "agent/core/ZEVSortedSample.h"

#include "agent/records/ZEVSample.h"
#include "platform/rw/RWBinaryTree.h"
#include "platform/rw/RWBinaryTreeIterator.h"

ZEVAgent::SortedSample::SortedSample(const ZEVSample* clone, const ZEVApplicationServerBase* owner,
                                     const ZEVAgent::ExtendedFilter* extendedFilter)
    : sample(clone), filter(extendedFilter), server(owner) {}

ZEVAgent::SortedSample::~SortedSample() { delete sample; }

long long ZEVAgent::SortedSample::sortValue() const {
    if (!sample) return 0;
    int key = static_cast<int>(filter->getSortKey());
    switch (filter->getValueType()) {
    case ExtendedFilter::SortByRate: return sample->getRate(key);
    case ExtendedFilter::SortByPercent: return sample->getPercent(key);
    default: return sample->getNumericData(key);
    }
}

int ZEVAgent::SortedSample::compareTo(const RWCollectable* other) const {
    if (!filter) return 0;
    long long mine = sortValue();
    long long theirs = static_cast<const SortedSample*>(other)->sortValue();
    int result = mine > theirs ? 1 : (mine < theirs ? -1 : 0);
    return filter->getOrder() == ExtendedFilter::Descending ? -result : result;
}

int ZEVAgent::SortedSample::collect(ZEVSampleCallbackParms* parms, const ZEVSample* sample,
                                    const ZEVApplicationServerBase* server) {
    if (!parms || !parms->sortedSamples || !sample) return 0;
    const ZEVSample* clone = static_cast<const ZEVSample*>(sample->clone());
    if (!clone) return 1;
    SortedSample* sorted = new SortedSample(clone, server, parms->extendedFilter);
    if (!sorted) {
        delete clone;
        return 1;
    }
    parms->sortedSamples->insert(sorted);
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
