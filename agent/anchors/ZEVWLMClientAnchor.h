// The anchor of the PMI samples of the WLM client of an application server (sample type 74), keyed by the
// application server's name alone.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVWLMClientAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVWLMClientAnchor, 32660);

public:
    explicit ZEVWLMClientAnchor(const char* name);

    const char* getAppServerName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
};
