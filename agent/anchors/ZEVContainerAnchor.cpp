/*
 * Keys EJB container samples on the name and the summary flag and supplies the row table that
 * subclasses reuse.
 */
#include "agent/anchors/ZEVContainerAnchor.h"

const ZEVAnchorKey ZEVContainerAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVContainerAnchor, summary, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVContainerAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVContainerAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                        ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVContainerAnchor::ZEVContainerAnchor(const char* containerName, int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(2), containerName), summary(summaryFlag) {
    // Fails the build when a row is added without raising KeyCount, which subclasses need because
    // Keys has no visible bound there.
    static_assert(ZEV_ANCHOR_KEY_COUNT(Keys) == KeyCount, "KeyCount must count Keys");
}
