// The sample road inside one server: filing samples under their anchors, taking a fresh
// sample when a table request needs one, handing samples to a table's callback, and the
// rules of history, background collection and abbreviated strings.
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/appserver/ZEVCachedSampleRequest.h"

#include "agent/config/ZEVHistoricalCollection.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVAtScopeEnd.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/records/ZEVStringAbbreviationTable.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/rw/RWDlistCollectablesIterator.h"
#include "platform/rw/RWIterator.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

ZEV_TRACE_UNIT("ZEVSASMP");

namespace {
// Process-wide replacement for the wall clock that now() reads. Null means ZEVTime is read
// instead. It is atomic so setClock may swap it while other threads read it.
std::atomic<ZEVApplicationServerBase::Clock> clockSource{nullptr};

// The bytes of the texts a sample holds, each of its string keys once.
std::size_t textBytesOf(const ZEVSample& sample) {
    // The count is taken first to size the key array. Zero or a negative count means the sample
    // has no texts, and nothing is allocated.
    const int count = sample.getNumStringKeys();
    if (count <= 0) return 0;
    std::vector<int> keys(static_cast<std::size_t>(count));
    sample.stringKeys(keys.data());
    std::size_t bytes = 0;
    for (int key : keys) {
        std::string_view text;
        // A text the sample stores is measured through a view without building a string. Any other
        // text is measured by the length getStringData returns.
        bytes += sample.storedStringData(key, text) ? text.size() : sample.getStringData(key).length();
    }
    return bytes;
}

// The historical-collection bit each data source tests; 0x7F means any of them.
const unsigned HistoryBitOfSource[] = {
    0x01,  // 0 PMI
    0x7F,  // 1 Profiler
    0x02,  // 2 Workload Analysis
    0x04,  // 3 WebSphere log files
    0x01,  // 4 SMAPI
    0x08,  // 5 SMF
    0x10,  // 6 JVM garbage collection
    0x20,  // 7 Heap analysis
    0x40,  // 8 Lock analysis
};
const int ClassHeapSummaryType = 56;

// Releases a server lock on every way out, also when a callback raises.
class ServerLockHold {
public:
    // The lock is taken on construction and released in the destructor, so early ZEV_RETURNs and
    // raises from callbacks all release it. Copying is deleted so each hold releases exactly once.
    ServerLockHold(ZEVApplicationServerBase& server, _LockRequestType type) : server(server), type(type) {
        server.lock(type);
    }
    ~ServerLockHold() { server.release(type); }
    ServerLockHold(const ServerLockHold&) = delete;
    ServerLockHold& operator=(const ServerLockHold&) = delete;

private:
    ZEVApplicationServerBase& server;
    _LockRequestType type;
};
}  // namespace

// Returns the clock installed before, so a caller can put it back. Passing null makes now() read
// ZEVTime again.
ZEVApplicationServerBase::Clock ZEVApplicationServerBase::setClock(Clock clock) { return clockSource.exchange(clock); }

unsigned long ZEVApplicationServerBase::now() {
    // The clock is loaded once, so a setClock between the test and the call cannot leave a null
    // pointer to be called.
    Clock clock = clockSource.load();
    return clock ? clock() : ZEVTime().seconds();
}

// ---- filing --------------------------------------------------------------------------

void ZEVApplicationServerBase::saveSample(ZEVSample* sample, ZEVResourceAnchor::_SaveSampleType type,
                                          unsigned intervalId) {
    ZEV_ENTRY("ZEVApplicationServerBase::saveSample", ZEV_PUBLIC);
    if (!sample) return;
    // The probe is the sample's own anchor, and it is taken without the lock, before the exclusive
    // hold below.
    ZEVResourceAnchor* probe = filingProbe(sample);
    if (!probe) {
        // Nothing to file it under: such a sample would only leak or index out of range.
        ZEV_TRACE_ERROR("Sample of type %d of server %s dropped: it names no anchor", sample->getSampleType(),
                        getResourceName());
        // Once passed in, the sample belongs to this method, so a dropped one is deleted here.
        delete sample;
        return;
    }
    ServerLockHold hold(*this, ZEVExclusive);
    fileUnderLock(sample, probe, type, intervalId);
}

