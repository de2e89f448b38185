/*
 * Sets the queue's compare and print hooks to thread-name routines bounded at 128 bytes, so
 * sorting and tracing stay inside each name's block even without a terminating zero.
 */
#include "agent/tables/ZEVThreadsQueue.h"

#include "agent/runtime/ZEVTrace.h"

#include <cstring>

ZEV_TRACE_UNIT("ZEVCQUEU");

ZEVThreadsQueue::ZEVThreadsQueue(const int capacity, const unsigned width) : ZEVQueue(capacity, width) {
    setCompareElement(&cmpThreadAscending);
    setPrintElement(&printThread);
}

int ZEVThreadsQueue::cmpThreadAscending(const void* a, const void* b) {
    // Zero padding makes a shorter name sort before a longer one sharing its prefix, such as "ab"
    // before "abc".
    return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), NameWidth);
}

int ZEVThreadsQueue::cmpThreadDescending(const void* a, const void* b) { return -cmpThreadAscending(a, b); }

void ZEVThreadsQueue::printThread(const void* name) {
    ZEV_ENTRY("ZEVThreadsQueue::printThread", ZEV_PRIVATE);
    // The precision 128 matches NameWidth.
    ZEV_TRACE_ALWAYS("Thread %.128s.\n", static_cast<const char*>(name));
}
