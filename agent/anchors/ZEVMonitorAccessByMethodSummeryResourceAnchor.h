// The anchor of the lock access summary by class method (sample type 78): one method
// (class name as resource name, method name) in one JVM process.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVMonitorAccessByMethodSummeryResourceAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVMonitorAccessByMethodSummeryResourceAnchor, 32657);

public:
    ZEVMonitorAccessByMethodSummeryResourceAnchor(unsigned processId, const char* className,
                                                  const char* methodName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString methodName;
};
