// Stops the application trace of a data collector (request type 10); only key 13 is sent.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVStopTrace : public ZEVRequest {
public:
    static const Layout ClassLayout;

    ZEVStopTrace();
    ZEVStopTrace(const ZEVStopTrace& other) = default;
    ZEVStopTrace& operator=(const ZEVStopTrace& other) = default;
};
