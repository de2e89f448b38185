// ZEVEBOP: one row per EJB object pool of a container of a monitored application server,
// with the pool's counters, their rates, the average drain size and the pool size. Rows
// come from the servers' object-pool samples (type 4); see ZEVTableTemplate.h for what the
// declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVEBOP" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVEBOP_COLUMNS(X)                                                                         \
    ZEV_PREFIX_A(X)                                                                                \
    X(cont_name, CHAR, 64, 660, zevcol::stringKey(6))                                              \
    X(num_gets, INT, 4, 724, zevcol::value(122))                                                   \
    X(num_get_fn, INT, 4, 728, zevcol::value(123))                                                 \
    X(num_put, INT, 4, 732, zevcol::value(124))                                                    \
    X(num_put_ds, INT, 4, 736, zevcol::value(125))                                                 \
    X(num_drain, INT, 4, 740, zevcol::value(126))                                                  \
    X(avg_dr_sz, INT, 4, 744, zevcol::value(136))                                                  \
    X(pool_size, INT, 4, 748, zevcol::value(128))                                                  \
    X(rte_gets, INT, 4, 752, zevcol::rate(122))                                                    \
    X(rte_get_fn, INT, 4, 756, zevcol::rate(123))                                                  \
    X(rte_put, INT, 4, 760, zevcol::rate(124))                                                     \
    X(rte_put_ds, INT, 4, 764, zevcol::rate(125))                                                  \
    X(rte_drain, INT, 4, 768, zevcol::rate(126))                                                   \
    X(summary, INT, 4, 772, zevcol::value(17))                                                     \
    ZEV_ILTYPE_RESERVED(X, 6, 776)

ZEV_TABLE_CLASSES(zevebop, ZEVEBOP_COLUMNS, )
