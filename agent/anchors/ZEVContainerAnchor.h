// The anchor of an EJB container's PMI samples (sample type 2): the container name and
// the summary flag (sample key 17; 1 a summary sample, -1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVContainerAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVContainerAnchor, 32760);

public:
    ZEVContainerAnchor(const char* containerName, int summary);

    const char* getContainerName() const { return resourceName.data(); }
    int getSummary() const { return summary; }

protected:
    // The keys of the container, transaction and object-pool anchors.
    static const ZEVAnchorKey Keys[];
    // A constant, so the tables of the subclasses built on these keys are constant too and
    // ready before any static constructor runs; the constructor checks it against Keys.
    static constexpr int KeyCount = 2;
    int summary;
};
