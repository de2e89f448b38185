/*
 * Keys a GC detail anchor on the process id and two cycle ids. The resource name is passed empty
 * and flagged only ZEV_KEY_S.
 */
#include "agent/anchors/ZEVGCDetailAnchor.h"

// Table order is the order of the hash chain.
const ZEVAnchorKey ZEVGCDetailAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVGCDetailAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVGCDetailAnchor, afId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVGCDetailAnchor, gcId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVGCDetailAnchor, resourceName, ZEV_KEY_S),
};

// Unlike the other anchors in these files, this table uses ChainRule instead of XorRule.
const ZEVAnchorKeyTable ZEVGCDetailAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::ChainRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

// The ids are stored unchanged, and the resource name is always empty.
ZEVGCDetailAnchor::ZEVGCDetailAnchor(unsigned pid, unsigned af, unsigned gc)
    : ZEVProfilerSampleAnchor(ZEVAnchorSampleType(54), "", pid), afId(af), gcId(gc) {}
