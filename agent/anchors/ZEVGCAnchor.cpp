/*
 * Keys a GC anchor on the process id, plus a resource name that is always empty.
 */
#include "agent/anchors/ZEVGCAnchor.h"

const ZEVAnchorKey ZEVGCAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVGCAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVGCAnchor, resourceName, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVGCAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

// With an empty resource name, GC anchors of different processes differ only by process id.
ZEVGCAnchor::ZEVGCAnchor(unsigned pid) : ZEVProfilerSampleAnchor(ZEVAnchorSampleType(14), "", pid) {}
