/*
 * Keys the application-server overview anchor on process id and two key strings through an
 * exclusive-or hash; the base class makes it never obsolete.
 */
#include "agent/anchors/YLTAppSrvOverviewAnchor.h"

// Row order leaves getHashKey unchanged under XorRule but sets the chaining order of the store's
// index hash.
const ZEVAnchorKey YLTAppSrvOverviewAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(YLTAppSrvOverviewAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(YLTAppSrvOverviewAnchor, keyString2, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(YLTAppSrvOverviewAnchor, keyString1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(YLTAppSrvOverviewAnchor, resourceName, ZEV_KEY_S),
};

const ZEVAnchorKeyTable YLTAppSrvOverviewAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                             ZEV_ANCHOR_KEY_COUNT(Keys)};

YLTAppSrvOverviewAnchor::YLTAppSrvOverviewAnchor(unsigned pid, const char* key1, const char* key2)
    : YLTWas35ResourceAnchor(ZEVAnchorSampleType(39), "", pid),
      keyString1(ZEVAnchorText(key1)),
      keyString2(ZEVAnchorText(key2)) {}
