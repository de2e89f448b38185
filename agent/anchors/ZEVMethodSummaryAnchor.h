// The anchor of method-summary samples (sample type 37): class name (resource name),
// method name and signature, across all processes and threads.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVMethodSummaryAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVMethodSummaryAnchor, 32699);

public:
    // A null method name or signature leaves it empty.
    ZEVMethodSummaryAnchor(const char* className, const char* methodName, const char* methodSignature);

    const char* getClassName() const { return resourceName.data(); }
    const char* getMethodName() const { return methodName.data(); }
    const char* getMethodSignature() const { return methodSignature.data(); }

private:
    static const ZEVAnchorKey Keys[];
    RWCString methodName;
    RWCString methodSignature;
};
