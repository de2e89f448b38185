// The recovery convention as one construct.
//
// Every function entered from the agent framework, every thread entry and every function
// that must survive a raise from what it calls runs its body through ZEVProtect:
//
//     ZEV_ENTRY("zev_zevappsrv_agent::TakeSample", ZEV_PUBLIC);
//     int rc = 0;
//     if (!ZEV_PROTECT([&] { rc = takeSampleBody(); }))
//         return 0;   // the failure result
//
// ZEVProtect links a frame, opens a recovery environment for the unit and function, runs
// the body and closes the environment again. When something raises inside (an agent
// exception, or a foreign C++ exception, which counts as a program fault and is recorded
// as exception 5), the handler displays the exception, asks the agent to quiesce when it
// is not recoverable, closes the recovery environment and answers false.
//
// A function that must pass the exception on to its caller's frame (because it held a
// mutex or lock that its destructors have now released) uses ZEVProtectOrRaise: after the
// same handling it raises the exception again through the element that is now current.
//
// The unit and function names are kept by pointer: pass static texts. ZEV_PROTECT and
// ZEV_PROTECT_OR_RAISE take them from the function's ZEV_ENTRY block.
#pragma once

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "platform/services/JEX6.h"

#include <utility>

namespace zev_detail {
// Runs the body protected; on the raised path handles it and fills `copy`. Answers true
// when the body ran to its end; `hadElement` tells whether an element held the exception.
template <class Body>
bool runProtected(const char* unit, const char* function, Body&& body, ZEVException* copy,
                  int* hadElement, const char* file, int line) {
    bool opened = false;
    unsigned long raisedCode = 0;
    bool completed = JEX6_Protect(
        [&] {
            ZEVAgentEnvironment::setRecoveryEnvironment(unit, function);
            opened = true;
            std::forward<Body>(body)();
            opened = false;
            ZEVAgentEnvironment::deleteRecoveryEnvironment();
        },
        &raisedCode, file, line);
    if (completed)
        return true;
    *hadElement = ZEVAgentEnvironment::handleRaise(unit, function, raisedCode, copy);
    if (opened)
        ZEVAgentEnvironment::deleteRecoveryEnvironment();
    return false;
}
}  // namespace zev_detail

template <class Body>
bool ZEVProtect(const char* unit, const char* function, Body&& body,
                const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    ZEVException copy;
    int hadElement = 0;
    return zev_detail::runProtected(unit, function, std::forward<Body>(body), &copy, &hadElement,
                                    file, line);
}

// As ZEVProtect, but a handled exception goes on to the caller's frame. Answers false only
// when there was nothing to raise it through.
template <class Body>
bool ZEVProtectOrRaise(const char* unit, const char* function, Body&& body,
                       const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    ZEVException copy;
    int hadElement = 0;
    if (zev_detail::runProtected(unit, function, std::forward<Body>(body), &copy, &hadElement,
                                 file, line))
        return true;
    if (hadElement)
        ZEVAgentEnvironment::raiseException(copy);
    return false;
}

#define ZEV_PROTECT(body) ZEVProtect(TAV6_ThisUnit.component, zevTraceBlock_.traceName, body)
#define ZEV_PROTECT_OR_RAISE(body)                                                                 \
    ZEVProtectOrRaise(TAV6_ThisUnit.component, zevTraceBlock_.traceName, body)
