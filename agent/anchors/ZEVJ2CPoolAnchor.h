// The anchor of the PMI samples of a J2C connection pool (its connection factory) (sample type 69): the name and
// the summary flag (sample key 17; -1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVJ2CPoolAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVJ2CPoolAnchor, 32666);

public:
    ZEVJ2CPoolAnchor(const char* name, int summary);

    const char* getConnFactoryName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    int summary;
};
