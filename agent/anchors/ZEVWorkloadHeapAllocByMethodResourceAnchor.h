// The anchor of heap allocation by method (sample type 63): one Java class (resource
// name), one workload and one allocation site (allocating class, method and source line)
// in one JVM process.
#pragma once

#include "agent/anchors/ZEVWorkloadAnchor.h"

class ZEVWorkloadHeapAllocByMethodResourceAnchor : public ZEVWorkloadAnchor {
    ZEV_ANCHOR_CLASS(ZEVWorkloadHeapAllocByMethodResourceAnchor, 32673);

public:
    ZEVWorkloadHeapAllocByMethodResourceAnchor(const char* className, unsigned processId,
                                               const char* workloadName1, const char* workloadName2,
                                               int workloadType, const char* allocClassName,
                                               const char* allocMethodName, int lineNumber);

private:
    static const ZEVAnchorKey Keys[];
    RWCString allocClassName;
    RWCString allocMethodName;
    int lineNumber;
};
