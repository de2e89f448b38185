/*
 * Detail anchor that extends the class heap summary with workload and allocation-site keys; as a
 * query it adds to the summary's poll parameters one pair for each key it gives.
 */
#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"

#include "agent/runtime/ZEVKeyValueSet.h"

// Every row is compared and hashed, with 0 or an empty text as its wildcard, so XorRule folds
// eight values; the class id keeps these anchors from matching summary anchors.
const ZEVAnchorKey ZEVClassHeapUsageDetailResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVClassHeapUsageDetailResourceAnchor, lineNumber, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVClassHeapUsageDetailResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVClassHeapUsageDetailResourceAnchor, workloadType, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVClassHeapUsageDetailResourceAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVClassHeapUsageDetailResourceAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVClassHeapUsageDetailResourceAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVClassHeapUsageDetailResourceAnchor, allocClassName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVClassHeapUsageDetailResourceAnchor, allocMethodName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVClassHeapUsageDetailResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVClassHeapUsageDetailResourceAnchor::ZEVClassHeapUsageDetailResourceAnchor(
    const char* className, unsigned pid, int workload, const char* name1, const char* name2,
    const char* allocClass, const char* allocMethod, int line)
    : ZEVClassHeapUsageSummaryResourceAnchor(className, pid),
      workloadName1(ZEVAnchorText(name1)),
      workloadName2(ZEVAnchorText(name2)),
      allocClassName(ZEVAnchorText(allocClass)),
      allocMethodName(ZEVAnchorText(allocMethod)),
      workloadType(workload),
      lineNumber(line) {
    // The summary constructor sets type 56 first, so this overwrite has to come after it.
    sampleType = ZEVAnchorSampleType(58);
}

ZEVKeyValueSet* ZEVClassHeapUsageDetailResourceAnchor::getAdditionalPollParameters() const {
    // Starts from the summary's set, which may be null or may hold the class name under key 10.
    ZEVKeyValueSet* set = ZEVClassHeapUsageSummaryResourceAnchor::getAdditionalPollParameters();
    // A line number alone names no detail.
    if (workloadType == 0 && workloadName1.isNull() && workloadName2.isNull() && allocClassName.isNull() &&
        allocMethodName.isNull())
        return set;
    if (workloadType != 0) set = addPair(set, 700, static_cast<long long>(workloadType));
    if (!workloadName1.isNull()) set = addPair(set, 701, workloadName1);
    if (!workloadName2.isNull()) set = addPair(set, 702, workloadName2);
    if (!allocClassName.isNull()) set = addPair(set, 1006, allocClassName);
    if (!allocMethodName.isNull()) set = addPair(set, 1007, allocMethodName);
    if (lineNumber != 0) set = addPair(set, 1009, static_cast<long long>(lineNumber));
    return set;
}
