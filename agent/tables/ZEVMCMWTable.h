// ZEVMCMW: the lock accesses of each method under each workload and lock class of a monitored
// application server's JVM, from the detailed lock access samples (type 79), rows numbered
// per request. See ZEVTableTemplate.h for what the declaration generates.
#pragma once

#include "agent/tables/ZEVLockAverage.h"
#include "agent/tables/ZEVTableTemplate.h"

#define ZEVMCMW_COLUMNS(X)                                                                         \
    ZEV_PREFIX_C(X)                                                                                \
    X(pid, INT, 4, 532, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 536, zevcol::stringKey(1313))                                          \
    X(mtd_name, CHAR, 128, 664, zevcol::stringKey(1314))                                           \
    X(work_type, INT, 4, 792, zevcol::value(1312))                                                 \
    X(work_nm1, CHAR, 128, 796, zevcol::stringKey(1310))                                           \
    X(work_nm2, CHAR, 128, 924, zevcol::stringKey(1311))                                           \
    X(num_loc, INT, 4, 1052, zevcol::value(1318))                                                  \
    X(avg_loc, INT, 4, 1056, zevcol::computed(zevlock::avg_loc))                                   \
    X(max_loc, INT, 4, 1060, zevcol::value(1316))                                                  \
    X(loc_time, INT, 4, 1064, zevcol::value(1317))                                                 \
    X(loc_cls, CHAR, 128, 1068, zevcol::stringKey(1315))                                           \
    X(ref_num, INT, 4, 1196, zevcol::rowNumber(zevcol::PerRequest))

ZEV_TABLE_CLASSES(zevmcmw, ZEVMCMW_COLUMNS, )
