// ZEVMCDCM: the lock contentions of each method between two workloads of a monitored
// application server's JVM, from the contention-by-method samples (type 77), rows numbered
// per request. See ZEVTableTemplate.h for what the declaration generates.
#pragma once

#include "agent/tables/ZEVLockAverage.h"
#include "agent/tables/ZEVTableTemplate.h"

// Offsets are contiguous, each the previous one plus its width, from 532 after the prefix up to
// ref_num ending at 1460, the row length in the table's identity, so inserting or resizing a
// column moves every later offset and that length. work_type reads key 1304, the key the wld_type1
// keyword sorts by, and avg_loc comes from keys 1317 and 1318 through zevlock::avg_loc.
#define ZEVMCDCM_COLUMNS(X)                                                                        \
    ZEV_PREFIX_C(X)                                                                                \
    X(pid, INT, 4, 532, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 536, zevcol::stringKey(1313))                                          \
    X(mtd_name, CHAR, 128, 664, zevcol::stringKey(1314))                                           \
    X(work_type, INT, 4, 792, zevcol::value(1304))                                                 \
    X(work_nm1, CHAR, 128, 796, zevcol::stringKey(1300))                                           \
    X(work_nm2, CHAR, 128, 924, zevcol::stringKey(1302))                                           \
    X(wld_type2, INT, 4, 1052, zevcol::value(1305))                                                \
    X(wld_nm21, CHAR, 128, 1056, zevcol::stringKey(1301))                                          \
    X(wld_nm22, CHAR, 128, 1184, zevcol::stringKey(1303))                                          \
    X(loc_cls, CHAR, 128, 1312, zevcol::stringKey(1315))                                           \
    X(num_loc, INT, 4, 1440, zevcol::value(1318))                                                  \
    X(avg_loc, INT, 4, 1444, zevcol::computed(zevlock::avg_loc))                                   \
    X(max_loc, INT, 4, 1448, zevcol::value(1316))                                                  \
    X(loc_time, INT, 4, 1452, zevcol::value(1317))                                                 \
    X(ref_num, INT, 4, 1456, zevcol::rowNumber(zevcol::PerRequest))

// Generates the table's classes from this column list, among them zev_zevmcdcm_agent, whose
// buildQueryAnchor the table's .cpp defines.
ZEV_TABLE_CLASSES(zevmcdcm, ZEVMCDCM_COLUMNS, )
