// The PMI data collector of WebSphere 6.1: the 6.0 collector with WebSphere's 6.1 class
// path (three entries, no instance path).
#pragma once

#include "agent/pmi/ZEVEPM60DataCollector.h"

class ZEVEPM61DataCollector : public ZEVEPM60DataCollector {
public:
    ZEVEPM61DataCollector();
    ~ZEVEPM61DataCollector() override;

    RWCString getWASPMIClassPath(const char* wasPath, const char* instancePath) const override;
};
