// The anchor of the PMI samples of the sessions of a web application (sample type 72): the name and
// the summary flag (sample key 17; -1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVServletSessionsAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVServletSessionsAnchor, 32662);

public:
    ZEVServletSessionsAnchor(const char* name, int summary);

    const char* getWebApplName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    int summary;
};
