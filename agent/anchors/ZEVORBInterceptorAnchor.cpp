/*
 * Keys ORB interceptor samples by the summary flag, which is only compared, and the name, which is
 * compared and hashed. Two anchors differing only in the flag share a hash bucket.
 */
#include "agent/anchors/ZEVORBInterceptorAnchor.h"

const ZEVAnchorKey ZEVORBInterceptorAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVORBInterceptorAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVORBInterceptorAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVORBInterceptorAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVORBInterceptorAnchor::ZEVORBInterceptorAnchor(const char* name, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(71), name), summary(summaryFlag) {}