void ZEVApplicationServerBase::saveSamples(ZEVSample* const* samples, std::size_t count, unsigned intervalId,
                                           SummaryFiling summaries) {
    ZEV_ENTRY("ZEVApplicationServerBase::saveSamples", ZEV_PUBLIC);
    // Samples are filed in groups of up to FilingGroup under one exclusive hold, so the lock is
    // taken once per group rather than once per sample. Each group's table lookups are prefetched
    // first.
    constexpr std::size_t Group = ZEVResourceAnchor::FilingGroup;
    std::size_t at = 0;
    while (at < count) {
        ZEVSample* group[Group];
        ZEVResourceAnchor* probes[Group];
        const RWHashTable* stores[Group];
        std::size_t size = 0;
        // A group ends before a sample it does not file itself: the server's own, which
        // saveSample may file elsewhere, or one that names no anchor.
        ZEVSample* single = nullptr;
        while (at < count && size < Group) {
            // at also advances past null entries, which are simply skipped.
            ZEVSample* sample = samples[at++];
            if (!sample) continue;
            ZEVResourceAnchor* probe =
                sample->getSampleType() == ZEVSample::AppServerSampleType ? nullptr : filingProbe(sample);
            if (!probe) {
                single = sample;
                // Example: with a group size of 8 and a third sample that names no anchor, the
                // first two are filed as a group and the third goes alone. The next pass then
                // starts at the fourth.
                break;
            }
            group[size] = sample;
            probes[size] = probe;
            stores[size] = resourceAnchorTable.tableOf(probe);
            ++size;
        }
        if (size != 0) {
            ServerLockHold hold(*this, ZEVExclusive);
            // The prefetch runs under the same hold as the filing, so the stores it looked up
            // cannot change in between.
            ZEVResourceAnchor::prefetchFilings(probes, stores, size);
            for (std::size_t i = 0; i < size; ++i)
                fileUnderLock(group[i], probes[i], ZEVResourceAnchor::NormalSample, intervalId, summaries);
        }
        if (single) {
            // saveSample files no summaries, so the single sample's summaries are filed here,
            // under a hold of their own. That hold is released before saveSample takes its own
            // hold.
            if (summaries == WithSummaries && single->shouldCreateSummarySamples()) {
                ServerLockHold hold(*this, ZEVExclusive);
                fileSummariesUnderLock(*single, intervalId);
            }
            saveSample(single, ZEVResourceAnchor::NormalSample, intervalId);
        }
    }
}

ZEVResourceAnchor* ZEVApplicationServerBase::filingProbe(const ZEVSample* sample) const {
    // validType guards the per-type stores of the anchor table. For an invalid type the result is
    // null, and callers drop the sample.
    return ResourceAnchorTable::validType(sample->getSampleType())
               ? static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor())
               : nullptr;
}

void ZEVApplicationServerBase::fileUnderLock(ZEVSample* sample, ZEVResourceAnchor* probe,
                                             ZEVResourceAnchor::_SaveSampleType type, unsigned intervalId,
                                             SummaryFiling summaries) {
    // The caller holds the exclusive lock. The probe serves as the lookup key: when an equal
    // anchor exists, the probe is deleted and the sample is filed under that anchor.
    ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(resourceAnchorTable.find(probe));
    if (anchor) {
        delete probe;
    } else {
        // A new anchor takes its history flag from the server's historical setting at the moment
        // it is inserted.
        probe->setCollectHistorical(
            collectingHistoricalDataForSampleType(static_cast<ZEVSample::_SampleType>(sample->getSampleType())));
        // The insert is charged the sample's text bytes. If it is refused, both the probe and the
        // sample are deleted here, so the caller owns neither afterwards.
        if (!resourceAnchorTable.insert(probe, chargedTextBytes(*sample))) {
            delete probe;
            delete sample;
            return;
        }
        anchor = probe;
    }
    // Summaries are filed before the sample itself is handed to its anchor.
    if (summaries == WithSummaries && sample->shouldCreateSummarySamples()) fileSummariesUnderLock(*sample, intervalId);
    // NormalSample goes to the anchor's samples under intervalId. Any other type is saved to
    // history, which takes no interval.
    if (type == ZEVResourceAnchor::NormalSample)
        anchor->saveNewSample(sample, intervalId);
    else
        anchor->saveNewHistoricalSample(sample);
}

// ---- taking --------------------------------------------------------------------------

