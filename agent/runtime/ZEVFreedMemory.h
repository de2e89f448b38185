// How the agent hands freed memory back to the system. The C library keeps what a process
// frees for its next allocations: in one arena per thread it has seen (up to eight per
// processor), and in the heap below whatever block is still in use. A burst of large console
// answers on two dozen request threads, or a sweep that retires a hundred thousand anchors,
// would otherwise stay the agent's resident size for good.
//
// setAllocatorPolicy, called once by main before any other thread starts, keeps a few arenas
// for all threads, and has blocks of MmapThreshold bytes and more mapped on their own, so
// that freeing one (a large frame or answer) unmaps it at once; without it the C library
// raises that threshold to the largest block freed so far and keeps such blocks in its heap.
// giveBackAfter returns the free pages of every arena (malloc_trim) after a step that freed
// at least GiveBackThreshold bytes; a step that freed less costs one comparison.
//
// Thread-safe. Where the C library is not glibc, each call does nothing.
#pragma once

#include <cstddef>

class ZEVFreedMemory {
public:
    static constexpr int MaxArenas = 4;
    static constexpr std::size_t MmapThreshold = 1024 * 1024;
    static constexpr std::size_t GiveBackThreshold = 16 * 1024 * 1024;

    static void setAllocatorPolicy();
    // Answers whether the pages were given back (the step freed enough).
    static bool giveBackAfter(std::size_t freedBytes);
    // Gives back every free page now; answers whether the C library released any.
    static bool giveBack();
    // Give-backs made since the process started.
    static unsigned long giveBacks();
};
