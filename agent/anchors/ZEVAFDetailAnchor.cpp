/*
 * Hashes the process id and the allocation-failure id by ChainRule.
 */
#include "agent/anchors/ZEVAFDetailAnchor.h"

// Table order is the order of the hash chain.
const ZEVAnchorKey ZEVAFDetailAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVAFDetailAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVAFDetailAnchor, afId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVAFDetailAnchor, resourceName, ZEV_KEY_S),
};

// Process id 100 and af id 3 give h = 29 * (29 * 19 + 100) + 3 = 18882; swapped they give 16166,
// so the ids are not interchangeable.
const ZEVAnchorKeyTable ZEVAFDetailAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::ChainRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVAFDetailAnchor::ZEVAFDetailAnchor(unsigned pid, unsigned af)
    : ZEVProfilerSampleAnchor(ZEVAnchorSampleType(53), "", pid), afId(af) {}
