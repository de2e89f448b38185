// Makes a data collector read its instrumentation control file (key 1330) again (request type 21).
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVRefreshInstrumentationRequest : public ZEVRequest {
public:
    static const int FileNameKey = 1330;
    static const Layout ClassLayout;

    ZEVRefreshInstrumentationRequest();
    // A null name is left empty.
    explicit ZEVRefreshInstrumentationRequest(const char* fileName);
    ZEVRefreshInstrumentationRequest(const ZEVRefreshInstrumentationRequest& other) = default;
    ZEVRefreshInstrumentationRequest& operator=(const ZEVRefreshInstrumentationRequest& other) = default;
};
