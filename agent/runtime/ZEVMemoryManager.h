// The accounting allocator every class of the agent allocates through.
//
// Classes derive from ZEVMemoryManager (or ZEVCollectable, which forwards here) to get
// class-level new and delete that know the block size. The manager counts the bytes in
// use and their high-water mark; with ZEV_HEAP_DEBUG=YES (decided once, at the first
// allocation of the process) every block carries a prefix naming the function that
// allocated it, so heapWalk can list and dump every live block.
//
// operator new is noexcept: a failed allocation answers null. Inside a recovery
// environment the failure is also recorded as exception 3 in the thread's current
// recovery element (a noexcept allocation function cannot unwind), so the protected
// function that checks the null result finds why.
#pragma once

#include <atomic>
#include <cstddef>

class ZEVMutex;

class ZEVMemoryManager {
public:
    ZEVMemoryManager() = default;
    virtual ~ZEVMemoryManager() = default;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    // Traces the counters; with detail tracing on (flag 0x01) also walks the heap.
    static void displayMemoryUse();
    // Lists every live block, oldest first, with a dump of its first bytes. Only while
    // heap tracing is on.
    static void heapWalk();

    // Diagnostic counters, in bytes (prefixes included while heap tracing is on).
    static std::size_t currentAllocation() { return CurrentAllocation.load(std::memory_order_relaxed); }
    static std::size_t highWaterMark() { return HighWaterMark.load(std::memory_order_relaxed); }
    // 1 when heap tracing is on, 2 when off, 0 before the first allocation.
    static int heapTraceState() { return HeapTrace.load(std::memory_order_acquire); }

    struct AllocPrefix;
    // Bytes placed in front of every block while heap tracing is on; a multiple of 16 so
    // the caller's part stays aligned for any type.
    static const std::size_t PrefixSize;

private:
    static std::atomic<int> HeapTrace;
    static ZEVMutex* pHeapTraceMutex;
    static AllocPrefix* pFirstAllocPrefix;
    static std::atomic<std::size_t> CurrentAllocation;
    static std::atomic<std::size_t> HighWaterMark;

    static void decideHeapTrace();
    static void addToCounters(std::size_t size);
};
