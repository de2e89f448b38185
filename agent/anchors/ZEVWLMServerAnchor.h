// The anchor of the PMI samples of the WLM server of an application server (sample type 75), keyed by the
// application server's name alone.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVWLMServerAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVWLMServerAnchor, 32661);

public:
    explicit ZEVWLMServerAnchor(const char* name);

    const char* getAppServerName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
};
