/*
 * Key table and constructor of the web-application sessions anchor: sample type 72 and the name go
 * to the resource part, and the summary flag, -1 when absent, is kept here.
 */
#include "agent/anchors/ZEVServletSessionsAnchor.h"

const ZEVAnchorKey ZEVServletSessionsAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVServletSessionsAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVServletSessionsAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVServletSessionsAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVServletSessionsAnchor::ZEVServletSessionsAnchor(const char* name, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(72), name), summary(summaryFlag) {}
