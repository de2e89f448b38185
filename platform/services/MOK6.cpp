/*
 * Environment lookup with a fallback default, and a seconds sleep that carries on through signals.
 */
#include "platform/services/MOK6.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

const char* MOK6_GetEnv(const char* name, const char* dflt) {
    if (!name) return dflt;
    const char* value = std::getenv(name);
    return value ? value : dflt;
}

void MOK6_Sleep(int seconds) {
    if (seconds <= 0) return;
    struct timespec left = {seconds, 0};
    // On EINTR, nanosleep leaves the unslept rest in left, so each retry sleeps only what remains.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
