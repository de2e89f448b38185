// Stops the profiler collection of a data collector (request type 4); only key 13 is sent.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVStopCollectionRequest : public ZEVRequest {
public:
    static const Layout ClassLayout;

    ZEVStopCollectionRequest();
    ZEVStopCollectionRequest(const ZEVStopCollectionRequest& other) = default;
    ZEVStopCollectionRequest& operator=(const ZEVStopCollectionRequest& other) = default;
};
