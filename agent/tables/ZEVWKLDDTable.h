// ZEVWKLDD: one row per workload and delay a monitored application server's workload analysis
// measured (occurrences, total, average and longest time, share of the workload's time, CPU
// and allocation figures, a display name of the delay), from the servers' workload detail
// samples (type 32). See ZEVTableTemplate.h for what the declaration generates and its
// ownership and locking.
// Trace and recovery component: the table id, "ZEVWKLDD" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevwkldd {
// total_time per mille of the workload's time (key 761): 0 for no time, -1 when either has
// no positive value.
void pct_time(ZEVTableRowContext& context);
// The delay type's short text, ",", and the two delay names in the 32 characters left.
void delay_name(ZEVTableRowContext& context);
}  // namespace zevwkldd

#define ZEVWKLDD_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(work_type, INT, 4, 532, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 536, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 664, zevcol::stringKey(702))                                            \
    X(delay_type, INT, 4, 792, zevcol::value(750))                                                 \
    X(delay_nm1, CHAR, 128, 796, zevcol::stringKey(751))                                           \
    X(delay_nm2, CHAR, 128, 924, zevcol::stringKey(752))                                           \
    X(num_occur, INT, 4, 1052, zevcol::value(753))                                                 \
    X(total_time, INT, 4, 1056, zevcol::value(754))                                                \
    X(avg_time, INT, 4, 1060, zevcol::percent(754))                                                \
    X(max_time, INT, 4, 1064, zevcol::value(755))                                                  \
    X(pct_time, INT, 4, 1068, zevcol::computed(zevwkldd::pct_time))                                \
    X(cpu_time, INT, 4, 1072, zevcol::value(756))                                                  \
    X(cpu_samp, INT, 4, 1076, zevcol::value(757))                                                  \
    X(cpu_samp_a, INT, 4, 1080, zevcol::value(758))                                                \
    X(cpu_pct_a, INT, 4, 1084, zevcol::percent(758))                                               \
    X(cpu_samp_c, INT, 4, 1088, zevcol::value(759))                                                \
    X(cpu_pct_c, INT, 4, 1092, zevcol::percent(759))                                               \
    X(cpu_samp_w, INT, 4, 1096, zevcol::value(760))                                                \
    X(cpu_pct_w, INT, 4, 1100, zevcol::percent(760))                                               \
    X(pid, INT, 4, 1104, zevcol::value(4))                                                         \
    X(delay_name, CHAR, 128, 1108, zevcol::computed(zevwkldd::delay_name))                         \
    X(num_alloc, INT, 4, 1236, zevcol::value(762))                                                 \
    X(avg_alloc, INT, 4, 1240, zevcol::percent(762))

ZEV_TABLE_CLASSES(zevwkldd, ZEVWKLDD_COLUMNS, )
