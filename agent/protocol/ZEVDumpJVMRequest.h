// Asks a data collector to make its JVM write a dump (request type 7); only key 13 is sent.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVDumpJVMRequest : public ZEVRequest {
public:
    static const Layout ClassLayout;

    ZEVDumpJVMRequest();
    ZEVDumpJVMRequest(const ZEVDumpJVMRequest& other) = default;
    ZEVDumpJVMRequest& operator=(const ZEVDumpJVMRequest& other) = default;
};
