// What the PMI data collector reads of the agent core: the agent-wide parameters, the
// agent's bin path and the path of its parameter file.
//
// The start-up (through the collector's registration) or a test names the source once,
// before any collector exists; afterwards it is only read. Without a source the collector
// runs on the parameters' defaults, an empty parameter-file path and the environment's
// "BinPath". The parameters object is borrowed, never owned.
#pragma once

#include "agent/config/ZEVAgentConfigParms.h"
#include "platform/rw/RWCString.h"

class ZEVEPMAgentLink {
public:
    static void setSource(const ZEVAgentConfigParms* parms, const char* parmFilePath);

    static const ZEVAgentConfigParms* getConfigParms();
    // The variable "BinPath", empty when unset.
    static RWCString getBinPath();
    static RWCString getAgentParmFilePath();
};
