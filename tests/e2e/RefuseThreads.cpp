// A library the end-to-end tests preload into the agent they start, to have the system refuse
// it every thread from a moment the test chooses on, as the user's or the system's thread limit
// does, without a switch in the product. It is built only with those tests and never installed.
//
// ZEV_TEST_REFUSE_THREADS_TRIGGER names a file the test creates to arm it: while the file exists,
// every thread creation in the process (the agent's own, std::thread's, the JVM's) fails with
// EAGAIN. Without the file every creation goes to the C library's pthread_create unchanged.
#include "tests/support/Interposed.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace {

using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
std::atomic<ThreadCreate> realThreadCreate{nullptr};

bool armed() {
    const char* trigger = getenv("ZEV_TEST_REFUSE_THREADS_TRIGGER");
    if (!trigger || !*trigger) return false;
    const int saved = errno;
    const bool exists = access(trigger, F_OK) == 0;
    errno = saved;
    return exists;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    if (armed()) return EAGAIN;
    ThreadCreate real = zevtest::nextDefinition(realThreadCreate, "pthread_create");
    if (!real) return ENOSYS;
    return real(thread, attributes, start, argument);
}
