/*
 * Keys the collector's resource-use samples by process id, which is compared and hashed. The
 * resource name is always passed as "", so it never tells two anchors apart.
 */
#include "agent/anchors/ZEVProfilerResourceAnchor.h"

const ZEVAnchorKey ZEVProfilerResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVProfilerResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVProfilerResourceAnchor, resourceName, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVProfilerResourceAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVProfilerResourceAnchor::ZEVProfilerResourceAnchor(unsigned pid) : ZEVProfilerSampleAnchor(ZEVAnchorSampleType(18), "", pid) {}