unsigned ZEVApplicationServerBase::takeSample(const ZEVResourceAnchor* query) {
    ZEV_ENTRY("ZEVApplicationServerBase::takeSample", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    // A server that is not running, or a null query, takes nothing and still returns 0.
    if (status != Running || !query) ZEV_RETURN(0u);
    // With a minimum sampling interval set, a matching request made within that interval returns 0
    // without a new poll.
    if (minimumSamplingInterval != 0 && findCachedSampleRequest(query)) ZEV_RETURN(0u);
    // Types charged to the collector budget are handed to the profiler monitor thread, and this
    // call waits for its answer. All other types are taken from EPM on this thread.
    unsigned rc = isObtainedFromProfiler(query->getSampleType()) ? getOnDemandProfilerSamples(query)
                                                                 : takeSampleFromEPM(query);
    // Only a successful take is remembered, so a failed one is tried again on the next request.
    if (rc == 0 && minimumSamplingInterval != 0) defineCachedSampleRequest(query);
    ZEV_RETURN(rc);
}

int ZEVApplicationServerBase::findCachedSampleRequest(const ZEVResourceAnchor* query) {
    ZEV_ENTRY("ZEVApplicationServerBase::findCachedSampleRequest", ZEV_PRIVATE);
    ServerLockHold hold(*this, ZEVExclusive);
    // The steady clock is used so that a step of the time of day neither expires entries early nor
    // keeps them too long.
    const unsigned long current = ZEVSteadyClock::seconds();
    RWDlistCollectablesIterator next(cachedSampleRequests);
    while (RWCollectable* item = next()) {
        CachedSampleRequest* cached = static_cast<CachedSampleRequest*>(item);
        // Expired entries are removed during the walk. Example: with an interval of 30, an entry
        // made at 100 still matches at 130 and is deleted at 131.
        if (current - cached->getRequestTime() > static_cast<unsigned long>(minimumSamplingInterval)) {
            delete next.remove();
            continue;
        }
        // The method returns at the first live match, so entries after it are not checked for
        // expiry until a later call.
        if (query->doesItMatch(*cached->getRequest())) ZEV_RETURN(1);
    }
    ZEV_RETURN(0);
}

void ZEVApplicationServerBase::defineCachedSampleRequest(const ZEVResourceAnchor* query) {
    ServerLockHold hold(*this, ZEVExclusive);
    // The query is cloned into the entry, so the caller's query need not outlive it.
    cachedSampleRequests.insert(new CachedSampleRequest(ZEVSteadyClock::seconds(), *query));
}

int ZEVApplicationServerBase::isObtainedFromProfiler(ZEVSample::_SampleType type) {
    // The types the collector brings are those charged to its budget.
    return ResourceAnchorTable::budgetOf(type) == ResourceAnchorTable::CollectorBudget ? 1 : 0;
}

int ZEVApplicationServerBase::isCollectorEnabled(ZEVSample::_SampleType type) const {
    // Each listed data source answers with its collecting flag. Any other source answers 0.
    switch (ZEVSample::getDataSource(type)) {
    case ZEVSample::PMIDataSource: return collectingPMIData();
    case ZEVSample::WorkloadAnalysisDataSource: return collectingWorkloadData();
    case ZEVSample::WebSphereLogFilesDataSource: return collectingLogData();
    case ZEVSample::SMAPIDataSource: return collectingSMAPIData();
    case ZEVSample::SMFDataSource: return collectingSMFData();
    case ZEVSample::GarbageCollectionDataSource: return collectingGCData();
    case ZEVSample::HeapAnalysisDataSource: return collectingHeapData();
    case ZEVSample::LockAnalysisDataSource: return collectingLockAnalysisData();
    default: return 0;
    }
}

int ZEVApplicationServerBase::collectingAnyProfilerData() const {
    // These are the four collections the profiler monitor polls for. Without force,
    // stopProfilerMonitorThread keeps the monitor running while any of them is on.
    return collectingProfilerData() || collectingWorkloadData() || collectingGCData() || collectingHeapData();
}

void ZEVApplicationServerBase::collectionSwitched(ZEVSample::_DataSource source, int flag) {
    // Switching a source on resets its data-unavailable notices. Switching it off leaves them as
    // they are.
    if (flag) dataUnavailableNotices.collectionSwitchedOn(source);
    // Read after the flag changed: a collection switched on meanwhile keeps the wait.
    if (!collectingAnyProfilerData()) setAwaitingFirstPoll(false);
    // The wake makes the monitor work out its wait again, since whether it polls in the background
    // depends on these flags.
    wakeupBackgroundProfilerMonitor();
}

int ZEVApplicationServerBase::runningBackgroundCollection(ZEVSample::_SampleType type) const {
    // An on-demand-only type never reports a background collection, whatever is running.
    if (collectOnDemandOnly(type)) return 0;
    if (isObtainedFromProfiler(type)) return runningBackgroundProfilerCollection();
    return runningBackgroundEPMCollection();
}

int ZEVApplicationServerBase::runningBackgroundProfilerCollection() const {
    // Read without the lock: a background profiler collection is running when a monitor thread
    // exists and the sample interval is nonzero.
    return profilerMonitorThread && profilerSampleInterval != 0 ? 1 : 0;
}

int ZEVApplicationServerBase::runningBackgroundWorkloadCollection() const {
    return runningBackgroundProfilerCollection();
}

int ZEVApplicationServerBase::collectOnDemandOnly(ZEVSample::_SampleType type) const {
    // A type is on demand only when its poll type shares no bit with BackgroundPollBits.
    return (static_cast<unsigned long long>(ZEVPollRequest::getPollType(type)) & BackgroundPollBits) == 0 ? 1 : 0;
}

// ---- returning -----------------------------------------------------------------------

unsigned ZEVApplicationServerBase::returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                                                 const ZEVResourceAnchor* query,
                                                 ZEVResourceAnchor::_SaveSampleType type) {
    ZEV_ENTRY("ZEVApplicationServerBase::returnSamples", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    if (!query) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::UnableLocateRequestedResource));
    ZEVSample::_SampleType sampleType = query->getSampleType();
    bool historical = type == ZEVResourceAnchor::HistoricalSample;
    // A historical request for a type that is not collected historically logs message 99, once per
    // type, and returns the not-collected code.
    if (historical && !collectingHistoricalDataForSampleType(sampleType)) {
        issueNoHistoricalDataCollectedMessage(sampleType);
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::HistoricalDataNotCollectedSampleType));
    }
    // A historical hand-over resets the anchors' histories: it needs the lock to itself.
    ServerLockHold hold(*this, historical ? ZEVExclusive : ZEVShared);
    if (historical) resourceAnchorTable.historyAskedFor(sampleType);
    // A historical hand-over goes ahead even when the server is not running, so history stays
    // readable after a stop.
    if (!historical && status != Running)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheRequestedApplicationServerNotActive));
    int handed = 0;
    // A specific query finds at most one anchor. Any other query walks the whole table of its type
    // and tests each anchor against the query.
    if (query->isSpecific()) {
        ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(resourceAnchorTable.find(query));
        if (anchor && !anchor->isLogicallyDeleted()) handed = anchor->returnSamples(callback, parms, type, this);
    } else if (ResourceAnchorTable::validType(sampleType)) {
        RWHashTableIterator next(resourceAnchorTable.tableFor(sampleType));
        while (RWCollectable* item = next()) {
            ZEVResourceAnchor* anchor = static_cast<ZEVResourceAnchor*>(item);
            // Logically deleted anchors are skipped here, as they are in the specific case.
            if (!anchor->isLogicallyDeleted() && anchor->doesItMatch(*query) &&
                anchor->returnSamples(callback, parms, type, this))
                handed = 1;
        }
    }
    // The result is 0 when at least one anchor handed samples. Otherwise it is
    // UnableLocateRequestedResource, which also covers a non-specific query of an invalid type.
    ZEV_RETURN(handed ? 0u : static_cast<unsigned>(ZEVReturnCode::UnableLocateRequestedResource));
}

