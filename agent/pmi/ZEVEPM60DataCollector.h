// The PMI data collector of WebSphere 6.0: the 5.x collector with the version-6 client
// class and factory and its own WebSphere class path.
#pragma once

#include "agent/pmi/ZEVEPM50DataCollector.h"

class ZEVEPM60DataCollector : public ZEVEPM50DataCollector {
public:
    ZEVEPM60DataCollector();
    ~ZEVEPM60DataCollector() override;

    const ZEVEPMClientNames& getClientNames() const override;
    RWCString getWASPMIClassPath(const char* wasPath, const char* instancePath) const override;
};
