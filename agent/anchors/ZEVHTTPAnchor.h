// The anchor of HTTP session samples (sample type 33): the session id (resource name) and
// the web application's name. Specific only with both names.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVHTTPAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVHTTPAnchor, 32706);

public:
    ZEVHTTPAnchor(const char* sessionId, const char* webApplName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString webApplName;
};