// ---- history -------------------------------------------------------------------------

unsigned ZEVApplicationServerBase::getHistoricalCollectionFlag(const char* text) {
    return ::getHistoricalCollectionFlag(text);
}

int ZEVApplicationServerBase::collectingHistoricalDataForSampleType(ZEVSample::_SampleType type) {
    // Type 56 tests the heap analysis bit, whatever data source it reports.
    int source = type == ClassHeapSummaryType ? ZEVSample::HeapAnalysisDataSource : ZEVSample::getDataSource(type);
    // A source outside the table, including a negative one, tests 0x7F, meaning any set bit.
    // Example: log files, source 3, test 0x04, so a setting of 0x05 collects them and 0x03 does
    // not.
    unsigned bit = source >= 0 && source < static_cast<int>(sizeof HistoryBitOfSource / sizeof HistoryBitOfSource[0])
                       ? HistoryBitOfSource[source]
                       : 0x7F;
    return (historicalCollection & bit) != 0 ? 1 : 0;
}

void ZEVApplicationServerBase::issueNoHistoricalDataCollectedMessage(ZEVSample::_SampleType type) {
    // The message is issued at most once per type for the server's life. An invalid type returns
    // before the flag array is indexed.
    if (!ResourceAnchorTable::validType(type) || noHistoryMessageIssued[type]) return;
    noHistoryMessageIssued[type] = 1;
    if (ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment())
        environment->getLog()->LogError(__FILE__, "ZEVApplicationServerBase::issueNoHistoricalDataCollectedMessage",
                                        __LINE__, 99, ZEVSample::getSampleTypeInEnglish(type), getResourceName());
}

