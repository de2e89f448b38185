/*
 * Keys application samples on virtual host, application name and summary flag, with summary -1 as
 * the query wildcard.
 */
#include "agent/anchors/ZEVApplicationAnchor.h"

// Under XorRule the two name rows combine by exclusive or, so swapping host and application name
// gives the same getHashKey.
const ZEVAnchorKey ZEVApplicationAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVApplicationAnchor, virtualHostName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVApplicationAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVApplicationAnchor, summary, -1, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVApplicationAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                          ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVApplicationAnchor::ZEVApplicationAnchor(const char* virtualHost, const char* applicationName,
                                           int summaryFlag)
    : ZEVResourceAnchor(ZEVAnchorSampleType(8), applicationName),
      virtualHostName(ZEVAnchorText(virtualHost)),
      summary(summaryFlag) {}
