// ZEVMETHS: one row per method of a monitored application server, summed over the threads
// that ran it in a poll: contention, wait and heap figures, the CPU, monitor and wait
// percentages and the sampling counts, without process or thread. Rows come from the
// servers' current method-summary samples (type 37), also for history requests; see
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// pid stays 0: a summary belongs to no process. A summary's interval is 0, so rte_heap
// reads 0 as heap_evnt and heap_byte do when the summary has no value.
#define ZEVMETHS_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::notWritten())                                                      \
    X(clas_name, CHAR, 128, 664, zevcol::stringKey(10))                                            \
    X(meth_name, CHAR, 128, 792, zevcol::stringKey(11))                                            \
    X(meth_sign, CHAR, 128, 920, zevcol::stringKey(320))                                           \
    X(cont_evnt, INT, 4, 1048, zevcol::value(304))                                                 \
    X(monc_time, INT, 4, 1052, zevcol::value(305))                                                 \
    X(wait_evnt, INT, 4, 1056, zevcol::value(306))                                                 \
    X(wait_time, INT, 4, 1060, zevcol::value(307))                                                 \
    X(heap_evnt, INT, 4, 1064, zevcol::value(308).noneAsZero())                                    \
    X(heap_byte, INT, 4, 1068, zevcol::value(309).noneAsZero())                                    \
    X(cpu_pct, INT, 4, 1072, zevcol::percent(321))                                                 \
    X(cpui_pct, INT, 4, 1076, zevcol::percent(322))                                                \
    X(monc_pct, INT, 4, 1080, zevcol::percent(305))                                                \
    X(wait_pct, INT, 4, 1084, zevcol::percent(307))                                                \
    X(rte_heap, INT, 4, 1088, zevcol::rate(308).noneAsZero())                                      \
    X(num_csamp, INT, 4, 1092, zevcol::value(310))                                                 \
    X(num_dbusy, INT, 4, 1096, zevcol::value(321))                                                 \
    X(num_ibusy, INT, 4, 1100, zevcol::value(322))                                                 \
    ZEV_RESERVED_6(X, 1104)

ZEV_TABLE_CLASSES(zevmeths, ZEVMETHS_COLUMNS, )
