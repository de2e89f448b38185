/*
 * Describes the JDBC connection pool sample. It has fifteen integer keys and the data-source name
 * as string key 8, reached by keyword dbname or cont_name. Key 8 is the resource-name key and,
 * with the summary flag, keys the anchor. calculateRates adds one rule for the average waiting
 * time to the common rate step.
 */
#include "agent/samples/pmi/ZEVDBConnectPoolSample.h"

#include "agent/anchors/ZEVDBConnectionAnchor.h"

namespace {
constexpr unsigned NumDBConnectPoolSampleIntKeys = 15;
const unsigned DBConnectPoolSampleIntKeys[NumDBConnectPoolSampleIntKeys] = {
    55, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 17, 250, 251, 252};
constexpr unsigned NumDBConnectPoolSampleStringKeys = 1;
const int DBConnectPoolSampleStringKeys[NumDBConnectPoolSampleStringKeys] = {8};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"dbname", 8},
    {"cont_name", 8},
    {"dcp_il", 55},
    {"percentUsed", 248},
    {"avgTimeHeld", 247},
    {"avgWaitTime", 246},
    {"numWaiters", 245},
    {"concurrentWaiters", 245},
    {"poolSize", 244},
    {"percentMaxed", 249},
    {"numCreates", 240},
    {"numDestroys", 241},
    {"numAllocates", 242},
    {"numTimeoutWaiters", 243},
    {"faults", 243},
    {"numReturns", 251},
    {"summary", 17},
    {"prepStmtCacheDiscards", 250},
    {"connectionPoolConfiguredMaxSize", 252},
    {nullptr, 0},
};

constexpr unsigned AverageWaitTimeKey = 246;
constexpr unsigned AverageTimeHeldKey = 247;
}  // namespace

ZEVKeyPlacementArray ZEVDBConnectPoolSample::pKeyPlacementArray(DBConnectPoolSampleIntKeys,
                                                                NumDBConnectPoolSampleIntKeys);

const ZEVPMISampleClass ZEVDBConnectPoolSample::Class = {
    ZEVSample::DBConnectPoolSampleType,
    DBConnectPoolSampleIntKeys, NumDBConnectPoolSampleIntKeys,
    DBConnectPoolSampleStringKeys, NumDBConnectPoolSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    8,
    nullptr,
    ZEVPMIAnchor::make<ZEVDBConnectionAnchor, ZEVPMIAnchor::Name<8>, ZEVPMIAnchor::Summary>,
};

ZEVDBConnectPoolSample::ZEVDBConnectPoolSample() : ZEVPMISample(Class) {}

void ZEVDBConnectPoolSample::calculateRates(const ZEVSample* previous) {
    // The base computes the derived averages first; the step below reads their derivedValid flags,
    // so it must run after.
    ZEVSample::calculateRates(previous);
    // Readers of an interval with a holding time expect a waiting time: none counted is 0.
    _NumericValue* held = getNumericValueEntry(AverageTimeHeldKey);
    _NumericValue* waited = getNumericValueEntry(AverageWaitTimeKey);
    // A sample that lacks either key entry is left as the base made it.
    if (held == nullptr || waited == nullptr) return;
    // Only the waiting average changes. A valid holding average with no waiting average gives a
    // waiting average of 0, marked valid. When both are valid, the computed waiting average is
    // kept.
    if (held->area.statinfo.derivedValid && !waited->area.statinfo.derivedValid) {
        waited->area.statinfo.derivedValid = 1;
        waited->area.statinfo.average = 0;
    }
}
