// The anchor of an EJB's PMI samples (sample type 5): the EJB name (resource name) and
// its container's name. The hash is the container name's alone, so the EJBs of one
// container share one hash value.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVEJBAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVEJBAnchor, 32758);

public:
    ZEVEJBAnchor(const char* containerName, const char* ejbName);

    const char* getEJBName() const { return resourceName.data(); }
    const char* getContainerName() const { return containerName.data(); }

protected:
    RWCString containerName;

private:
    static const ZEVAnchorKey Keys[];
};
