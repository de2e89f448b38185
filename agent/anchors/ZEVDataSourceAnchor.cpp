/*
 * Keys the data-source anchor on its own data-source name. The process id and resource name are in
 * the table but flagged ZEV_KEY_S.
 */
#include "agent/anchors/ZEVDataSourceAnchor.h"

const ZEVAnchorKey ZEVDataSourceAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVDataSourceAnchor, dataSourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVDataSourceAnchor, processId, 0, ZEV_KEY_S),
    ZEV_ANCHOR_TEXT_KEY(ZEVDataSourceAnchor, resourceName, ZEV_KEY_S),
};

const ZEVAnchorKeyTable ZEVDataSourceAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                         ZEV_ANCHOR_KEY_COUNT(Keys)};

// The base gets an empty resource name, because the data-source name is held in its own field.
ZEVDataSourceAnchor::ZEVDataSourceAnchor(unsigned pid, const char* name)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(34), "", pid), dataSourceName(ZEVAnchorText(name)) {}
