// The anchor of lock contention by workload (sample type 76): one workload (first name as
// resource name, second name, type) in one JVM process, the class of the lock, and the two
// contending methods (class and method name each) as an unordered pair.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVContentionByWorkloadResourceAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVContentionByWorkloadResourceAnchor, 32658);

public:
    ZEVContentionByWorkloadResourceAnchor(unsigned processId, const char* workloadName1,
                                          const char* workloadName2, int workloadType, const char* className1,
                                          const char* methodName1, const char* className2,
                                          const char* methodName2, const char* lockClassName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString workloadName2;
    RWCString className1;
    RWCString methodName1;
    RWCString className2;
    RWCString methodName2;
    RWCString lockClassName;
    int workloadType;
};
