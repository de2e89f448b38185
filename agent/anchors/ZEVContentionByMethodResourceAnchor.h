// The anchor of lock contention by class method (sample type 77): one method (class name
// as resource name, method name) in one JVM process, the class of the lock, and the two
// contending workloads (type and two names each) as an unordered pair: workloads (A, B)
// and (B, A) are one resource.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVContentionByMethodResourceAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVContentionByMethodResourceAnchor, 32659);

public:
    ZEVContentionByMethodResourceAnchor(unsigned processId, const char* className, const char* methodName,
                                        int workloadType1, const char* workloadName11,
                                        const char* workloadName12, int workloadType2,
                                        const char* workloadName21, const char* workloadName22,
                                        const char* lockClassName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString methodName;
    RWCString workloadName11;
    RWCString workloadName12;
    RWCString workloadName21;
    RWCString workloadName22;
    RWCString lockClassName;
    int workloadType1;
    int workloadType2;
};
