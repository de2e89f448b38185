#include "agent/runtime/ZEVAgentEnvironment.h"

#include "platform/services/TAV6.h"

void ZEVLogEnvironmentMessage(const char* file, const char* function, int line, int number,
                              const char* p1, const char* p2, const char* p3) {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment) {
        environment->getLog()->LogError(file, function, line, number, p1 ? p1 : "", p2 ? p2 : "",
                                        p3 ? p3 : "");
        return;
    }
    TAV6_PrintfFor(file, function, line, "Message %i: %s %s %s", number, p1 ? p1 : "", p2 ? p2 : "",
                   p3 ? p3 : "");
}
