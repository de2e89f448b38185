// The anchor of the samples of garbage collection of one JVM (sample type 14), keyed by
// the process id. Its resource name is always empty, so a query is never specific.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVGCAnchor : public ZEVProfilerSampleAnchor {
    ZEV_ANCHOR_CLASS(ZEVGCAnchor, 32747);

public:
    explicit ZEVGCAnchor(unsigned processId);

private:
    static const ZEVAnchorKey Keys[];
};
