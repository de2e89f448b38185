/*
 * The base log's numbered path works in two steps. LogMessage and LogError collect their variable
 * arguments and hand them to the numbered SendMessage with error flag 0 or 1. That form looks up
 * text entry number - 1 and passes it to the text form. The text form does nothing here, so
 * nothing is sent until a subclass overrides one of the two SendMessage forms.
 */
#include "agent/runtime/ZEV_Log.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCLOG");

ZEV_Log::ZEV_Log(char** messageTexts, int) : messages(messageTexts) {
    ZEV_ENTRY("ZEV_Log::ZEV_Log", ZEV_PUBLIC);
}

void ZEV_Log::SendMessage(const char* file, const char* function, const int line,
                          int messageNumber, va_list& args, int errorFlag) const {
    ZEV_ENTRY("ZEV_Log::SendMessage", ZEV_PUBLIC);
    // The table's length is not kept: numbers below 1 are the only ones known to be outside.
    if (!messages || messageNumber < 1) return;
    // Message 1 reads entry 0, so message 3 reads messages[2].
    SendMessage(file, function, line, messages[messageNumber - 1], args, errorFlag);
}

void ZEV_Log::LogMessage(const char* file, const char* function, const int line,
                         int messageNumber, ...) const {
    ZEV_ENTRY("ZEV_Log::LogMessage", ZEV_PUBLIC);
    va_list args;
    va_start(args, messageNumber);
    // va_end comes only after this call, so SendMessage must finish with the list, which it
    // receives by reference, before it returns.
    SendMessage(file, function, line, messageNumber, args, 0);
    va_end(args);
}

void ZEV_Log::LogError(const char* file, const char* function, const int line, int messageNumber,
                       ...) const {
    ZEV_ENTRY("ZEV_Log::LogError", ZEV_PUBLIC);
    va_list args;
    va_start(args, messageNumber);
    SendMessage(file, function, line, messageNumber, args, 1);
    va_end(args);
}

void ZEV_Log::SendMessage(const char*, const char*, const int, const char*, va_list&,
                          int) const {}
