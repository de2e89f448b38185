// The anchor of the PMI samples of a thread pool (sample type 73): the name and
// the summary flag (sample key 17; -1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVThreadPoolAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVThreadPoolAnchor, 32663);

public:
    ZEVThreadPoolAnchor(const char* name, int summary);

    const char* getThreadPoolName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    int summary;
};
