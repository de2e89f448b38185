// The anchor of the PMI samples of a cache template (sample type 68): the name and
// the summary flag (sample key 17; -1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVCacheTemplateAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVCacheTemplateAnchor, 32667);

public:
    ZEVCacheTemplateAnchor(const char* name, int summary);

    const char* getTemplateName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    int summary;
};
