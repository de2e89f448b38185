/*
 * Keeps, per workload, every exception sample of the current interval and a bounded history of the
 * slowest ones, in two multimaps keyed by response time that own their samples. saveNewSample
 * files each sample and offers a clone to the history; returnSamples hands one set to the callback
 * and empties the history after it; isObsolete and dropObsoleteSamples tell housekeeping when
 * nothing is left. The history bound is read from an installed reader when an anchor is built or
 * copied.
 */
#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"

#include "agent/runtime/ZEVTrace.h"

#include <atomic>

ZEV_TRACE_UNIT("ZEVCRSCA");

namespace {

const int ExceptionSampleType = 36;

// Atomic so a reader installed on one thread is seen by anchors built on others.
std::atomic<int (*)()> MaxHistoricalRecordsSource{nullptr};

}  // namespace

// Reuses the workload anchor's keys; KeyCount being constexpr keeps this table
// constant-initialised.
const ZEVAnchorKeyTable ZEVWorkloadExceptionAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                                KeyCount};

ZEVWorkloadExceptionAnchor::ZEVWorkloadExceptionAnchor(unsigned pid, const char* name1, const char* name2,
                                                       int type)
    : ZEVWorkloadAnchor(pid, name1, name2, type),
      maxHistoricalRecords(getMaxHistoricalRecords()),
      minHistoricalResponseTime(0) {
    sampleType = ZEVAnchorSampleType(ExceptionSampleType);
}

ZEVWorkloadExceptionAnchor::ZEVWorkloadExceptionAnchor(const ZEVWorkloadExceptionAnchor& other)
    : ZEVWorkloadAnchor(other), maxHistoricalRecords(getMaxHistoricalRecords()), minHistoricalResponseTime(0) {}

ZEVWorkloadExceptionAnchor::~ZEVWorkloadExceptionAnchor() {
    destroyAll(intervalSamples);
    destroyAll(historicalSamples);
}

int ZEVWorkloadExceptionAnchor::getMaxHistoricalRecords() {
    int (*source)() = MaxHistoricalRecordsSource.load(std::memory_order_acquire);
    return source != nullptr ? source() : DefaultMaxHistoricalRecords;
}

void ZEVWorkloadExceptionAnchor::setMaxHistoricalRecordsSource(int (*source)()) {
    MaxHistoricalRecordsSource.store(source, std::memory_order_release);
}

long long ZEVWorkloadExceptionAnchor::getResponseTime(const ZEVSample* sample) {
    return sample->getNumericData(ResponseTimeKey);
}

void ZEVWorkloadExceptionAnchor::destroyAll(SampleTree& tree) {
    for (auto& entry : tree) delete entry.second;
    tree.clear();
}

void ZEVWorkloadExceptionAnchor::retireIfEmpty() {
    if (pendingLogicallyDeleted && intervalSamples.empty() && historicalSamples.empty()) {
        pendingLogicallyDeleted = 0;
        logicallyDeleted = 1;
    }
}

const ZEVSample* ZEVWorkloadExceptionAnchor::getLastSample() const { return nullptr; }

const ZEVSample* ZEVWorkloadExceptionAnchor::getLastHistoricalSample() { return nullptr; }

void ZEVWorkloadExceptionAnchor::saveNewSample(ZEVSample* sample, unsigned intervalId) {
    ZEV_ENTRY("ZEVWorkloadExceptionAnchor::saveNewSample", ZEV_MINOR);
    if (sample == nullptr) return;
    // A new interval id makes the previous interval's exceptions stale, so they are freed first.
    if (intervalId != lastIntervalId) {
        destroyAll(intervalSamples);
        lastIntervalId = intervalId;
    }
    // A new exception makes the anchor live again, as a new sample does for every anchor.
    pendingLogicallyDeleted = 0;
    logicallyDeleted = 0;

    const long long responseTime = getResponseTime(sample);
    // The interval set now owns the sample; equal response times go after those already filed.
    intervalSamples.emplace(responseTime, sample);
    if (collectHistorical && sample->getSampleType() == ExceptionSampleType) {
        // Both counts compare unsigned: a negative bound is no bound.
        if (responseTime > minHistoricalResponseTime ||
            historicalSamples.size() < static_cast<unsigned>(maxHistoricalRecords)) {
            ZEVSample* copy = cloneSample(sample);
            if (copy != nullptr) saveNewHistoricalSample(copy);
        }
    }
    sample->calculateRates(nullptr);
}

void ZEVWorkloadExceptionAnchor::saveNewHistoricalSample(ZEVSample* sample) {
    ZEV_ENTRY("ZEVWorkloadExceptionAnchor::saveNewHistoricalSample", ZEV_MINOR);
    if (sample == nullptr) return;
    // Ownership was handed over, so a sample of another type, or any sample under bound 0, is
    // deleted here.
    if (sample->getSampleType() != ExceptionSampleType || maxHistoricalRecords == 0) {
        delete sample;
        return;
    }
    historicalSamples.emplace(getResponseTime(sample), sample);
    // Drops the fastest entries until the bound holds.
    while (historicalSamples.size() > static_cast<unsigned>(maxHistoricalRecords)) {
        auto first = historicalSamples.begin();
        delete first->second;
        historicalSamples.erase(first);
    }
    // The history cannot be empty here, as bound 0 returned above.
    minHistoricalResponseTime = historicalSamples.begin()->first;
}

void ZEVWorkloadExceptionAnchor::resetHistoricalSample() {
    destroyAll(historicalSamples);
    minHistoricalResponseTime = 0;
    // Emptying the history may leave a pending anchor with nothing to deliver.
    retireIfEmpty();
}

int ZEVWorkloadExceptionAnchor::returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                                              _SaveSampleType type, const ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVWorkloadExceptionAnchor::returnSamples", ZEV_MINOR);
    const bool historical = type == HistoricalSample;
    SampleTree& tree = historical ? historicalSamples : intervalSamples;
    int handedOut = 0;
    for (auto& entry : tree) {
        if (historical) entry.second->calculateRates(nullptr);
        // The callback only borrows each sample: the history is freed right after the loop.
        if (callback != nullptr) callback(parms, entry.second, server);
        handedOut = 1;
    }
    if (historical) resetHistoricalSample();
    ZEV_RETURN(handedOut);
}

int ZEVWorkloadExceptionAnchor::isObsolete(unsigned intervalId) const {
    // Example: with exceptions filed under interval 7, asking about 7 counts them as left, while
    // asking about 8 does not, so the anchor is then obsolete exactly when the history is empty.
    const bool intervalLeft = intervalId == lastIntervalId && !intervalSamples.empty();
    return !intervalLeft && historicalSamples.empty() ? 1 : 0;
}

int ZEVWorkloadExceptionAnchor::dropObsoleteSamples(unsigned intervalId) {
    if (intervalId != lastIntervalId) destroyAll(intervalSamples);
    retireIfEmpty();
    return isObsolete(intervalId);
}
