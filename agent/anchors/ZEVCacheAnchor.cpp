/*
 * Keys the dynamic-cache anchor on the application server name alone, so getHashKey is that name's
 * createHashKey.
 */
#include "agent/anchors/ZEVCacheAnchor.h"

const ZEVAnchorKey ZEVCacheAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVCacheAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVCacheAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVCacheAnchor::ZEVCacheAnchor(const char* name) : ZEVResourceAnchor(ZEVAnchorSampleType(67), name) {}
