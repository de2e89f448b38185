/*
 * Gives object-pool samples the container anchor's keys under a class id of its own and sample
 * type 4.
 */
#include "agent/anchors/ZEVObjectPoolAnchor.h"

const ZEVAnchorKeyTable ZEVObjectPoolAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys, KeyCount};

ZEVObjectPoolAnchor::ZEVObjectPoolAnchor(const char* containerName, int summaryFlag)
    : ZEVContainerAnchor(containerName, summaryFlag) {
    // Replaces the type the container base set, before any hash() caches a value.
    sampleType = ZEVAnchorSampleType(4);
}
