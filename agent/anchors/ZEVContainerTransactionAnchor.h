// The anchor of an EJB container's transaction PMI samples (sample type 3): the keys
// of the container anchor, under a class of its own.
#pragma once

#include "agent/anchors/ZEVContainerAnchor.h"

class ZEVContainerTransactionAnchor : public ZEVContainerAnchor {
    ZEV_ANCHOR_CLASS(ZEVContainerTransactionAnchor, 32737);

public:
    ZEVContainerTransactionAnchor(const char* containerName, int summary);
};
