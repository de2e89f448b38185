// ZEVIFWDT: one row per request still running in a monitored application server, as the
// data collector's workload analysis reports it in an in-flight detail (sample type 65):
// who the request is, where it stands (current and last method, stack level, the call's
// arguments), what it has used and its share of the host's processors. Every request made
// polls each server on demand first, whatever the request's PARMA asks. The call arguments
// are application data: the rows show them, every trace copy and dump of a row masks them.
// See ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#include "agent/tables/ZEVInflightColumns.h"

namespace zevifwdt {
// The CPU share of the row's interval CPU time (zevinflight::detailCpuPercent).
void cpu_timep(ZEVTableRowContext& context);
}  // namespace zevifwdt

#define ZEVIFWDT_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(work_type, INT, 4, 664, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 668, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 796, zevcol::stringKey(702))                                            \
    X(thred_nam, CHAR, 128, 924, zevcol::stringKey(1150))                                          \
    X(work_id, INT, 4, 1052, zevcol::value(1153))                                                  \
    X(stack_lvl, INT, 4, 1056, zevcol::value(1163))                                                \
    X(cur_methd, CHAR, 128, 1060, zevcol::stringKey(1159))                                         \
    X(time_start, CHAR, 16, 1188, zevcol::javaTimeStamp(1154))                                     \
    X(time_run, INT, 4, 1204, zevcol::value(1155))                                                 \
    X(cpu_time, INT, 4, 1208, zevcol::value(1157))                                                 \
    X(cpu_timei, INT, 4, 1212, zevcol::value(1156))                                                \
    X(cpu_timep, INT, 4, 1216, zevcol::computed(zevifwdt::cpu_timep))                              \
    X(last_methd, CHAR, 128, 1220, zevcol::stringKey(1164))                                        \
    X(heap_alloc, INT, 4, 1348, zevcol::value(1165))                                               \
    X(call_args, CHAR, 128, 1352, zevcol::stringKey(1166).sensitive())                             \
    X(inmeth_tim, INT, 4, 1480, zevcol::value(1167))                                               \
    ZEV_RESERVED_6(X, 1484)

ZEV_TABLE_CLASSES(zevifwdt, ZEVIFWDT_COLUMNS, )
