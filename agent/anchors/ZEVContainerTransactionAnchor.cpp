/*
 * Reuses the container rows under its own class id, so it never equals a container anchor.
 */
#include "agent/anchors/ZEVContainerTransactionAnchor.h"

const ZEVAnchorKeyTable ZEVContainerTransactionAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys, KeyCount};

ZEVContainerTransactionAnchor::ZEVContainerTransactionAnchor(const char* containerName, int summaryFlag)
    : ZEVContainerAnchor(containerName, summaryFlag) {
    // Overwrites type 2 set by the base constructor.
    sampleType = ZEVAnchorSampleType(3);
}
