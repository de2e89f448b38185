// The passes that retire a server's anchors: marking the ones that a collection did not
// refresh, and removing the ones that are deleted or have been silent for too long. Every
// pass holds the server lock exclusively; a walk fetches its next anchor through the
// iterator, which stays intact when the current one is removed.
#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/runtime/ZEVTrace.h"

#include <vector>

ZEV_TRACE_UNIT("ZEVSASOB");

void ZEVApplicationServerBase::removeObsoleteResourceAnchors(const ZEVResourceAnchor* query, unsigned intervalId) {
    ZEV_ENTRY("ZEVApplicationServerBase::removeObsoleteResourceAnchors", ZEV_PUBLIC);
    if (!query) return;
    lock(ZEVExclusive);
    if (query->isSpecific()) {
        ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(resourceAnchorTable.find(query));
        if (anchor && anchor->dropObsoleteSamples(intervalId)) anchor->setLogicallyDeleted();
    } else if (ResourceAnchorTable::validType(query->getSampleType())) {
        RWHashTableIterator next(resourceAnchorTable.tableFor(query->getSampleType()));
        while (RWCollectable* item = next()) {
            ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(item);
            if (anchor->doesItMatch(*query) && anchor->dropObsoleteSamples(intervalId)) anchor->setLogicallyDeleted();
        }
    }
    release(ZEVExclusive);
}

void ZEVApplicationServerBase::markObsoleteResourceAnchors(const ZEVResourceAnchor* query, unsigned intervalId) {
    removeObsoleteResourceAnchors(query, intervalId);
}

void ZEVApplicationServerBase::removeObsoleteResourceAnchors(ZEVSample::_DataSource source, unsigned intervalId) {
    ZEV_ENTRY("ZEVApplicationServerBase::removeObsoleteResourceAnchors", ZEV_PUBLIC);
    lock(ZEVExclusive);
    ResourceAnchorTableIterator next(resourceAnchorTable);
    while (RWCollectable* item = next()) {
        ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(item);
        ZEVSample::_SampleType type = anchor->getSampleType();
        // A background collection never brings on-demand types a sample: leave them.
        if (ZEVSample::getDataSource(type) == source && broughtByBackgroundCollection(type) &&
            anchor->dropObsoleteSamples(intervalId))
            anchor->setLogicallyDeleted();
    }
    release(ZEVExclusive);
}

bool ZEVApplicationServerBase::broughtByBackgroundCollection(ZEVSample::_SampleType type) const {
    if (!collectOnDemandOnly(type)) return true;
    const unsigned long long asked = getPollBitsForSampleType(type);
    return asked != 0 && (asked & ~BackgroundPollBits) == 0;
}

void ZEVApplicationServerBase::removeObsoleteResourceAnchorsByTime(ZEVSample::_DataSource source) {
    ZEV_ENTRY("ZEVApplicationServerBase::removeObsoleteResourceAnchorsByTime", ZEV_PUBLIC);
    ZEVConfigSource* config = ZEVConfigSource::current();
    ZEVAppServerConfigParms* parms = config ? config->getConfigParms(getResourceName()) : nullptr;
    const long long retainHistory = parms ? parms->getRetainHistory() : 3600;
    const long long current = static_cast<long long>(now());
    // Taken out under the lock, destroyed after it: freeing a stopped large server's hundred
    // thousand anchors takes several times as long as taking them out, and every request to
    // the server waits for its lock.
    std::vector<RWCollectable*> removed;
    lock(ZEVExclusive);
    ResourceAnchorTableIterator next(resourceAnchorTable);
    while (RWCollectable* item = next()) {
        ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(item);
        if (ZEVSample::getDataSource(anchor->getSampleType()) != source) continue;
        const ZEVSample* last = anchor->getLastSample();
        const long long age = last ? current - static_cast<long long>(last->getTimeOfSample().seconds()) : 0;
        bool remove = false;
        if (anchor->isLogicallyDeleted())
            remove = true;
        else if (anchor->isPendingLogicallyDeleted())
            remove = retainHistory <= 0 || (last && age >= retainHistory);
        else if (last && last->isIntervalSample())
            remove = age > 2 * static_cast<long long>(last->getInterval()) && age > retainHistory;
        if (remove) removed.push_back(next.remove());
    }
    release(ZEVExclusive);
    for (RWCollectable* anchor : removed) delete anchor;
    ZEV_TRACE_DETAIL("Server %s: %zu anchors of data source %d removed", getResourceName(), removed.size(),
                     static_cast<int>(source));
}

void ZEVApplicationServerBase::finishPoll(ResourceAnchorTable::Budget budget) {
    lock(ZEVExclusive);
    resourceAnchorTable.giveWay(budget);
    resourceAnchorTable.reportRefusals(getResourceName());
    release(ZEVExclusive);
}
