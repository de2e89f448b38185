// The anchor of the detail samples of one garbage-collection cycle of one JVM (sample type 54).
// The hash chains the ids (h = 19, then h = 29 * h + id for each id in order). The resource
// name is always empty, so a query is never specific.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVGCDetailAnchor : public ZEVProfilerSampleAnchor {
    ZEV_ANCHOR_CLASS(ZEVGCDetailAnchor, 32687);

public:
    ZEVGCDetailAnchor(unsigned processId, unsigned afId, unsigned gcId);

    unsigned getAFId() const { return afId; }
    unsigned getGCId() const { return gcId; }

private:
    static const ZEVAnchorKey Keys[];
    unsigned afId;
    unsigned gcId;
};
