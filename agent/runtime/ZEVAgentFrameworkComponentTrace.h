// The agent's component trace: the last table requests the framework made, each recorded by
// the table agent that served it.
#pragma once

#include "agent/runtime/ZEVComponentTrace.h"

class ZEVAgentFrameworkComponentTrace : public ZEVComponentTrace {
public:
    static constexpr int DefaultMaxEntries = 50;

    explicit ZEVAgentFrameworkComponentTrace(int maximum);

    RWCString getTraceTitle() const override;

    // The agent's trace as start-up builds it: one of `maximum` entries unless
    // ZEV_AGENT_COMPONENT_TRACE is exactly "NO" (then null). Unset means on.
    static ZEVAgentFrameworkComponentTrace* createFromEnvironment(int maximum = DefaultMaxEntries);
};
