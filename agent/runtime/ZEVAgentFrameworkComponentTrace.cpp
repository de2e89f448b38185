/*
 * Builds the agent's framework component trace. createFromEnvironment reads
 * ZEV_AGENT_COMPONENT_TRACE, with "YES" as the default, and makes a trace of the given size unless
 * the setting is exactly "NO".
 */
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/services/MOK6.h"

#include <cstring>

ZEV_TRACE_UNIT("ZEVCAGCT");

ZEVAgentFrameworkComponentTrace::ZEVAgentFrameworkComponentTrace(int maximum)
    : ZEVComponentTrace(maximum) {}

RWCString ZEVAgentFrameworkComponentTrace::getTraceTitle() const {
    return RWCString("WAS Agent Framework Internal Trace Table Contents");
}

ZEVAgentFrameworkComponentTrace* ZEVAgentFrameworkComponentTrace::createFromEnvironment(
    int maximum) {
    ZEV_ENTRY("ZEVAgentFrameworkComponentTrace::createFromEnvironment", ZEV_PUBLIC);
    const char* setting = MOK6_GetEnv("ZEV_AGENT_COMPONENT_TRACE", "YES");
    // Compared with case: only the exact word turns the trace off.
    if (setting && std::strcmp(setting, "NO") == 0) ZEV_RETURN(nullptr);
    // Any other value gives a trace, including "no" or "No".
    ZEV_RETURN(new ZEVAgentFrameworkComponentTrace(maximum));
}
