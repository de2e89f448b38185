// Starts or stops the detailed workload-analysis trace (request type 12): the trace request
// type (key 30: 1 start, 2 stop) and the trace detail (673), which only saveStringData sets. A
// received record without key 30 is a start.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVWADetailedTrace : public ZEVRequest {
public:
    enum _TraceRequestType : int { StartWATrace = 1, StopWATrace = 2 };
    static const int TraceRequestTypeKey = 30;
    static const int DetailKey = 673;
    static const Layout ClassLayout;

    explicit ZEVWADetailedTrace(_TraceRequestType type);
    ZEVWADetailedTrace(const ZEVWADetailedTrace& other) = default;
    ZEVWADetailedTrace& operator=(const ZEVWADetailedTrace& other) = default;
};
