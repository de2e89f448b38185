// The anchor of detailed lock access (sample type 79): one method (class name as resource
// name, method name), one workload (type and names) and the class of the lock, in one JVM
// process.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVMonitorAccessByMethodNWorkloadResourceAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, 32656);

public:
    ZEVMonitorAccessByMethodNWorkloadResourceAnchor(unsigned processId, const char* workloadName1,
                                                    const char* workloadName2, int workloadType,
                                                    const char* className, const char* methodName,
                                                    const char* lockClassName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString workloadName1;
    RWCString workloadName2;
    RWCString methodName;
    RWCString lockClassName;
    int workloadType;
};
