/*
 * Extends the class heap detail anchor with the far end of a heap reference. The constructor
 * passes the near-end fields to ZEVClassHeapUsageDetailResourceAnchor and stores the reference
 * fields here. Every Keys row is ZEV_KEY_CH except the maximum search time, which has no flags.
 * getAdditionalPollParameters starts from the base's parameter set and appends a numbered pair for
 * each reference field that is non-zero or non-null.
 */
#include "agent/anchors/ZEVHeapObjectReferenceResourceAnchor.h"

#include "agent/runtime/ZEVKeyValueSet.h"

// The lineNumber, processId, workloadType, workloadName1 and 2, allocClassName, allocMethodName
// and resourceName fields belong to the base class, and the other rows are this class's own.
const ZEVAnchorKey ZEVHeapObjectReferenceResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, lineNumber, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, refLineNumber, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, referenceType, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, workloadType, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, refWorkloadType, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, allocClassName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, allocMethodName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, refClassName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, refWorkloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, refWorkloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, refAllocClassName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapObjectReferenceResourceAnchor, refAllocMethodName, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapObjectReferenceResourceAnchor, maxReferenceSearchTime, 0, 0),
};

const ZEVAnchorKeyTable ZEVHeapObjectReferenceResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

// The base gets line, not refLine. The initializers below follow the header's field order, which
// is the order they run in.
ZEVHeapObjectReferenceResourceAnchor::ZEVHeapObjectReferenceResourceAnchor(
    const char* className, unsigned pid, int workload, const char* name1, const char* name2,
    const char* allocClass, const char* allocMethod, int reference, int line, const char* refClass,
    int refWorkload, const char* refName1, const char* refName2, const char* refAllocClass,
    const char* refAllocMethod, int refLine, int maxSearchTime)
    : ZEVClassHeapUsageDetailResourceAnchor(className, pid, workload, name1, name2, allocClass, allocMethod,
                                            line),
      refClassName(ZEVAnchorText(refClass)),
      refWorkloadName1(ZEVAnchorText(refName1)),
      refWorkloadName2(ZEVAnchorText(refName2)),
      refAllocClassName(ZEVAnchorText(refAllocClass)),
      refAllocMethodName(ZEVAnchorText(refAllocMethod)),
      referenceType(reference),
      refLineNumber(refLine),
      maxReferenceSearchTime(maxSearchTime),
      refWorkloadType(refWorkload) {
    // This overrides the sample type the base constructor set.
    sampleType = ZEVAnchorSampleType(61);
}

// set is replaced by each addPair result, so only the final pointer returned here is valid for the
// caller.
ZEVKeyValueSet* ZEVHeapObjectReferenceResourceAnchor::getAdditionalPollParameters() const {
    ZEVKeyValueSet* set = ZEVClassHeapUsageDetailResourceAnchor::getAdditionalPollParameters();
    // With every reference field zero or null, the base's set is returned unchanged. For example,
    // a query given only near-end values adds nothing here.
    if (referenceType == 0 && lineNumber == 0 && refWorkloadType == 0 && refLineNumber == 0 &&
        maxReferenceSearchTime == 0 && refClassName.isNull() && refWorkloadName1.isNull() &&
        refWorkloadName2.isNull() && refAllocClassName.isNull() && refAllocMethodName.isNull())
        return set;
    // The line number goes again here; the set keeps both pairs.
    if (referenceType != 0) set = addPair(set, 1011, referenceType);
    // lineNumber and the other int fields are widened to long long for their pairs, while
    // referenceType already is long long.
    if (lineNumber != 0) set = addPair(set, 1009, static_cast<long long>(lineNumber));
    if (refWorkloadType != 0) set = addPair(set, 1012, static_cast<long long>(refWorkloadType));
    if (refLineNumber != 0) set = addPair(set, 1017, static_cast<long long>(refLineNumber));
    // Text fields are tested with isNull, so a name that was not given is left out of the set.
    if (!refClassName.isNull()) set = addPair(set, 1010, refClassName);
    if (!refWorkloadName1.isNull()) set = addPair(set, 1013, refWorkloadName1);
    if (!refWorkloadName2.isNull()) set = addPair(set, 1014, refWorkloadName2);
    if (!refAllocClassName.isNull()) set = addPair(set, 1015, refAllocClassName);
    if (!refAllocMethodName.isNull()) set = addPair(set, 1016, refAllocMethodName);
    // The maximum search time is added only when non-zero, and it plays no part in matching
    // because its key row has no flags.
    if (maxReferenceSearchTime != 0) set = addPair(set, 40, static_cast<long long>(maxReferenceSearchTime));
    return set;
}
