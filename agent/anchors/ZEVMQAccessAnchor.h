// The anchor of MQ access samples (sample type 35): queue manager and queue name. The
// process id is carried but not compared; a query is never specific.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVMQAccessAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVMQAccessAnchor, 32704);

public:
    ZEVMQAccessAnchor(unsigned processId, const char* queueManagerName, const char* queueName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString queueManagerName;
    RWCString queueName;
};
