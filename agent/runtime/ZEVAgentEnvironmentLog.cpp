/*
 * Routes the environment's numbered messages. ZEVLogEnvironmentMessage gives three text parameters
 * to the environment's log as an error, or prints one trace line when there is no environment.
 * ZEVLogNumberedMessage gathers its variable arguments and hands them to
 * ZEVLogNumberedMessageList, which drops the message when there is no environment and otherwise
 * passes a copy of the list to the log's SendMessage.
 */
#include "agent/runtime/ZEVAgentEnvironment.h"

#include "platform/services/TAV6.h"

#include <cstdarg>

void ZEVLogEnvironmentMessage(const char* file, const char* function, int line, int number,
                              const char* p1, const char* p2, const char* p3) {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment) {
        // Null parameters become empty strings, so neither the log nor the printf ever receives a
        // null text.
        environment->getLog()->LogError(file, function, line, number, p1 ? p1 : "", p2 ? p2 : "",
                                        p3 ? p3 : "");
        return;
    }
    TAV6_PrintfFor(file, function, line, "Message %i: %s %s %s", number, p1 ? p1 : "", p2 ? p2 : "",
                   p3 ? p3 : "");
}

void ZEVLogNumberedMessage(int errorFlag, const char* file, const char* function, int line, int number, ...) {
    va_list args;
    va_start(args, number);
    ZEVLogNumberedMessageList(errorFlag, file, function, line, number, args);
    va_end(args);
}

void ZEVLogNumberedMessageList(int errorFlag, const char* file, const char* function, int line, int number,
                               va_list args) {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (!environment) return;
    // A va_list parameter is a pointer on some ABIs; the log takes a va_list object.
    va_list copy;
    va_copy(copy, args);
    environment->getLog()->SendMessage(file, function, line, number, copy, errorFlag);
    va_end(copy);
}
