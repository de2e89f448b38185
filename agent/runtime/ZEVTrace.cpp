/*
 * Carries the out-of-line half of ZEVFunctionTrace and a per-thread counter that keeps the
 * internal trace quiet. The inline constructor calls recordEntry only when the entry watch word is
 * non-zero. recordEntry sets `recording`, which decides whether the destructor calls recordExit,
 * and `internal`, which decides whether the environment gets entry and exit records.
 * ZEVNoInternalTrace scopes raise and lower the counter that recordEntry checks.
 */
#include "agent/runtime/ZEVTrace.h"

#include "agent/runtime/ZEVAgentEnvironment.h"

namespace {
// The watch bits of the internal trace: the function classes.
constexpr unsigned InternalClassBits = ZEV_PUBLIC | ZEV_RESTRICTED | ZEV_PRIVATE | ZEV_MINOR;
// The ZEVNoInternalTrace scopes the thread is in.
thread_local int noInternalTrace = 0;
}  // namespace

ZEVNoInternalTrace::ZEVNoInternalTrace() {
    ++noInternalTrace;
}

ZEVNoInternalTrace::~ZEVNoInternalTrace() {
    --noInternalTrace;
}

void ZEVSetInternalTraceClasses(int classes) {
    // The function-class bits are handed over as the mask and the caller's classes as the value.
    TAV6_SetEntryWatchBits(InternalClassBits, static_cast<unsigned>(classes));
}

void ZEVFunctionTrace::recordEntry(unsigned watch, int line, bool internalTrace) {
    flagWord = TAV6_Flags(traceBlock);
    // This is still tentative. It needs the caller to allow internal trace (ZEV_ENTRY_TRACE_ONLY
    // passes false), no ZEVNoInternalTrace scope open on this thread, and the function's class
    // among the watched classes. For example, with watch 0x600 and class 0x800 the AND gives 0, so
    // nothing is recorded.
    internal =
        internalTrace && noInternalTrace == 0 && (watch & InternalClassBits & traceBlock->functionClass) != 0;
    recording = (flagWord & TAV6_ENTRY_EXIT) != 0 || internal;
    if (flagWord & TAV6_ENTRY_EXIT)
        TAV6_Event(traceBlock, line, TAV6_EVENT_ENTRY);
    if (!internal)
        return;
    // The classes word said yes; the environment, which may just have gone, decides.
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    // `recording` stays true even when the environment says no here, so recordExit still runs and
    // writes only the trace-facility exit.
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
    // flagWord was captured at entry, so an exit record is written exactly when an entry record
    // was, even if the block's flags change during the call.
    if (flagWord & TAV6_ENTRY_EXIT) {
        if (hasResult)
            TAV6_Event(traceBlock, exitLine, TAV6_EVENT_EXIT_VALUE, resultValue);
        else
            TAV6_Event(traceBlock, exitLine, TAV6_EVENT_EXIT);
    }
}
