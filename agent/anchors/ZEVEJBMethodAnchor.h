// The anchor of an EJB method's PMI samples (sample type 6): container, EJB and method name.
#pragma once

#include "agent/anchors/ZEVEJBAnchor.h"

class ZEVEJBMethodAnchor : public ZEVEJBAnchor {
    ZEV_ANCHOR_CLASS(ZEVEJBMethodAnchor, 32754);

public:
    ZEVEJBMethodAnchor(const char* containerName, const char* ejbName, const char* methodName);

    const char* getMethodName() const { return methodName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    RWCString methodName;
};
