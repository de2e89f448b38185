#include "agent/runtime/ZEVTrace.h"

#include "agent/runtime/ZEVAgentEnvironment.h"

std::atomic<int> ZEVInternalTraceClasses(0);

void ZEVFunctionTrace::recordEntry(int line) {
    if (flagWord & TAV6_ENTRY_EXIT)
        TAV6_Event(traceBlock, line, TAV6_EVENT_ENTRY);
    if (!internal)
        return;
    // The classes word said yes; the environment, which may just have gone, decides.
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    internal = environment && environment->isInternalTraceEnabled(static_cast<int>(traceBlock->functionClass));
    if (internal)
        environment->saveTraceEntry(traceBlock->unit->component, traceBlock->traceName, ZEVTraceEntry, 0);
}

void ZEVFunctionTrace::recordExit() {
    if (internal) {
        ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
        if (environment)
            environment->saveTraceEntry(traceBlock->unit->component, traceBlock->traceName, ZEVTraceExit,
                                        hasResult ? static_cast<unsigned long>(resultValue) : 0);
    }
    if (flagWord & TAV6_ENTRY_EXIT) {
        if (hasResult)
            TAV6_Event(traceBlock, exitLine, TAV6_EVENT_EXIT_VALUE, resultValue);
        else
            TAV6_Event(traceBlock, exitLine, TAV6_EVENT_EXIT);
    }
}
