/*
 * Keys ORB samples by resource name alone, which is compared and hashed, under a table whose class
 * id adds a class test.
 */
#include "agent/anchors/ZEVORBAnchor.h"

const ZEVAnchorKey ZEVORBAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVORBAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVORBAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVORBAnchor::ZEVORBAnchor(const char* name) : ZEVResourceAnchor(ZEVAnchorSampleType(70), name) {}
