// A test's own fork and pthread_create, standing in front of the C library's so that a test can
// have the system refuse the agent a child or a thread (EAGAIN, as at the process limit), as
// FullTemporaryFolder does for writes. Link RefusedCalls.cpp into the test executable; every
// other call goes to the next definition (the sanitizer's, else the C library's) unchanged.
//
// One refusal at a time, armed by the object's life; it may be armed and read from any thread.
#pragma once

namespace zevtest {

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
