// ZEVCONTN: one row per monitor class a thread of a monitored application server's JVM
// contended for in one method, as its data collector profiles it: the contentions and
// waits, their times and their percentages. Rows come from the servers' contention samples
// (type 12); see ZEVTableTemplate.h for what the declaration generates and its ownership
// and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVCONTN_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(thread_id, INT, 4, 664, zevcol::value(2))                                                    \
    X(mclas_name, CHAR, 128, 668, zevcol::stringKey(330))                                          \
    X(clas_name, CHAR, 128, 796, zevcol::stringKey(10))                                            \
    X(meth_name, CHAR, 128, 924, zevcol::stringKey(11))                                            \
    X(meth_sign, CHAR, 128, 1052, zevcol::stringKey(320))                                          \
    X(num_contd, INT, 4, 1180, zevcol::value(304))                                                 \
    X(contd_time, INT, 4, 1184, zevcol::value(305))                                                \
    X(cont_pct, INT, 4, 1188, zevcol::percent(305))                                                \
    X(num_wait, INT, 4, 1192, zevcol::value(306))                                                  \
    X(wait_time, INT, 4, 1196, zevcol::value(307))                                                 \
    X(wait_pct, INT, 4, 1200, zevcol::percent(307))                                                \
    ZEV_RESERVED_6(X, 1204)

ZEV_TABLE_CLASSES(zevcontn, ZEVCONTN_COLUMNS, )
