#include "agent/pmi/ZEVEPMServerRegistry.h"

#include "agent/runtime/ZEVAgentEnvironment.h"

// Casts the process environment to the registry; null when the environment is not one.
ZEVEPMServerRegistry* ZEVEPMServerRegistry::current() {
    return dynamic_cast<ZEVEPMServerRegistry*>(ZEVAgentEnvironment::getEnvironment());
}
