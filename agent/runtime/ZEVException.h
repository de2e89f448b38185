// The agent's exception: what went wrong and how the handler is to treat it. It is never
// thrown as an object: a raiser stores it in the calling thread's current recovery element
// and raises through the frame mechanism (ZEVThreadRecoveryEnvironmentElement::throwException).
#pragma once

#include "agent/runtime/ZEVReturnCode.h"

class RWxmsg;
class ZEV_Log;

class ZEVException {
public:
    enum _DumpOption : int { DumpAll = 0, MessageOnly = 1 };
    // Any value other than 0 and 1 is shown like an error.
    enum _Severity : int { Informational = 0, Warning = 1, Error = 2 };
    enum _ShouldDisplayMessage : int { Display = 0, DoNotDisplay = 1 };

    ZEVException();
    ZEVException(ZEVReturnCode::_ReturnCode code, int recoverable, unsigned long systemCode,
                 _DumpOption dumpOption, _Severity severity, _ShouldDisplayMessage displayOption);
    ZEVException(const ZEVReturnCode& code);  // NOLINT: every other field at its default
    ZEVException(const ZEVException& other);
    virtual ~ZEVException() = default;

    ZEVException& operator=(const ZEVReturnCode& code);
    ZEVException& operator=(const ZEVException& other);

    int isRecoverable() const { return recoverable; }
    _DumpOption getDumpOption() const { return dumpOption; }
    _Severity getSeverity() const { return severity; }
    _ShouldDisplayMessage getDisplayOption() const { return displayOption; }
    int displayOK() const { return displayed; }
    const ZEVReturnCode& getReturnCode() const { return returnCode; }
    unsigned long getSystemCode() const { return systemCode; }

    void setSeverity(_Severity value) { severity = value; }
    void setDisplayOption(_ShouldDisplayMessage value) { displayOption = value; }

    // The description of the return code.
    const char* getExceptionType() const;
    // Marks the exception displayed, unless it already is, or it asks for no dump, or it is
    // not to be displayed. Writes nothing to the log.
    void logExceptionMessage(const ZEV_Log* log) const;

private:
    ZEVReturnCode returnCode;
    int recoverable;
    mutable int displayed;
    _DumpOption dumpOption;
    _Severity severity;
    _ShouldDisplayMessage displayOption;
    unsigned long systemCode;
};

// Tools.h++ error hook: turns a library error on a protected thread into exception 1.
void ZEVRWErrorHandler(const RWxmsg& error);
// A terminate hook: reports and dumps what it can. The agent does not install it.
void ZEVTerminateHandler();
