/*
 * Keys a J2C pool anchor on a compared summary flag and its connection factory name, held as the
 * resource name.
 */
#include "agent/anchors/ZEVJ2CPoolAnchor.h"

// Like the database-connection anchor, the summary row is declared with -1 rather than 0.
const ZEVAnchorKey ZEVJ2CPoolAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVJ2CPoolAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVJ2CPoolAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVJ2CPoolAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

// The name becomes the resource name, which getConnFactoryName returns.
ZEVJ2CPoolAnchor::ZEVJ2CPoolAnchor(const char* name, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(69), name), summary(summaryFlag) {}
