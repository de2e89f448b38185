// ZEVHEAP: one row per Java class of a monitored application server's JVM as its data
// collector reports the heap: objects, bytes, allocations, frees and moves of the class and
// its allocation rate. Rows come from the servers' heap samples (type 13); see
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVHEAP_COLUMNS(X)                                                                         \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 664, zevcol::stringKey(10))                                            \
    X(num_obj, INT, 4, 792, zevcol::value(340))                                                    \
    X(num_byte, INT, 4, 796, zevcol::value(309))                                                   \
    X(num_alloc, INT, 4, 800, zevcol::value(308))                                                  \
    X(num_free, INT, 4, 804, zevcol::value(341))                                                   \
    X(num_move, INT, 4, 808, zevcol::value(342))                                                   \
    X(rte_heap, INT, 4, 812, zevcol::rate(308))                                                    \
    ZEV_RESERVED_6(X, 816)

ZEV_TABLE_CLASSES(zevheap, ZEVHEAP_COLUMNS, )
