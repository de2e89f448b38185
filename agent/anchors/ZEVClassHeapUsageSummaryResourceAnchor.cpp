/*
 * Class heap summary anchor keyed on class name and process id, plus the addPair helpers the
 * detail anchor also uses to grow a poll parameter set.
 */
#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"

#include "agent/runtime/ZEVKeyValueSet.h"

const ZEVAnchorKey ZEVClassHeapUsageSummaryResourceAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVClassHeapUsageSummaryResourceAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVClassHeapUsageSummaryResourceAnchor, processId, 0, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVClassHeapUsageSummaryResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVClassHeapUsageSummaryResourceAnchor::ZEVClassHeapUsageSummaryResourceAnchor(const char* className,
                                                                               unsigned pid)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(56), className, pid) {}

// Returns the set it was given, or a new one when given null, so callers chain calls and keep the
// last result.
ZEVKeyValueSet* ZEVClassHeapUsageSummaryResourceAnchor::addPair(ZEVKeyValueSet* set, int key,
                                                                const RWCString& text) {
    if (set == nullptr) set = new ZEVKeyValueSet();
    // Stores the text's characters under the key; the long long overload below stores a number.
    set->defineKeyValuePair(key, text.data());
    return set;
}

ZEVKeyValueSet* ZEVClassHeapUsageSummaryResourceAnchor::addPair(ZEVKeyValueSet* set, int key, long long value) {
    if (set == nullptr) set = new ZEVKeyValueSet();
    set->defineKeyValuePair(key, value);
    return set;
}

ZEVKeyValueSet* ZEVClassHeapUsageSummaryResourceAnchor::getAdditionalPollParameters() const {
    ZEVKeyValueSet* set = ZEVWorkloadAnalysisAnchor::getAdditionalPollParameters();
    // An empty class name, which is the query wildcard, adds no key 10 and leaves the base
    // parameters unnarrowed.
    if (!resourceName.isNull()) set = addPair(set, 10, resourceName);
    return set;
}
