// ZEVMCCMS: the lock accesses of each method of a monitored application server's JVM, from
// the lock access summary samples (type 78). See ZEVTableTemplate.h for what the
// declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVLockAverage.h"
#include "agent/tables/ZEVTableTemplate.h"

namespace zevmccms {
void full_name(ZEVTableRowContext& context);
}

#define ZEVMCCMS_COLUMNS(X)                                                                        \
    ZEV_PREFIX_C(X)                                                                                \
    X(pid, INT, 4, 532, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 536, zevcol::stringKey(1313))                                          \
    X(mtd_name, CHAR, 128, 664, zevcol::stringKey(1314))                                           \
    X(num_loc, INT, 4, 792, zevcol::value(1318))                                                   \
    X(avg_loc, INT, 4, 796, zevcol::computed(zevlock::avg_loc))                                    \
    X(max_loc, INT, 4, 800, zevcol::value(1316))                                                   \
    X(loc_time, INT, 4, 804, zevcol::value(1317))                                                  \
    X(full_name, CHAR, 128, 808, zevcol::computed(zevmccms::full_name))

ZEV_TABLE_CLASSES(zevmccms, ZEVMCCMS_COLUMNS, )
