/*
 * Implements the exception value carried through thread recovery and the recovery element that
 * holds it. An exception is a return code plus flags for recoverability, dumping, severity and
 * display. Assigning a bare code resets every flag to the defaults of the one-code constructor. A
 * recovery element stores the exception being thrown and then raises through the JEX6 service. The
 * two handlers turn platform-library allocation failures into an exception and report termination
 * to the trace.
 */
#include "agent/runtime/ZEVException.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWxmsg.h"
#include "platform/services/JEX6.h"

ZEV_TRACE_UNIT("ZEVCERVY");

ZEVException::ZEVException()
    : returnCode(0), recoverable(0), displayed(0), dumpOption(MessageOnly), severity(Error),
      displayOption(Display), systemCode(0) {
    ZEV_ENTRY("ZEVException::ZEVException", ZEV_PUBLIC);
}

ZEVException::ZEVException(ZEVReturnCode::_ReturnCode code, int recoverableFlag,
                           unsigned long sysCode, _DumpOption dump, _Severity sev,
                           _ShouldDisplayMessage display)
    : returnCode(code), recoverable(recoverableFlag), displayed(0), dumpOption(dump),
      severity(sev), displayOption(display), systemCode(sysCode) {
    ZEV_ENTRY("ZEVException::ZEVException", ZEV_PUBLIC);
}

ZEVException::ZEVException(const ZEVReturnCode& code)
    : returnCode(code), recoverable(0), displayed(0), dumpOption(MessageOnly), severity(Error),
      displayOption(Display), systemCode(0) {
    ZEV_ENTRY("ZEVException::ZEVException", ZEV_PUBLIC);
}

// The copy keeps displayed, so a copy of an exception already logged is not logged again by
// logExceptionMessage.
ZEVException::ZEVException(const ZEVException& other)
    : returnCode(other.returnCode), recoverable(other.recoverable), displayed(other.displayed),
      dumpOption(other.dumpOption), severity(other.severity), displayOption(other.displayOption),
      systemCode(other.systemCode) {
    ZEV_ENTRY("ZEVException::ZEVException", ZEV_PUBLIC);
}

// Unlike the copy assignment, this clears displayed with the other flags, so the reused exception
// can be logged again.
ZEVException& ZEVException::operator=(const ZEVReturnCode& code) {
    ZEV_ENTRY("ZEVException::operator=", ZEV_PUBLIC);
    returnCode = code;
    recoverable = 0;
    displayed = 0;
    dumpOption = MessageOnly;
    severity = Error;
    displayOption = Display;
    systemCode = 0;
    return *this;
}

ZEVException& ZEVException::operator=(const ZEVException& other) {
    ZEV_ENTRY("ZEVException::operator=", ZEV_PUBLIC);
    returnCode = other.returnCode;
    recoverable = other.recoverable;
    displayed = other.displayed;
    dumpOption = other.dumpOption;
    severity = other.severity;
    displayOption = other.displayOption;
    systemCode = other.systemCode;
    return *this;
}

const char* ZEVException::getExceptionType() const {
    ZEV_ENTRY("ZEVException::getExceptionType", ZEV_PUBLIC);
    return returnCode.getDescription();
}

void ZEVException::logExceptionMessage(const ZEV_Log*) const {
    ZEV_ENTRY("ZEVException::logExceptionMessage", ZEV_PUBLIC);
    // Writes nothing itself; it only marks the exception displayed. It returns early when the
    // exception is already marked, is message-only, or is not to be displayed.
    if (displayed || dumpOption == MessageOnly || displayOption == DoNotDisplay)
        return;
    displayed = 1;
}

ZEVThreadRecoveryEnvironmentElement::ZEVThreadRecoveryEnvironmentElement()
    : unit(nullptr), function(nullptr) {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::ZEVThreadRecoveryEnvironmentElement", ZEV_MINOR);
}

ZEVThreadRecoveryEnvironmentElement::ZEVThreadRecoveryEnvironmentElement(const char* unitName,
                                                                         const char* functionName)
    : unit(unitName), function(functionName) {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::ZEVThreadRecoveryEnvironmentElement", ZEV_MINOR);
}

ZEVThreadRecoveryEnvironmentElement::ZEVThreadRecoveryEnvironmentElement(
    const ZEVThreadRecoveryEnvironmentElement& other)
    : ZEVCollectable(other), currentException(other.currentException), unit(other.unit),
      function(other.function) {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::ZEVThreadRecoveryEnvironmentElement", ZEV_MINOR);
}

ZEVThreadRecoveryEnvironmentElement& ZEVThreadRecoveryEnvironmentElement::operator=(
    const ZEVThreadRecoveryEnvironmentElement& other) {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::operator=", ZEV_MINOR);
    currentException = other.currentException;
    unit = other.unit;
    function = other.function;
    return *this;
}

// Compares identity, not content: two elements are equal only when they are the same object.
int ZEVThreadRecoveryEnvironmentElement::operator==(
    const ZEVThreadRecoveryEnvironmentElement& other) const {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::operator==", ZEV_MINOR);
    ZEV_RETURN(this == &other ? 1 : 0);
}

void ZEVThreadRecoveryEnvironmentElement::setException(const ZEVException& exception) {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::setException", ZEV_PUBLIC);
    currentException = exception;
}

void ZEVThreadRecoveryEnvironmentElement::throwException(const ZEVException& exception) {
    ZEV_ENTRY("ZEVThreadRecoveryEnvironmentElement::throwException", ZEV_MINOR);
    ZEV_TRACE_DETAIL("Exception %i thrown.  Recoverable = %i",
                     static_cast<int>(static_cast<unsigned>(exception.getReturnCode())),
                     exception.isRecoverable());
    // The exception is stored in the element before the raise, which passes only 0, so whatever
    // recovers the thread reads the exception from here.
    setException(exception);
    JEX6__Raise(JEX6_Thread(), 0);
}

void ZEVRWErrorHandler(const RWxmsg&) {
    ZEV_ENTRY("ZEVRWErrorHandler", ZEV_PUBLIC);
    // An allocation failure in the platform library is raised as recoverable (1), message only,
    // with error severity, and displayed.
    ZEVException exception(ZEVReturnCode::RWStorageAllocationFailure, 1, 0,
                           ZEVException::MessageOnly, ZEVException::Error, ZEVException::Display);
    ZEVAgentEnvironment::raiseException(exception);
}

void ZEVTerminateHandler() {
    ZEV_ENTRY("ZEVTerminateHandler", ZEV_PUBLIC);
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    // Without an agent environment there is nothing to report, so the handler returns without
    // tracing.
    if (!environment)
        return;
    ZEV_TRACE_ALWAYS("ZEV Termination Handler entered");
    ZEVRecoverableThread* thread = ZEVAgentEnvironment::getActiveThread();
    // The internal trace is printed only when it is enabled and an active thread is known.
    if (environment->isInternalTraceEnabled() && thread)
        thread->printInternalTrace();
    // The diagnostic dump is taken only when error recovery is enabled.
    if (ZEVAgentEnvironment::isErrorRecoveryEnabled())
        environment->diagDump();
}
