// The anchor of workload-delay samples (sample type 32): the workload's keys, the delay
// type (sample key 750; 0 in a query: any) and the two delay names (keys 751 and 752).
#pragma once

#include "agent/anchors/ZEVWorkloadAnchor.h"

class ZEVWorkloadDetailAnchor : public ZEVWorkloadAnchor {
    ZEV_ANCHOR_CLASS(ZEVWorkloadDetailAnchor, 32709);

public:
    ZEVWorkloadDetailAnchor(unsigned processId, const char* workloadName1, const char* workloadName2,
                            const char* delayName1, const char* delayName2, int workloadType, int delayType);

private:
    static const ZEVAnchorKey Keys[];
    int delayType;
    RWCString delayName1;
    RWCString delayName2;
};
