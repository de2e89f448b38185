/*
 * Keys cache-template samples on the template name and the summary flag.
 */
#include "agent/anchors/ZEVCacheTemplateAnchor.h"

const ZEVAnchorKey ZEVCacheTemplateAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVCacheTemplateAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVCacheTemplateAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVCacheTemplateAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

// Only the name enters the hash, so templates that differ just in summary share a bucket and are
// told apart by comparison.
ZEVCacheTemplateAnchor::ZEVCacheTemplateAnchor(const char* name, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(68), name), summary(summaryFlag) {}
