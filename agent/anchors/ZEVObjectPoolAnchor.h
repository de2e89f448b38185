// The anchor of an EJB container's EJB object pool PMI samples (sample type 4): the keys
// of the container anchor, under a class of its own.
#pragma once

#include "agent/anchors/ZEVContainerAnchor.h"

class ZEVObjectPoolAnchor : public ZEVContainerAnchor {
    ZEV_ANCHOR_CLASS(ZEVObjectPoolAnchor, 32736);

public:
    ZEVObjectPoolAnchor(const char* containerName, int summary);
};
