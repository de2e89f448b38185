// The anchor of workload-summary samples (sample type 31): workload type and names. Samples
// of one workload from several processes of a server share one anchor.
#pragma once

#include "agent/anchors/ZEVWorkloadAnchor.h"

class ZEVWorkloadSumAnchor : public ZEVWorkloadAnchor {
    ZEV_ANCHOR_CLASS(ZEVWorkloadSumAnchor, 32708);

public:
    ZEVWorkloadSumAnchor(unsigned processId, const char* workloadName1, const char* workloadName2,
                         int workloadType);
};
