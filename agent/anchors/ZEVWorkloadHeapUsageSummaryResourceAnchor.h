// The anchor of workload heap usage (sample type 57): one Java class (resource name) and
// one workload (type and names) in one JVM process.
#pragma once

#include "agent/anchors/ZEVWorkloadAnchor.h"

class ZEVWorkloadHeapUsageSummaryResourceAnchor : public ZEVWorkloadAnchor {
    ZEV_ANCHOR_CLASS(ZEVWorkloadHeapUsageSummaryResourceAnchor, 32680);

public:
    ZEVWorkloadHeapUsageSummaryResourceAnchor(const char* className, unsigned processId,
                                              const char* workloadName1, const char* workloadName2,
                                              int workloadType);

private:
    static const ZEVAnchorKey Keys[];
};