// ---- abbreviations -------------------------------------------------------------------

void ZEVApplicationServerBase::convertAbbreviatedStringsInSample(ZEVSample& sample) {
    int numericCount = 0, stringCount = 0;
    int* numericKeys = nullptr;
    long long* numericValues = nullptr;
    int* stringKeys = nullptr;
    RWCString* stringValues = nullptr;
    // The arrays handed out here are released with freeDataArrays at the end. Edits to
    // stringValues reach the sample only through saveStringData.
    sample.getDataArrays(numericCount, stringCount, &numericKeys, &numericValues, &stringKeys, &stringValues);
    // The value under numeric key 4 is passed as the process id for every abbreviation lookup in
    // this sample.
    int processId = static_cast<int>(sample.getNumericData(4));
    for (int i = 0; i < stringCount; ++i) {
        RWCString& value = stringValues[i];
        const std::size_t received = value.length();
        if (ZEVStringAbbreviationTable::isAbbreviatedString(value.data())) {
            // Without a definition the value is kept as it came.
            value = lookupAbbreviatedString(value.data(), processId);
        } else {
            ZEVStringAbbreviationTable::convertNonAbbreviatedString(value);
            // A text that stays as it came is not saved again: the copy would be the sample's
            // second (its first sits in the sample's block). Saving keeps a text up to its first
            // zero byte, so one holding any is saved still.
            if (value.length() == received && std::memchr(value.data(), 0, received) == nullptr) continue;
        }
        // Writes the changed value back into the sample under its own key.
        sample.saveStringData(stringKeys[i], value.data());
    }
    ZEVTransportableData::freeDataArrays(numericCount, stringCount, numericKeys, numericValues, stringKeys,
                                         stringValues);
}

// ---- cached requests -----------------------------------------------------------------

ZEVApplicationServerBase::CachedSampleRequest::CachedSampleRequest(unsigned long time, const ZEVResourceAnchor& query)
    : requestTime(time), request(query.clone()) {}

// The copy clones the request, so each object owns and deletes its own.
ZEVApplicationServerBase::CachedSampleRequest::CachedSampleRequest(const CachedSampleRequest& other)
    : ZEVCollectable(other), requestTime(other.requestTime), request(other.request->clone()) {}

ZEVApplicationServerBase::CachedSampleRequest&
ZEVApplicationServerBase::CachedSampleRequest::operator=(const CachedSampleRequest& other) {
    if (this != &other) {
        // The clone is made before the old request is deleted, so a raise while cloning leaves
        // this object unchanged.
        ZEVResourceAnchor* copy = other.request->clone();
        delete request;
        request = copy;
        requestTime = other.requestTime;
    }
    return *this;
}

ZEVApplicationServerBase::CachedSampleRequest::~CachedSampleRequest() { delete request; }

std::size_t ZEVApplicationServerBase::chargedTextBytes(const ZEVSample& sample) {
    const int history =
        collectingHistoricalDataForSampleType(static_cast<ZEVSample::_SampleType>(sample.getSampleType()));
    // An interval sample of a type collected historically is charged twice its text bytes (40
    // becomes 80). Any other sample is charged once.
    return (history && sample.isIntervalSample() ? 2 : 1) * textBytesOf(sample);
}

void ZEVApplicationServerBase::fileSummariesUnderLock(ZEVSample& sample, unsigned intervalId) {
    // Filed as the sample is, into the summary anchors the server holds: a poll keeps no list of
    // its summaries beside them, which for a steady large server would be a second copy of
    // every summary it holds.
    struct UnderLock {
        ZEVApplicationServerBase& server;
        // Has the shape saveSummarizedSamples calls. The int argument is ignored and every summary
        // is filed as a NormalSample, while one that names no anchor is deleted.
        void saveSample(ZEVSample* summary, int, unsigned interval) {
            if (ZEVResourceAnchor* probe = server.filingProbe(summary))
                server.fileUnderLock(summary, probe, ZEVResourceAnchor::NormalSample, interval);
            else
                delete summary;
        }
    } filing{*this};
    RWSlistCollectables made;
    // The list is destroyed on every way out, including a raise during filing.
    ZEVAtScopeEnd destroyed([&made] { made.clearAndDestroy(); });
    sample.createSummarizedSamples(&made);
    RWSlistCollectablesIterator next(made);
    ZEVSample::saveSummarizedSamples<ZEVResourceAnchor>(filing, next, intervalId);
}
