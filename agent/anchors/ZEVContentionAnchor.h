// The anchor of monitor-contention samples (sample type 12): the method anchor's keys and
// the class name of the contended monitor (empty when not given).
#pragma once

#include "agent/anchors/ZEVMethodAnchor.h"

class ZEVContentionAnchor : public ZEVMethodAnchor {
    ZEV_ANCHOR_CLASS(ZEVContentionAnchor, 32749);

public:
    // A null signature or monitor class name leaves it empty.
    ZEVContentionAnchor(unsigned processId, unsigned threadId, const char* className, const char* methodName,
                        const char* methodSignature, const char* monitorClassName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString monitorClassName;
};
