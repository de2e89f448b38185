/*
 * Keys a heap anchor on the process id (ZEV_KEY_CH) and the class name as resource name
 * (ZEV_KEY_C).
 */
#include "agent/anchors/ZEVHeapAnchor.h"

const ZEVAnchorKey ZEVHeapAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVHeapAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHeapAnchor, resourceName, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVHeapAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

// The class name becomes the resource name, which getClassName returns.
ZEVHeapAnchor::ZEVHeapAnchor(unsigned pid, const char* className)
    : ZEVProfilerSampleAnchor(ZEVAnchorSampleType(13), className, pid) {}
