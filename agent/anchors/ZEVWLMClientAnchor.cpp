/*
 * Key table and constructor of the WLM client anchor: sample type 74 and the application server's
 * name are handed to the resource part.
 */
#include "agent/anchors/ZEVWLMClientAnchor.h"

const ZEVAnchorKey ZEVWLMClientAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVWLMClientAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVWLMClientAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVWLMClientAnchor::ZEVWLMClientAnchor(const char* name) : ZEVResourceAnchor(ZEVAnchorSampleType(74), name) {}
