/*
 * Gives the database-connection anchor a compared summary flag and its data-source name, which is
 * the resource name.
 */
#include "agent/anchors/ZEVDBConnectionAnchor.h"

// The summary row is declared with -1 where the other number keys here give 0.
const ZEVAnchorKey ZEVDBConnectionAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVDBConnectionAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVDBConnectionAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVDBConnectionAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                           ZEV_ANCHOR_KEY_COUNT(Keys)};

// The data-source name becomes the base's resource name, and the flag is kept as given.
ZEVDBConnectionAnchor::ZEVDBConnectionAnchor(const char* dataSourceName, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(7), dataSourceName), summary(summaryFlag) {}
