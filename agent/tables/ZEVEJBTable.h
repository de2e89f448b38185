// ZEVEJB: one row per enterprise bean of a container of a monitored application server,
// with its life-cycle counts, method calls and bean-pool counters, from the servers' EJB
// samples (type 5). A ROWS limit cuts (and sorts) the rows of each subnode also without a
// sort column. See ZEVTableTemplate.h for what the declaration generates and its ownership
// and locking.
// Trace and recovery component: the table id, "ZEVEJB" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// Offsets run back to back from 660, where the A prefix ends, each being the previous offset plus
// its width (cont_name 668 + 64 = 732 for bean_name, 732 + 128 = 860 for bean_type). The list ends
// at 1016 + 4 = 1020, the 1020 in ZEVEJBTable.cpp's identity, so inserting a column moves every
// later offset and that number. Each rate(n) reads the same sample key as the value(n) of its
// count, with rte_mt_cal pairing with mthd_calls on 121. The pool columns share keys 122 to 126,
// 128 and 136 with ZEVEBOP.
#define ZEVEJB_COLUMNS(X)                                                                          \
    ZEV_PREFIX_A(X)                                                                                \
    X(bean_il, INT, 4, 660, zevcol::value(52))                                                      \
    X(bop_il, INT, 4, 664, zevcol::value(56))                                                       \
    X(cont_name, CHAR, 64, 668, zevcol::stringKey(6))                                               \
    X(bean_name, CHAR, 128, 732, zevcol::stringKey(7))                                              \
    X(bean_type, INT, 4, 860, zevcol::value(200))                                                   \
    X(num_create, INT, 4, 864, zevcol::value(201))                                                  \
    X(num_remove, INT, 4, 868, zevcol::value(202))                                                  \
    X(num_passiv, INT, 4, 872, zevcol::value(203))                                                  \
    X(num_activ, INT, 4, 876, zevcol::value(204))                                                   \
    X(num_load, INT, 4, 880, zevcol::value(205))                                                    \
    X(num_store, INT, 4, 884, zevcol::value(206))                                                   \
    X(num_instnt, INT, 4, 888, zevcol::value(207))                                                  \
    X(num_dstry, INT, 4, 892, zevcol::value(208))                                                   \
    X(num_bactiv, INT, 4, 896, zevcol::value(209))                                                  \
    X(num_blive, INT, 4, 900, zevcol::value(210))                                                   \
    X(mthd_rt, INT, 4, 904, zevcol::value(120))                                                     \
    X(mthd_calls, INT, 4, 908, zevcol::value(121))                                                  \
    X(mthd_load, INT, 4, 912, zevcol::value(211))                                                   \
    X(rte_create, INT, 4, 916, zevcol::rate(201))                                                   \
    X(rte_remove, INT, 4, 920, zevcol::rate(202))                                                   \
    X(rte_passiv, INT, 4, 924, zevcol::rate(203))                                                   \
    X(rte_activ, INT, 4, 928, zevcol::rate(204))                                                    \
    X(rte_load, INT, 4, 932, zevcol::rate(205))                                                     \
    X(rte_store, INT, 4, 936, zevcol::rate(206))                                                    \
    X(rte_instnt, INT, 4, 940, zevcol::rate(207))                                                   \
    X(rte_dstry, INT, 4, 944, zevcol::rate(208))                                                    \
    X(rte_mt_cal, INT, 4, 948, zevcol::rate(121))                                                   \
    X(num_gets, INT, 4, 952, zevcol::value(122))                                                    \
    X(num_get_fn, INT, 4, 956, zevcol::value(123))                                                  \
    X(num_put, INT, 4, 960, zevcol::value(124))                                                     \
    X(num_put_ds, INT, 4, 964, zevcol::value(125))                                                  \
    X(num_drain, INT, 4, 968, zevcol::value(126))                                                   \
    X(avg_dr_sz, INT, 4, 972, zevcol::value(136))                                                   \
    X(pool_size, INT, 4, 976, zevcol::value(128))                                                   \
    X(rte_gets, INT, 4, 980, zevcol::rate(122))                                                     \
    X(rte_get_fn, INT, 4, 984, zevcol::rate(123))                                                   \
    X(rte_put, INT, 4, 988, zevcol::rate(124))                                                      \
    X(rte_put_ds, INT, 4, 992, zevcol::rate(125))                                                   \
    X(rte_drain, INT, 4, 996, zevcol::rate(126))                                                    \
    X(iltype, INT, 4, 1000, zevcol::constant(7))                                                    \
    X(avg_cr_tim, INT, 4, 1004, zevcol::value(212))                                                 \
    X(avg_rm_tim, INT, 4, 1008, zevcol::value(213))                                                 \
    X(dummy_1, INT, 4, 1012, zevcol::reserved())                                                    \
    X(dummy_2, INT, 4, 1016, zevcol::reserved())                                                   

// The keyword order in ZEVEJBTable.cpp names every column of this list except the two name keys,
// iltype and the two reserved ones, 39 in all. It does not follow list order: rte_mt_cal sits
// among the pool rates and rte_dstry comes last. A column added here is therefore missing from
// that order unless it is added there too. ZEVEJBTable.cpp passes this same ZEVEJB_COLUMNS to
// ZEV_TABLE_DEFINE_ORDERED.
ZEV_TABLE_CLASSES(zevejb, ZEVEJB_COLUMNS, )
