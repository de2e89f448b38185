// Sets the lock-analysis level (request type 20; key 1320: 0 disabled, 1 enabled, 2 high) and
// its minimum cost (1321). Only sent: a received record of this type is not decoded.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVMonitorCollectionRequest : public ZEVRequest {
public:
    static const int LevelKey = 1320;
    static const int MinimumCostKey = 1321;
    static const Layout ClassLayout;

    ZEVMonitorCollectionRequest(int level, int minimumCost);
    ZEVMonitorCollectionRequest(const ZEVMonitorCollectionRequest& other) = default;
    ZEVMonitorCollectionRequest& operator=(const ZEVMonitorCollectionRequest& other) = default;
};
