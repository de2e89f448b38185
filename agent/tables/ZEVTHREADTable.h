// ZEVTHREAD: one row per thread of a monitored application server's JVM as its data
// collector profiles it: contention, wait and heap figures, CPU, monitor and wait
// percentages, the sampling counts and the process's CPU time with the thread's part of it.
// Rows come from the servers' thread samples (type 10); see ZEVTableTemplate.h for what the
// declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevthread {
// The process's CPU time per second of the interval: as_cpu / int_time, -1 when the
// interval is below 1 second or as_cpu is -1.
int processCpuPerSecond(int cpu, int intervalSeconds);
// The thread's part of it: processCpuPerSecond x cpuPercent / 1000, the product kept to
// 32 bits as the row's integers are; -1 where processCpuPerSecond gives -1 for want of a
// value, and when cpuPercent is -1.
int threadCpuPerSecond(int cpu, int intervalSeconds, int cpuPercent);
void as_cpup(ZEVTableRowContext& context);
void as_th_cpup(ZEVTableRowContext& context);
}  // namespace zevthread

#define ZEVTHREAD_COLUMNS(X)                                                                       \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(thread_id, INT, 4, 664, zevcol::value(2))                                                    \
    X(thread_nam, CHAR, 64, 668, zevcol::stringKey(301))                                           \
    X(group_nam, CHAR, 64, 732, zevcol::stringKey(302))                                            \
    X(parent_nam, CHAR, 64, 796, zevcol::stringKey(303))                                           \
    X(cont_evnt, INT, 4, 860, zevcol::value(304))                                                  \
    X(monc_time, INT, 4, 864, zevcol::value(305))                                                  \
    X(wait_evnt, INT, 4, 868, zevcol::value(306))                                                  \
    X(wait_time, INT, 4, 872, zevcol::value(307))                                                  \
    X(heap_evnt, INT, 4, 876, zevcol::value(308).noneAsZero())                                     \
    X(heap_byte, INT, 4, 880, zevcol::value(309).noneAsZero())                                     \
    X(cpu_pct, INT, 4, 884, zevcol::percent(311))                                                  \
    X(monc_pct, INT, 4, 888, zevcol::percent(312))                                                 \
    X(wait_pct, INT, 4, 892, zevcol::percent(313))                                                 \
    X(rte_heap, INT, 4, 896, zevcol::rate(308).noneAsZero())                                       \
    X(num_csamp, INT, 4, 900, zevcol::value(310))                                                  \
    X(num_busy, INT, 4, 904, zevcol::value(311))                                                   \
    X(num_cont, INT, 4, 908, zevcol::value(312))                                                   \
    X(num_wait, INT, 4, 912, zevcol::value(313))                                                   \
    X(num_cycle, INT, 4, 916, zevcol::value(315))                                                  \
    X(as_cpu, INT, 4, 920, zevcol::value(316))                                                     \
    X(as_cpup, INT, 4, 924, zevcol::computed(zevthread::as_cpup))                                  \
    X(as_th_cpup, INT, 4, 928, zevcol::computed(zevthread::as_th_cpup))                            \
    ZEV_RESERVED_6(X, 932)

ZEV_TABLE_CLASSES(zevthread, ZEVTHREAD_COLUMNS, )
