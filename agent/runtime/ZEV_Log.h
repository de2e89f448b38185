// The small base of the numbered-message log. It knows a table of message texts at most;
// the agent's own log (ZEV_Agent_Log) replaces the numbered path with the catalogue.
//
// Callers pass their own source file, function and line, the message number and then the
// message's parameters in the order and of the kinds its row names: const char* for a text,
// int for a number.
#pragma once

#include <cstdarg>

class ZEV_Log {
public:
    // `messageTexts` holds the text of message n at entry n - 1; the count is not kept.
    ZEV_Log(char** messageTexts, int count);
    ZEV_Log(const ZEV_Log&) = delete;
    ZEV_Log& operator=(const ZEV_Log&) = delete;

    // Numbered form: hands entry number - 1 of the text table to the text form.
    virtual void SendMessage(const char* file, const char* function, const int line,
                             int messageNumber, va_list& args, int errorFlag) const;
    virtual void LogMessage(const char* file, const char* function, const int line,
                            int messageNumber, ...) const;
    virtual void LogError(const char* file, const char* function, const int line,
                          int messageNumber, ...) const;
    // Text form: does nothing in the base.
    virtual void SendMessage(const char* file, const char* function, const int line,
                             const char* text, va_list& args, int errorFlag) const;

    // Not virtual: the one log of the process is embedded in the environment and never
    // deleted through this base.
    ~ZEV_Log() = default;

protected:
    char** messages;
};
