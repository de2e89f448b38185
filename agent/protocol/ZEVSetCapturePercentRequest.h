// Sets the workload (key 679) and heap (680) capture percentages (request type 19); 0 stands
// for a percentage not set. Only sent: a received record of this type is not decoded.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVSetCapturePercentRequest : public ZEVRequest {
public:
    static const int WorkloadPercentKey = 679;
    static const int HeapPercentKey = 680;
    static const Layout ClassLayout;

    ZEVSetCapturePercentRequest(int workloadPercent, int heapPercent);
    ZEVSetCapturePercentRequest(const ZEVSetCapturePercentRequest& other) = default;
    ZEVSetCapturePercentRequest& operator=(const ZEVSetCapturePercentRequest& other) = default;
};
