// The thread names of one trace file: a ZEVQueue of 128-byte names, zero-padded, a name of
// 128 characters filling its block without a terminating zero (every compare and print is
// bounded by the width). Sorted ascending by default; the table sets the descending compare.
#pragma once

#include "agent/tables/ZEVQueue.h"

class ZEVThreadsQueue : public ZEVQueue {
public:
    static constexpr unsigned NameWidth = 128;

    ZEVThreadsQueue(const int capacity, const unsigned width = NameWidth);

    // Byte-wise order of two names of at most NameWidth characters; the descending one is
    // its negation.
    static int cmpThreadAscending(const void* a, const void* b);
    static int cmpThreadDescending(const void* a, const void* b);
    // Traces "Thread <name>.".
    static void printThread(const void* name);
};
