// Threads the system refuses, as at its thread limit, with no fault switch in the product: a
// test program that links RefusedThreads.cpp has a pthread_create of its own, which stands in
// front of the C library's (and the sanitizer's) for the whole program, std::thread included.
// While refusals are armed it answers EAGAIN and makes no thread; every other creation is the
// next definition's, unchanged.
//
// Why not a thread limit: RLIMIT_NPROC counts every process of the user and binds no root, so
// a test cannot make it refuse exactly the threads it means to.
//
// Armed by the test's thread (or by a fake task's creator on the thread that starts it); the
// creations refused may come from any thread.
#pragma once

namespace zevtest {

// While one stands, every thread creation is refused.
class RefusedThreads {
public:
    RefusedThreads();
    ~RefusedThreads();
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
};

// The next `count` thread creations (of any thread) are refused; 0 disarms.
void refuseNextThreads(int count);
// The creations refused since the program began.
int threadsRefused();

}  // namespace zevtest
