// ZEVTHRDP: one row per thread pool of a monitored application server, summary and
// per-pool samples alike, from the servers' thread-pool samples (type 73). See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVTHRDP" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVTHRDP_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(thrdp_name, CHAR, 256, 532, zevcol::stringKey(1295))                                         \
    X(iltype, INT, 4, 788, zevcol::constant(11))                                                   \
    X(thrdp_il, INT, 4, 792, zevcol::value(92))                                                    \
    X(summary, INT, 4, 796, zevcol::value(17))                                                     \
    X(num_create, INT, 4, 800, zevcol::value(87))                                                  \
    X(rte_create, INT, 4, 804, zevcol::rate(87))                                                   \
    X(num_destry, INT, 4, 808, zevcol::value(88))                                                  \
    X(rte_destry, INT, 4, 812, zevcol::rate(88))                                                   \
    X(num_actthr, INT, 4, 816, zevcol::value(89))                                                  \
    X(pool_size, INT, 4, 820, zevcol::value(90))                                                   \
    X(pct_timmax, INT, 4, 824, zevcol::value(91))                                                  \
    X(avg_inact, INT, 4, 828, zevcol::value(93))                                                   \
    X(max_size, INT, 4, 832, zevcol::value(1296))

ZEV_TABLE_CLASSES(zevthrdp, ZEVTHRDP_COLUMNS, )
