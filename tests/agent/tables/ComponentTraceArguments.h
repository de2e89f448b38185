// Reading the agent's component trace in table tests: the values of the arguments of one
// title ("Add data value" for the row copies, a filter column's name for its value) over
// every entry the agent keeps, in order.
#pragma once

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "platform/rw/RWSlistCollectables.h"

#include <string>
#include <vector>

inline std::vector<std::string> traceArguments(ZEVAgent& agent, const std::string& title) {
    std::vector<std::string> values;
    if (!agent.getComponentTrace()) return values;
    RWSlistCollectablesIterator next(*agent.getComponentTrace());
    while (RWCollectable* item = next()) {
        auto* entry = static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item);
        RWSlistCollectablesIterator arguments(const_cast<RWSlistCollectables&>(entry->getArguments()));
        while (RWCollectable* a = arguments()) {
            auto* argument = static_cast<ZEVComponentTraceEntryArgument*>(a);
            if (argument->getTitle()->data() == title)
                values.emplace_back(argument->getValue()->data(), argument->getValue()->length());
        }
    }
    return values;
}
