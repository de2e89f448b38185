// The SETIL request of WebSphere 5.x, 6.0 and 6.1: the shared request over the family's table of paths,
// names and word limits. Ownership and locking as its base's.
#pragma once

#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"

class ZEVEPM50DataCollector::EPM50SetInstrumentationLevelRequest : public EPMSetInstrumentationLevelRequest {
public:
    EPM50SetInstrumentationLevelRequest(const char* serverName, _ILevel level, _ILType resourceType);
    ~EPM50SetInstrumentationLevelRequest() override;
    void setMethodName(const char* name) { setName(MethodName, name); }
};
