// The configuration services of a WebSphere 3.5 installation: a server's JVM options are the
// attribute CommandLineArgs of its definition.
//
// Ownership and locking as ZEVWASConfigServices.
#pragma once

#include "agent/websphere/ZEVWASConfigServices.h"

class ZEVWAS35ConfigServices : public ZEVWASConfigServices {
public:
    using ZEVWASConfigServices::ZEVWASConfigServices;
    int getWASVersion() const override { return 3; }
    RWCString getStartupParmsWSCPCommand(const char* node, const char* server) override;
    RWCString setProfilerParmsWSCPCommand(const char* node, const char* server, const char* current,
                                          int enable, int verboseGC, ZEVReturnCode& rc) override;
};
