/*
 * Builds EJB method anchors on the EJB anchor, adding the method name. The table repeats the
 * container and EJB name rows with the method.
 */
#include "agent/anchors/ZEVEJBMethodAnchor.h"

const ZEVAnchorKey ZEVEJBMethodAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVEJBMethodAnchor, methodName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVEJBMethodAnchor, containerName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVEJBMethodAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVEJBMethodAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                        ZEV_ANCHOR_KEY_COUNT(Keys)};

// The base constructor stores the container and EJB name and sets its own sample type.
ZEVEJBMethodAnchor::ZEVEJBMethodAnchor(const char* container, const char* ejbName, const char* method)
    : ZEVEJBAnchor(container, ejbName), methodName(ZEVAnchorText(method)) {
    // This runs after the base, so it replaces the EJB sample type with 6.
    sampleType = ZEVAnchorSampleType(6);
}
