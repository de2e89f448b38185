// ZEVMCDWL: the lock contentions between two methods within each workload of a monitored
// application server's JVM, from the contention-by-workload samples (type 76), rows numbered
// per request. See ZEVTableTemplate.h for what the declaration generates.
#pragma once

#include "agent/tables/ZEVLockAverage.h"
#include "agent/tables/ZEVTableTemplate.h"

// Offsets are contiguous, each the previous one plus its width, from 532 to ref_num ending at
// 1456, the row length in the identity; loc_cls sits between max_loc and loc_time, so its place
// here, not the filter order, fixes its offset. Inserting or resizing a column moves every later
// offset and that length. work_type reads key 1312, the key the wld_type keyword sorts by.
#define ZEVMCDWL_COLUMNS(X)                                                                        \
    ZEV_PREFIX_C(X)                                                                                \
    X(pid, INT, 4, 532, zevcol::value(4))                                                          \
    X(clas_name1, CHAR, 128, 536, zevcol::stringKey(1306))                                         \
    X(mtd_name1, CHAR, 128, 664, zevcol::stringKey(1308))                                          \
    X(clas_name2, CHAR, 128, 792, zevcol::stringKey(1307))                                         \
    X(mtd_name2, CHAR, 128, 920, zevcol::stringKey(1309))                                          \
    X(work_type, INT, 4, 1048, zevcol::value(1312))                                                \
    X(work_nm1, CHAR, 128, 1052, zevcol::stringKey(1310))                                          \
    X(work_nm2, CHAR, 128, 1180, zevcol::stringKey(1311))                                          \
    X(num_loc, INT, 4, 1308, zevcol::value(1318))                                                  \
    X(avg_loc, INT, 4, 1312, zevcol::computed(zevlock::avg_loc))                                   \
    X(max_loc, INT, 4, 1316, zevcol::value(1316))                                                  \
    X(loc_cls, CHAR, 128, 1320, zevcol::stringKey(1315))                                           \
    X(loc_time, INT, 4, 1448, zevcol::value(1317))                                                 \
    X(ref_num, INT, 4, 1452, zevcol::rowNumber(zevcol::PerRequest))

// Generates the table's classes from this column list, among them zev_zevmcdwl_agent, whose
// buildQueryAnchor the table's .cpp defines.
ZEV_TABLE_CLASSES(zevmcdwl, ZEVMCDWL_COLUMNS, )
