// The anchor of the PMI samples of an ORB interceptor (sample type 71): the name and
// the summary flag (sample key 17; -1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVORBInterceptorAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVORBInterceptorAnchor, 32664);

public:
    ZEVORBInterceptorAnchor(const char* name, int summary);

    const char* getInterceptorName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    int summary;
};
