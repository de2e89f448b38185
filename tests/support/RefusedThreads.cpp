// The program's own pthread_create (RefusedThreads.h).

// This definition replaces the C library's function: no header may make it inline.
#undef _FORTIFY_SOURCE

#include "RefusedThreads.h"

#include "tests/support/Interposed.h"

#include <errno.h>
#include <pthread.h>

#include <atomic>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
std::atomic<Create> realCreate{nullptr};

// Scoped refusals standing, and single ones still to come.
std::atomic<int> everyCreation{0};
std::atomic<int> nextCreations{0};
std::atomic<int> refusedCount{0};

// Takes one of the single refusals, when one is left.
bool takeOne() {
    int left = nextCreations.load();
    while (left > 0)
        if (nextCreations.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    if (everyCreation.load() > 0 || takeOne()) {
        ++refusedCount;
        return EAGAIN;
    }
    Create real = zevtest::nextDefinition(realCreate, "pthread_create");
    if (!real) return ENOSYS;
    return real(thread, attributes, start, argument);
}

namespace zevtest {

RefusedThreads::RefusedThreads() { ++everyCreation; }

RefusedThreads::~RefusedThreads() { --everyCreation; }

void refuseNextThreads(int count) { nextCreations.store(count > 0 ? count : 0); }

int threadsRefused() { return refusedCount.load(); }

}  // namespace zevtest
