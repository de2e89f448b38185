// ZEVCACHT: one row per cache template of the dynamic caches of a monitored application
// server (hits, invalidations, misses and requests with their rates), summary and
// per-template samples alike, from the servers' cache-template samples (type 68). ref_num
// numbers the rows of each subnode's pass. See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// Each entry gives a name, a type, a byte size, an offset and its source. The offsets run
// contiguously from 532, where the B prefix ends, and cachet_nam's 256 bytes fill 544 to 800.
// ref_num ends at 928, the size given in zevcachtIdentity, so adding or resizing a column moves
// that end. Each rte_ column takes zevcol::rate of the same number as its num_ column, for example
// rte_dishit is rate(1206) and num_dishit is value(1206). num_create and pct_used have no rate.
// The numbers skip 1218, and rates is always the constant 0.
#define ZEVCACHT_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(14))                                                   \
    X(cachet_il, INT, 4, 536, zevcol::value(1200))                                                 \
    X(summary, INT, 4, 540, zevcol::value(17))                                                     \
    X(cachet_nam, CHAR, 256, 544, zevcol::stringKey(1205))                                         \
    X(num_dishit, INT, 4, 800, zevcol::value(1206))                                                \
    X(rte_dishit, INT, 4, 804, zevcol::rate(1206))                                                 \
    X(num_memhit, INT, 4, 808, zevcol::value(1207))                                                \
    X(rte_memhit, INT, 4, 812, zevcol::rate(1207))                                                 \
    X(num_remhit, INT, 4, 816, zevcol::value(1208))                                                \
    X(rte_remhit, INT, 4, 820, zevcol::rate(1208))                                                 \
    X(num_expinv, INT, 4, 824, zevcol::value(1209))                                                \
    X(rte_expinv, INT, 4, 828, zevcol::rate(1209))                                                 \
    X(num_lruinv, INT, 4, 832, zevcol::value(1210))                                                \
    X(rte_lruinv, INT, 4, 836, zevcol::rate(1210))                                                 \
    X(num_tout, INT, 4, 840, zevcol::value(1211))                                                  \
    X(rte_tout, INT, 4, 844, zevcol::rate(1211))                                                   \
    X(num_create, INT, 4, 848, zevcol::value(1212))                                                \
    X(num_misses, INT, 4, 852, zevcol::value(1213))                                                \
    X(rte_misses, INT, 4, 856, zevcol::rate(1213))                                                 \
    X(num_creqs, INT, 4, 860, zevcol::value(1214))                                                 \
    X(rte_creqs, INT, 4, 864, zevcol::rate(1214))                                                  \
    X(num_jvmreq, INT, 4, 868, zevcol::value(1215))                                                \
    X(rte_jvmreq, INT, 4, 872, zevcol::rate(1215))                                                 \
    X(num_meminv, INT, 4, 876, zevcol::value(1216))                                                \
    X(rte_meminv, INT, 4, 880, zevcol::rate(1216))                                                 \
    X(num_disinv, INT, 4, 884, zevcol::value(1217))                                                \
    X(rte_disinv, INT, 4, 888, zevcol::rate(1217))                                                 \
    X(num_locinv, INT, 4, 892, zevcol::value(1219))                                                \
    X(rte_locinv, INT, 4, 896, zevcol::rate(1219))                                                 \
    X(num_reminv, INT, 4, 900, zevcol::value(1220))                                                \
    X(rte_reminv, INT, 4, 904, zevcol::rate(1220))                                                 \
    X(num_rcreat, INT, 4, 908, zevcol::value(1221))                                                \
    X(rte_rcreat, INT, 4, 912, zevcol::rate(1221))                                                 \
    X(rates, INT, 4, 916, zevcol::constant(0))                                                     \
    X(pct_used, INT, 4, 920, zevcol::value(1222))                                                  \
    X(ref_num, INT, 4, 924, zevcol::rowNumber(zevcol::PerPass))

// The empty third argument makes ZEVCACHT pulled only, unlike ZEVASERR's ZEV_TABLE_PUSHED.
// buildQueryAnchor for the generated zev_zevcacht_agent is defined in ZEVCACHTTable.cpp.
ZEV_TABLE_CLASSES(zevcacht, ZEVCACHT_COLUMNS, )
