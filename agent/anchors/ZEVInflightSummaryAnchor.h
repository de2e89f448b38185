// The anchor of in-flight request summaries (sample type 64): process id, workload type
// and names, the request's thread name (resource name) and its 64-bit work id (0 in a
// query: any). The hash takes the low 32 bits of the work id.
#pragma once

#include "agent/anchors/ZEVWorkloadAnchor.h"

class ZEVInflightSummaryAnchor : public ZEVWorkloadAnchor {
    ZEV_ANCHOR_CLASS(ZEVInflightSummaryAnchor, 32671);

public:
    ZEVInflightSummaryAnchor(unsigned processId, const char* workloadName1, const char* workloadName2,
                             const char* threadName, long long workId, int workloadType);

protected:
    long long workId;

private:
    static const ZEVAnchorKey Keys[];
};
