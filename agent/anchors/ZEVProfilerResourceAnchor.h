// The anchor of the samples of the data collector's own resource use in one JVM (sample type 18), keyed by
// the process id. Its resource name is always empty, so a query is never specific.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVProfilerResourceAnchor : public ZEVProfilerSampleAnchor {
    ZEV_ANCHOR_CLASS(ZEVProfilerResourceAnchor, 32730);

public:
    explicit ZEVProfilerResourceAnchor(unsigned processId);

private:
    static const ZEVAnchorKey Keys[];
};
