// A test's own fork, pthread_create, accept4 and poll, standing in front of the C library's so
// that a test can have the system refuse the agent a child or a thread (EAGAIN, as at the process
// limit), a connection or a poll (with the error the test names, as short of memory), as
// FullTemporaryFolder does for writes. Link RefusedCalls.cpp into the test executable; every
// other call goes to the next definition (the sanitizer's, else the C library's) unchanged.
// NoDescriptors leaves the process no descriptor to open, for real.
//
// One RefusedCalls at a time, armed by the object's life; it may be armed and read from any
// thread. RefusedThreads and refuseNextThreads refuse thread creations alongside it.
//
// Why not a thread or process limit: RLIMIT_NPROC counts every process of the user and binds no
// root, so a test cannot make it refuse exactly the threads or children it means to.
#pragma once

#include <sys/resource.h>

#include <cerrno>

#include <vector>

namespace zevtest {

// While it lives, the process may open no descriptor: its limit is lowered to 64 and every
// descriptor below that is taken (a process holding more keeps them). The limit and the
// descriptors are given back at the end. `refusing()` is false when the limit could not be set.
class NoDescriptors {
public:
    NoDescriptors();
    ~NoDescriptors();
    NoDescriptors(const NoDescriptors&) = delete;
    NoDescriptors& operator=(const NoDescriptors&) = delete;
    bool refusing() const { return lowered; }

private:
    struct rlimit before {};
    bool lowered = false;
    std::vector<int> taken;
};

class RefusedCalls {
public:
    enum Call { Fork, ThreadCreate, Accept, Poll };
    // Every `call` of any thread is refused with `error` while the object lives.
    explicit RefusedCalls(Call call, int error = EAGAIN);
    ~RefusedCalls();
    RefusedCalls(const RefusedCalls&) = delete;
    RefusedCalls& operator=(const RefusedCalls&) = delete;
    // The calls refused since the object was made.
    int refused() const;
};

// While one stands, every thread creation is refused (std::thread included).
class RefusedThreads {
public:
    RefusedThreads();
    ~RefusedThreads();
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
};

// The next `count` thread creations (of any thread) are refused; 0 disarms.
void refuseNextThreads(int count);
// The thread creations refused by RefusedThreads and refuseNextThreads since the program began.
int threadsRefused();

}  // namespace zevtest
