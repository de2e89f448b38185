// A test's own fork and pthread_create, standing in front of the C library's so that a test can
// have the system refuse the agent a child or a thread (EAGAIN, as at the process limit), as
// FullTemporaryFolder does for writes. Link RefusedCalls.cpp into the test executable; every
// other call goes to the next definition (the sanitizer's, else the C library's) unchanged.
// NoDescriptors leaves the process no descriptor to open, for real.
//
// One refusal at a time, armed by the object's life; it may be armed and read from any thread.
#pragma once

#include <sys/resource.h>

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
    enum Call { Fork, ThreadCreate };
    explicit RefusedCalls(Call call);
    ~RefusedCalls();
    RefusedCalls(const RefusedCalls&) = delete;
    RefusedCalls& operator=(const RefusedCalls&) = delete;
    // The calls refused since the object was made.
    int refused() const;
};

}  // namespace zevtest
