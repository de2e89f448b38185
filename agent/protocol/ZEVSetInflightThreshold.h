// Sets the in-flight workloads threshold (request type 18, key 678, unsigned). Only sent: a
// received record of this type is not decoded.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVSetInflightThreshold : public ZEVRequest {
public:
    static const int ThresholdKey = 678;
    static const Layout ClassLayout;

    explicit ZEVSetInflightThreshold(unsigned threshold);
    ZEVSetInflightThreshold(const ZEVSetInflightThreshold& other) = default;
    ZEVSetInflightThreshold& operator=(const ZEVSetInflightThreshold& other) = default;
};
