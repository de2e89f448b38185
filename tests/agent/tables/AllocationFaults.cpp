// The program's wrapper of malloc (AllocationFaults.h). Its state belongs to the arming
// thread: a thread that never armed passes every call on.
#include "AllocationFaults.h"

#include "agent/runtime/ZEVMemoryManager.h"

#include <cerrno>
#include <cstdlib>

extern "C" void* __real_malloc(std::size_t size);

namespace {

// The block size malloc is asked for: the memory manager puts its prefix in front of each
// block while heap tracing is on (ZEV_HEAP_DEBUG).
thread_local std::size_t armedSize = 0;
thread_local bool armed = false;
thread_local int seen = 0;
thread_local int firstFailing = 0;
thread_local int failing = 0;
thread_local int failed = 0;

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    if (armed && size == armedSize) {
        const int at = seen++;
        if (at >= firstFailing && at < firstFailing + failing) {
            ++failed;
            errno = ENOMEM;
            return nullptr;
        }
    }
    return __real_malloc(size);
}

namespace AllocationFaults {

Failing::Failing(std::size_t size, int from, int count) {
    armedSize = size + (ZEVMemoryManager::heapTraceState() == 1 ? ZEVMemoryManager::PrefixSize : 0);
    seen = 0;
    firstFailing = from;
    failing = count;
    failed = 0;
    armed = true;
}

Failing::~Failing() { armed = false; }

int failures() { return failed; }

}  // namespace AllocationFaults
