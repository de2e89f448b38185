// The anchor of the PMI samples of the ORB of an application server (sample type 70), keyed by the
// application server's name alone.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVORBAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVORBAnchor, 32665);

public:
    explicit ZEVORBAnchor(const char* name);

    const char* getAppServerName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
};
