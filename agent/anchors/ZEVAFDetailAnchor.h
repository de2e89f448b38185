// The anchor of the detail samples of one allocation failure of one JVM (sample type 53).
// The hash chains the ids (h = 19, then h = 29 * h + id for each id in order). The resource
// name is always empty, so a query is never specific.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVAFDetailAnchor : public ZEVProfilerSampleAnchor {
    ZEV_ANCHOR_CLASS(ZEVAFDetailAnchor, 32688);

public:
    ZEVAFDetailAnchor(unsigned processId, unsigned afId);

    unsigned getAFId() const { return afId; }

private:
    static const ZEVAnchorKey Keys[];
    unsigned afId;
};
