/*
 * Key table and constructor of the WLM server anchor: sample type 75 and the application server's
 * name are handed to the resource part.
 */
#include "agent/anchors/ZEVWLMServerAnchor.h"

const ZEVAnchorKey ZEVWLMServerAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVWLMServerAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVWLMServerAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVWLMServerAnchor::ZEVWLMServerAnchor(const char* name) : ZEVResourceAnchor(ZEVAnchorSampleType(75), name) {}
