// ZEVCACHE: one row per dynamic cache of a monitored application server, with its sizes and
// its timeout invalidations, from the servers' cache samples (type 67). See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVCACHE_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(14))                                                   \
    X(cache_il, INT, 4, 536, zevcol::value(1200))                                                  \
    X(max_size, INT, 4, 540, zevcol::value(1201))                                                  \
    X(cache_size, INT, 4, 544, zevcol::value(1202))                                                \
    X(total_tout, INT, 4, 548, zevcol::value(1203))                                                \
    X(rte_ttout, INT, 4, 552, zevcol::rate(1203))

ZEV_TABLE_CLASSES(zevcache, ZEVCACHE_COLUMNS, )
