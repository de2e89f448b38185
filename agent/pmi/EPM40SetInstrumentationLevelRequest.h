// The SETIL request of WebSphere 4.0: the shared request over the family's table of paths,
// names and word limits. Ownership and locking as its base's.
#pragma once

#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/pmi/ZEVEPM40DataCollector.h"

class ZEVEPM40DataCollector::EPM40SetInstrumentationLevelRequest : public EPMSetInstrumentationLevelRequest {
public:
    EPM40SetInstrumentationLevelRequest(const char* serverName, _ILevel level, _ILType resourceType);
    ~EPM40SetInstrumentationLevelRequest() override;
    void setMethodName(const char* name) { setName(MethodName, name); }
};
