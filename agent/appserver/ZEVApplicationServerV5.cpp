// The server of WebSphere 5 and later: its subnode identity. Its collector set-up, recycle
// and restart of applications are with the other operations, in
// ZEVApplicationServerOperations.cpp.
#include "agent/appserver/ZEVApplicationServerV5.h"

const char ZEVApplicationServerV5::SubnodeNameSuffix[] = "ZEV5";
const char ZEVApplicationServerV5::SubnodeAffinity[] = "0000000000000000000000000000100000000000000";
static_assert(sizeof ZEVApplicationServerV5::SubnodeAffinity == 44, "the affinity has 43 characters");

ZEVApplicationServerV5::ZEVApplicationServerV5(const char* name, _AppServerStatus status, _AppServerType type,
                                               unsigned processId, const char* logFileName,
                                               const char* errLogFileName, long long startTime)
    : ZEVApplicationServer(name, status, type, processId, logFileName, errLogFileName, startTime) {}

// The most-derived destructor stops the monitors before the object's class changes.
ZEVApplicationServerV5::~ZEVApplicationServerV5() { stopMonitors(); }

const char* ZEVApplicationServerV5::getSubnodeNameSuffix() const { return SubnodeNameSuffix; }
const char* ZEVApplicationServerV5::getSubnodeAffinity() const { return SubnodeAffinity; }
