/*
 * Keys an EJB anchor on its container name (ZEV_KEY_CH) and on the EJB name held as resource name
 * (ZEV_KEY_C).
 */
#include "agent/anchors/ZEVEJBAnchor.h"

const ZEVAnchorKey ZEVEJBAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVEJBAnchor, containerName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVEJBAnchor, resourceName, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVEJBAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                  ZEV_ANCHOR_KEY_COUNT(Keys)};

// The container name is a protected field, so ZEVEJBMethodAnchor can key on it as well.
ZEVEJBAnchor::ZEVEJBAnchor(const char* container, const char* ejbName)
    : ZEVResourceAnchor(ZEVAnchorSampleType(5), ejbName), containerName(ZEVAnchorText(container)) {}
