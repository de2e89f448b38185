/*
 * Keys an HTTP session anchor on the session id (resource name) and the web application name, both
 * ZEV_KEY_CH.
 */
#include "agent/anchors/ZEVHTTPAnchor.h"

const ZEVAnchorKey ZEVHTTPAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVHTTPAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVHTTPAnchor, webApplName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVHTTPAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                   ZEV_ANCHOR_KEY_COUNT(Keys)};

// The session id is passed as the resource name, and the web application name is kept in its own
// field.
ZEVHTTPAnchor::ZEVHTTPAnchor(const char* sessionId, const char* webAppl)
    : ZEVResourceAnchor(ZEVAnchorSampleType(33), sessionId), webApplName(ZEVAnchorText(webAppl)) {}
