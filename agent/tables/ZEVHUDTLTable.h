// ZEVHUDTL: one row per class heap detail of a monitored application server: one Java class
// allocated at one site (allocating class, method, line) for one workload in one JVM, with
// its objects, live objects, heap total, growth and object ages. Rows come from the
// servers' class heap details (type 58); when no collection runs, a request may have the
// data collector analyse the heap first (PARMA's NEW_SAMP 1 reads only what is stored).
// source_num numbers the rows of each subnode's pass; full_name is the allocating class and
// method in at most 32 characters. See ZEVTableTemplate.h for what the declaration generates
// and its ownership and locking.
//
// A history request hands over what the details accumulated since the last history request
// of any table: ZEVHUPML reads the same details, so when history is collected for both,
// each one's history request takes what the other would have shown.
#pragma once

#include "agent/tables/ZEVHeapTables.h"
#include "agent/tables/ZEVTableTemplate.h"

namespace zevhudtl {
void allocationSite(ZEVTableRowContext& context);
}  // namespace zevhudtl

#define ZEVHUDTL_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A_MINUS(X)                                                                          \
    X(source_num, INT, 4, 656, zevcol::rowNumber(zevcol::PerPass))                                 \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 664, zevcol::stringKey(10))                                            \
    X(work_type, INT, 4, 792, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 796, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 924, zevcol::stringKey(702))                                            \
    X(aloc_clas, CHAR, 128, 1052, zevcol::stringKey(1006))                                         \
    X(aloc_meth, CHAR, 128, 1180, zevcol::stringKey(1007))                                         \
    X(line_num, INT, 4, 1308, zevcol::value(1009))                                                 \
    X(num_obj, INT, 4, 1312, zevcol::value(1003))                                                  \
    X(num_lv_obj, INT, 4, 1316, zevcol::value(1190))                                               \
    X(tot_heap, INT, 4, 1320, zevcol::value(1008))                                                 \
    X(full_name, CHAR, 128, 1324, zevcol::computed(&zevhudtl::allocationSite))                     \
    X(grow_rate, INT, 4, 1452, zevcol::value(1196))                                                \
    X(grow_time, INT, 4, 1456, zevcol::computed(&ZEVHeapTables::growTimeColumn))                   \
    X(avg_age, INT, 4, 1460, zevcol::value(1198))                                                  \
    X(oldest_age, INT, 4, 1464, zevcol::value(1199))                                               \
    ZEV_RESERVED_6(X, 1468)

ZEV_TABLE_CLASSES(zevhudtl, ZEVHUDTL_COLUMNS, )
