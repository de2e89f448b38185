// The anchor of a method's usage samples (sample type 11): process id, thread id, class
// name (resource name), method name and signature. Tables pass no signature, so their
// method queries are answered by matching and find the method whatever its signature.
#pragma once

#include "agent/anchors/ZEVThreadAnchor.h"

class ZEVMethodAnchor : public ZEVThreadAnchor {
    ZEV_ANCHOR_CLASS(ZEVMethodAnchor, 32750);

public:
    // A null signature leaves it empty.
    ZEVMethodAnchor(unsigned processId, unsigned threadId, const char* className, const char* methodName,
                    const char* methodSignature);

    const char* getClassName() const { return resourceName.data(); }
    const char* getMethodName() const { return methodName.data(); }

protected:
    RWCString methodName;
    RWCString methodSignature;

private:
    static const ZEVAnchorKey Keys[];
};
