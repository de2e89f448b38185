// Reading the agent's component trace in table tests: the values of the arguments of one
// title ("Add data value" for the row copies, a filter column's name for its value) over
// every entry the agent keeps, in order, or of the newest entry alone.
#pragma once

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "platform/rw/RWSlistCollectables.h"

#include <string>
#include <vector>

inline void appendArguments(const ZEVAgentFrameworkComponentTraceEntry& entry, const std::string& title,
                            std::vector<std::string>& values) {
    RWSlistCollectablesIterator arguments(const_cast<RWSlistCollectables&>(entry.getArguments()));
    while (RWCollectable* a = arguments()) {
        auto* argument = static_cast<ZEVComponentTraceEntryArgument*>(a);
        if (argument->getTitle()->data() == title)
            values.emplace_back(argument->getValue()->data(), argument->getValue()->length());
    }
}

inline std::vector<std::string> traceArguments(ZEVAgent& agent, const std::string& title) {
    std::vector<std::string> values;
    if (!agent.getComponentTrace()) return values;
    RWSlistCollectablesIterator next(*agent.getComponentTrace());
    while (RWCollectable* item = next())
        appendArguments(*static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item), title, values);
    return values;
}

// The same of the newest entry alone: the last request's.
inline std::vector<std::string> lastEntryArguments(ZEVAgent& agent, const std::string& title) {
    std::vector<std::string> values;
    if (!agent.getComponentTrace() || agent.getComponentTrace()->isEmpty()) return values;
    appendArguments(*static_cast<ZEVAgentFrameworkComponentTraceEntry*>(agent.getComponentTrace()->last()), title,
                    values);
    return values;
}
