// The anchor of the PMI samples of the dynamic cache of an application server (sample type 67), keyed by the
// application server's name alone.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVCacheAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVCacheAnchor, 32668);

public:
    explicit ZEVCacheAnchor(const char* name);

    const char* getAppServerName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
};
