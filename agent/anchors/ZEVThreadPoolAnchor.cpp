/*
 * Key table and constructor of the thread-pool anchor: sample type 73 and the name go to the
 * resource part, and the summary flag, -1 when absent, stays here.
 */
#include "agent/anchors/ZEVThreadPoolAnchor.h"

const ZEVAnchorKey ZEVThreadPoolAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVThreadPoolAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVThreadPoolAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVThreadPoolAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVThreadPoolAnchor::ZEVThreadPoolAnchor(const char* name, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(73), name), summary(summaryFlag) {}
