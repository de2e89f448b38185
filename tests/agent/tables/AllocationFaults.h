// Makes the agent's memory manager run out of memory for chosen blocks, on the calling
// thread only, with no fault switch in the product: the test program that links
// AllocationFaults.cpp is linked with --wrap=malloc, so the malloc calls of the agent's own
// code (the memory manager's) come here first and are passed on unchanged unless armed.
// The memory manager then answers null, as it does when malloc fails.
//
// One arming at a time, on the thread whose allocations are to fail; the other threads'
// allocations are never failed.
#pragma once

#include <cstddef>

namespace AllocationFaults {

// While the scope lives, the memory manager's allocations of `size` bytes on this thread
// fail from the `from`-th on (0: the first after the arming), `count` of them.
class Failing {
public:
    Failing(std::size_t size, int from, int count = 1);
    ~Failing();
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
};

// The allocations failed since the last arming.
int failures();

}  // namespace AllocationFaults
