// ZEVJ2C: one row per J2C connection pool (connection factory) of a monitored application
// server, summary and per-factory samples alike, from the servers' J2C connection-pool
// samples (type 69). row_num numbers the rows of each subnode's pass. See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVJ2C" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVJ2C_COLUMNS(X)                                                                          \
    ZEV_PREFIX_B(X)                                                                                \
    X(cfact_name, CHAR, 256, 532, zevcol::stringKey(1245))                                         \
    X(iltype, INT, 4, 788, zevcol::constant(15))                                                   \
    X(j2c_il, INT, 4, 792, zevcol::value(1230))                                                    \
    X(summary, INT, 4, 796, zevcol::value(17))                                                     \
    X(num_mgcon, INT, 4, 800, zevcol::value(1231))                                                 \
    X(num_conn, INT, 4, 804, zevcol::value(1232))                                                  \
    X(num_create, INT, 4, 808, zevcol::value(1233))                                                \
    X(rte_create, INT, 4, 812, zevcol::rate(1233))                                                 \
    X(num_destry, INT, 4, 816, zevcol::value(1234))                                                \
    X(rte_destry, INT, 4, 820, zevcol::rate(1234))                                                 \
    X(num_alloc, INT, 4, 824, zevcol::value(1235))                                                 \
    X(rte_alloc, INT, 4, 828, zevcol::rate(1235))                                                  \
    X(num_freed, INT, 4, 832, zevcol::value(1236))                                                 \
    X(rte_freed, INT, 4, 836, zevcol::rate(1236))                                                  \
    X(num_tout, INT, 4, 840, zevcol::value(1237))                                                  \
    X(rte_tout, INT, 4, 844, zevcol::rate(1237))                                                   \
    X(free_psize, INT, 4, 848, zevcol::value(1238))                                                \
    X(pool_size, INT, 4, 852, zevcol::value(1239))                                                 \
    X(avg_waiter, INT, 4, 856, zevcol::value(1240))                                                \
    X(perc_used, INT, 4, 860, zevcol::value(1241))                                                 \
    X(perc_maxed, INT, 4, 864, zevcol::value(1242))                                                \
    X(avg_wait, INT, 4, 868, zevcol::value(1243))                                                  \
    X(avg_use, INT, 4, 872, zevcol::value(1244))                                                   \
    X(row_num, INT, 4, 876, zevcol::rowNumber(zevcol::PerPass))              \
    X(max_size, INT, 4, 880, zevcol::value(1246))

ZEV_TABLE_CLASSES(zevj2c, ZEVJ2C_COLUMNS, )
