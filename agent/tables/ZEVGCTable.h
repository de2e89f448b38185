// ZEVGC: one row per garbage-collection sample of a monitored application server's JVM:
// the collections run, their CPU and real time with their percentages, the objects freed
// and moved, the bytes freed and the heap in use. Rows come from the servers' GC samples
// (type 14); see ZEVTableTemplate.h for what the declaration generates and its ownership
// and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// The three heap figures show no value as 0; every other column keeps -1.
#define ZEVGC_COLUMNS(X)                                                                           \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(num_run, INT, 4, 664, zevcol::value(352))                                                    \
    X(tot_cpu, INT, 4, 668, zevcol::value(350))                                                    \
    X(cpu_pct, INT, 4, 672, zevcol::percent(350))                                                  \
    X(num_free, INT, 4, 676, zevcol::value(341))                                                   \
    X(num_move, INT, 4, 680, zevcol::value(342))                                                   \
    X(byte_free, INT, 4, 684, zevcol::value(353))                                                  \
    X(in_use, INT, 4, 688, zevcol::value(354).noneAsZero())                                        \
    X(in_use_d, INT, 4, 692, zevcol::value(357).noneAsZero())                                      \
    X(numb_free, INT, 4, 696, zevcol::value(355).noneAsZero())                                     \
    X(real_time, INT, 4, 700, zevcol::value(356))                                                  \
    X(real_tpct, INT, 4, 704, zevcol::percent(356))                                                \
    X(gc_rate, INT, 4, 708, zevcol::percent(358))

ZEV_TABLE_CLASSES(zevgc, ZEVGC_COLUMNS, )
