// The SETIL request of WebSphere 3.5: the shared request over the family's table of paths,
// names and word limits. Ownership and locking as its base's.
#pragma once

#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/pmi/ZEVEPM35DataCollector.h"

class ZEVEPM35DataCollector::EPM35SetInstrumentationLevelRequest : public EPMSetInstrumentationLevelRequest {
public:
    EPM35SetInstrumentationLevelRequest(const char* serverName, _ILevel level, _ILType resourceType);
    ~EPM35SetInstrumentationLevelRequest() override;
};
