// ZEVDBCONP: one row per database connection pool (data source) of a monitored application
// server, from the servers' connection-pool samples (type 7). max_size stands where other
// tables keep their first reserved column, so the reserved ones start at dummy_2. See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVDBCONP" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVDBCONP_COLUMNS(X)                                                                       \
    ZEV_PREFIX_A(X)                                                                                \
    X(dcp_il, INT, 4, 660, zevcol::value(55))                                                       \
    X(name, CHAR, 256, 664, zevcol::stringKey(8))                                                   \
    X(num_create, INT, 4, 920, zevcol::value(240))                                                  \
    X(num_destry, INT, 4, 924, zevcol::value(241))                                                  \
    X(num_alloc, INT, 4, 928, zevcol::value(242))                                                   \
    X(num_tow, INT, 4, 932, zevcol::value(243))                                                     \
    X(pool_size, INT, 4, 936, zevcol::value(244))                                                   \
    X(avg_wait, INT, 4, 940, zevcol::value(245))                                                    \
    X(avg_waittm, INT, 4, 944, zevcol::value(246))                                                  \
    X(avg_timhld, INT, 4, 948, zevcol::value(247))                                                  \
    X(pct_used, INT, 4, 952, zevcol::value(248))                                                    \
    X(pct_max, INT, 4, 956, zevcol::value(249))                                                     \
    X(rte_create, INT, 4, 960, zevcol::rate(240))                                                   \
    X(rte_destry, INT, 4, 964, zevcol::rate(241))                                                   \
    X(rte_alloc, INT, 4, 968, zevcol::rate(242))                                                    \
    X(rte_tow, INT, 4, 972, zevcol::rate(243))                                                      \
    X(summary, INT, 4, 976, zevcol::value(17))                                                      \
    X(iltype, INT, 4, 980, zevcol::constant(3))                                                     \
    X(num_pscd, INT, 4, 984, zevcol::value(250))                                                    \
    X(rte_pscd, INT, 4, 988, zevcol::rate(250))                                                     \
    X(num_rtn, INT, 4, 992, zevcol::value(251))                                                     \
    X(rte_rtn, INT, 4, 996, zevcol::rate(251))                                                      \
    X(max_size, INT, 4, 1000, zevcol::value(252))                                                   \
    X(dummy_2, INT, 4, 1004, zevcol::reserved())                                                    \
    X(dummy_3, INT, 4, 1008, zevcol::reserved())                                                    \
    X(dummy_4, INT, 4, 1012, zevcol::reserved())                                                    \
    X(dummy_5, INT, 4, 1016, zevcol::reserved())                                                    \
    X(dummy_6, INT, 4, 1020, zevcol::reserved())                                                   

ZEV_TABLE_CLASSES(zevdbconp, ZEVDBCONP_COLUMNS, )
