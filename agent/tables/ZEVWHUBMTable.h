// ZEVWHUBM: one row per allocation site of a workload in the JVM of a monitored application
// server: the allocated class, allocated by one method of one class at one source line for
// one workload, with the allocations and their rate. Rows come from the servers' stored
// allocation-by-method samples (type 63): a request never starts a heap collection.
// full_name is the allocating class, method and line in at most 32 characters. See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVWHUBM" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevwhubm {
void allocationSite(ZEVTableRowContext& context);
}  // namespace zevwhubm

#define ZEVWHUBM_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(work_type, INT, 4, 664, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 668, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 796, zevcol::stringKey(702))                                            \
    X(clas_name, CHAR, 128, 924, zevcol::stringKey(10))                                            \
    X(aloc_clas, CHAR, 128, 1052, zevcol::stringKey(1006))                                         \
    X(aloc_meth, CHAR, 128, 1180, zevcol::stringKey(1007))                                         \
    X(line_num, INT, 4, 1308, zevcol::value(1009))                                                 \
    X(num_alloc, INT, 4, 1312, zevcol::value(1001))                                                \
    X(rte_heap, INT, 4, 1316, zevcol::rate(1001))                                                  \
    X(full_name, CHAR, 128, 1320, zevcol::computed(&zevwhubm::allocationSite))                     \
    ZEV_RESERVED_6(X, 1448)

ZEV_TABLE_CLASSES(zevwhubm, ZEVWHUBM_COLUMNS, )
