// ZEVWHUSE: one row per Java class allocated by one workload (type and two names) in the
// JVM of a monitored application server, with its allocations and their rate, from the
// servers' stored workload heap summaries (type 57): a request never starts a heap
// collection. work_full is the two workload names in at most 32 characters; row_num
// numbers the rows of each subnode's pass. See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevwhuse {
void fullWorkloadName(ZEVTableRowContext& context);
}  // namespace zevwhuse

#define ZEVWHUSE_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(work_type, INT, 4, 664, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 668, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 796, zevcol::stringKey(702))                                            \
    X(clas_name, CHAR, 128, 924, zevcol::stringKey(10))                                            \
    X(num_alloc, INT, 4, 1052, zevcol::value(1001))                                                \
    X(rte_heap, INT, 4, 1056, zevcol::rate(1001))                                                  \
    X(work_full, CHAR, 128, 1060, zevcol::computed(&zevwhuse::fullWorkloadName))                   \
    X(row_num, INT, 4, 1188, zevcol::rowNumber(zevcol::PerPass))                                   \
    X(dummy_1, INT, 4, 1192, zevcol::reserved())                                                   \
    X(dummy_2, INT, 4, 1196, zevcol::reserved())                                                   \
    X(dummy_3, INT, 4, 1200, zevcol::reserved())                                                   \
    X(dummy_4, INT, 4, 1204, zevcol::reserved())                                                   \
    X(dummy_5, INT, 4, 1208, zevcol::reserved())

ZEV_TABLE_CLASSES(zevwhuse, ZEVWHUSE_COLUMNS, )
