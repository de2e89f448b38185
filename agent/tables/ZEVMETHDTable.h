// ZEVMETHD: one row per method as one thread of a monitored application server's JVM runs
// it, as its data collector profiles it: contention, wait and heap figures, the CPU,
// monitor and wait percentages and the sampling counts. Rows come from the servers' current
// method-usage samples (type 11), also for history requests; see ZEVTableTemplate.h for
// what the declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// heap_evnt counts the heap allocation events of key 308, as the thread table's does; the
// keyword row that follows from it sorts on that key.
#define ZEVMETHD_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(thread_id, INT, 4, 664, zevcol::value(2))                                                    \
    X(clas_name, CHAR, 128, 668, zevcol::stringKey(10))                                            \
    X(meth_name, CHAR, 128, 796, zevcol::stringKey(11))                                            \
    X(meth_sign, CHAR, 128, 924, zevcol::stringKey(320))                                           \
    X(cont_evnt, INT, 4, 1052, zevcol::value(304))                                                 \
    X(monc_time, INT, 4, 1056, zevcol::value(305))                                                 \
    X(wait_evnt, INT, 4, 1060, zevcol::value(306))                                                 \
    X(wait_time, INT, 4, 1064, zevcol::value(307))                                                 \
    X(heap_evnt, INT, 4, 1068, zevcol::value(308))                                                 \
    X(heap_byte, INT, 4, 1072, zevcol::value(309))                                                 \
    X(cpu_pct, INT, 4, 1076, zevcol::percent(321))                                                 \
    X(cpui_pct, INT, 4, 1080, zevcol::percent(322))                                                \
    X(monc_pct, INT, 4, 1084, zevcol::percent(305))                                                \
    X(wait_pct, INT, 4, 1088, zevcol::percent(307))                                                \
    X(rte_heap, INT, 4, 1092, zevcol::rate(308))                                                   \
    X(num_csamp, INT, 4, 1096, zevcol::value(310))                                                 \
    X(num_dbusy, INT, 4, 1100, zevcol::value(321))                                                 \
    X(num_ibusy, INT, 4, 1104, zevcol::value(322))                                                 \
    X(num_cycle, INT, 4, 1108, zevcol::value(315))                                                 \
    ZEV_RESERVED_6(X, 1112)

ZEV_TABLE_CLASSES(zevmethd, ZEVMETHD_COLUMNS, )
