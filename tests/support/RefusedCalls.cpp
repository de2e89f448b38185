// The program's own fork, pthread_create, accept4 and poll (RefusedCalls.h).

// These definitions replace the C library's functions: no header may make them inline.
#undef _FORTIFY_SOURCE

#include "tests/support/RefusedCalls.h"

#include "tests/support/Interposed.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The refused call plus one, or 0.
std::atomic<int> armed{0};
// The error the armed call fails with.
std::atomic<int> armedError{EAGAIN};
// Counts refusals of whichever call is armed. Each RefusedCalls constructor sets it back to 0.
std::atomic<int> refusals{0};

bool refusing(zevtest::RefusedCalls::Call call) {
    // armed holds the call plus one, so 0 means that nothing is armed. Accept (2), for example, is
    // stored as 3.
    if (armed.load(std::memory_order_acquire) != call + 1) return false;
    ++refusals;
    return true;
}

using Fork = pid_t (*)();
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using Accept = int (*)(int, sockaddr*, socklen_t*, int);
using Poll = int (*)(pollfd*, nfds_t, int);
// Each slot is filled on the first call that is passed on.
std::atomic<Fork> realFork{nullptr};
std::atomic<ThreadCreate> realThreadCreate{nullptr};
std::atomic<Accept> realAccept{nullptr};
std::atomic<Poll> realPoll{nullptr};

// RefusedThreads standing, and single thread refusals still to come.
std::atomic<int> everyCreation{0};
std::atomic<int> nextCreations{0};
// Counts only refusals made by RefusedThreads and refuseNextThreads, not those made by an armed
// RefusedCalls.
std::atomic<int> threadRefusals{0};

// Takes one of the single thread refusals, when one is left.
bool takeOneThread() {
    int left = nextCreations.load();
    // A failed exchange reloads left, so when two threads race for the last refusal, only one
    // takes it.
    while (left > 0)
        if (nextCreations.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

}  // namespace

namespace zevtest {

RefusedCalls::RefusedCalls(Call call, int error) {
    refusals.store(0);
    armedError.store(error);
    // The error and the count are stored before the release store that arms the call. A thread
    // that sees the call armed therefore reads the new error.
    armed.store(call + 1, std::memory_order_release);
}

RefusedCalls::~RefusedCalls() { armed.store(0, std::memory_order_release); }

int RefusedCalls::refused() const { return refusals.load(); }

RefusedThreads::RefusedThreads() { ++everyCreation; }

RefusedThreads::~RefusedThreads() { --everyCreation; }

// A negative count disarms, as 0 does.
void refuseNextThreads(int count) { nextCreations.store(count > 0 ? count : 0); }

int threadsRefused() { return threadRefusals.load(); }

NoDescriptors::NoDescriptors() {
    // If getrlimit fails, lowered stays false, so refusing() answers false and the destructor
    // restores nothing.
    if (getrlimit(RLIMIT_NOFILE, &before) != 0) return;
    struct rlimit low = before;
    // Only the soft limit is lowered, which lets the destructor raise it back.
    low.rlim_cur = 64;
    lowered = setrlimit(RLIMIT_NOFILE, &low) == 0;
    // Takes /dev/null descriptors until open fails. With 10 descriptors already open, it takes 54.
    for (int fd; lowered && (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
}

NoDescriptors::~NoDescriptors() {
    for (int fd : taken) close(fd);
    if (lowered) setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace zevtest

extern "C" pid_t fork() {
    if (refusing(zevtest::RefusedCalls::Fork)) {
        // Fails as a real fork does, with -1 and errno set.
        errno = armedError.load();
        return -1;
    }
    Fork real = zevtest::nextDefinition(realFork, "fork");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real();
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    if (refusing(zevtest::RefusedCalls::ThreadCreate))
        return armedError.load();
    // The || short-circuit means that while a RefusedThreads stands, no single refusal is used up.
    if (everyCreation.load() > 0 || takeOneThread()) {
        ++threadRefusals;
        return EAGAIN;
    }
    ThreadCreate real = zevtest::nextDefinition(realThreadCreate, "pthread_create");
    // With no next definition, ENOSYS is returned, not set in errno.
    if (!real) return ENOSYS;
    return real(thread, attributes, start, argument);
}

extern "C" int accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
    if (refusing(zevtest::RefusedCalls::Accept)) {
        errno = armedError.load();
        return -1;
    }
    Accept real = zevtest::nextDefinition(realAccept, "accept4");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, address, length, flags);
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
    // Every poll in the program passes through here, the test's own included.
    if (refusing(zevtest::RefusedCalls::Poll)) {
        errno = armedError.load();
        return -1;
    }
    Poll real = zevtest::nextDefinition(realPoll, "poll");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fds, count, timeoutMs);
}
