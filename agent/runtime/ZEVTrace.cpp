#include "agent/runtime/ZEVTrace.h"

#include "agent/runtime/ZEVAgentEnvironment.h"

ZEVFunctionTrace::ZEVFunctionTrace(TAV6_Block* block, int line, bool internalTrace)
    : traceBlock(block), flagWord(TAV6_Flags(block)), internal(false), exitLine(line) {
    if (flagWord & TAV6_ENTRY_EXIT)
        TAV6_Event(block, line, TAV6_EVENT_ENTRY);
    if (!internalTrace)
        return;
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment && environment->isInternalTraceEnabled(static_cast<int>(block->functionClass))) {
        internal = true;
        environment->saveTraceEntry(block->unit->component, block->traceName, ZEVTraceEntry, 0);
    }
}

ZEVFunctionTrace::~ZEVFunctionTrace() {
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
