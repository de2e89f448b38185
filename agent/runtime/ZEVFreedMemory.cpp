/*
 * Applies the allocator policy and trims free heap pages back to the system, counting each trim
 * request.
 */
#include "agent/runtime/ZEVFreedMemory.h"

#include "agent/runtime/ZEVTrace.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

ZEV_TRACE_UNIT("ZEVCMEMM");

namespace {
// Atomic, so concurrent callers count without a lock.
std::atomic<unsigned long> madeGiveBacks{0};
}  // namespace

void ZEVFreedMemory::setAllocatorPolicy() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, MaxArenas);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(MmapThreshold));
#endif
}

bool ZEVFreedMemory::giveBackAfter(std::size_t freedBytes) {
    // With the 16 MiB threshold, a step that freed 8 MiB answers false and trims nothing.
    if (freedBytes < GiveBackThreshold) return false;
    giveBack();
    return true;
}

bool ZEVFreedMemory::giveBack() {
    ZEV_ENTRY("ZEVFreedMemory::giveBack", ZEV_PUBLIC);
    // Counted before the library check, so calls that do nothing off glibc are counted too.
    ++madeGiveBacks;
#if defined(__GLIBC__)
    // malloc_trim answers 1 when it released memory and 0 otherwise.
    const bool released = malloc_trim(0) != 0;
    ZEV_TRACE_DETAIL("Freed memory given back to the system: %s", released ? "pages released" : "none to release");
    ZEV_RETURN(released);
#else
    ZEV_RETURN(false);
#endif
}

unsigned long ZEVFreedMemory::giveBacks() { return madeGiveBacks.load(); }
