// ZEVCONTNR: one row per EJB container of a monitored application server, with its method
// calls and the counts of its stateless, entity and stateful beans and of all beans, from
// the servers' container samples (type 2). A ROWS limit cuts (and sorts) the rows of each
// subnode also without a sort column. See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVCONTNR" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// The offsets run contiguously from 660, where the A prefix ends; cont_name's 64 bytes fill 660 to
// 724. The reserved dummy_2 to dummy_6 end at 996, the size in zevcontnrIdentity. Every column
// after cont_name except iltype and the dummies is named in zevcontnrKeywordOrder, but in another
// order. cont_il is last here and first there, and rte_mt_cal sits among the stateless columns
// here. Keyword names must match these spellings exactly, avt_eb_ml included. Each rte_ column
// takes the rate of its count's number, for example rte_mt_cal is rate(121), the same number as
// mthd_calls. mthd_rt and the averages have no rate.
#define ZEVCONTNR_COLUMNS(X)                                                                       \
    ZEV_PREFIX_A(X)                                                                                \
    X(cont_name, CHAR, 64, 660, zevcol::stringKey(6))                                               \
    X(mthd_rt, INT, 4, 724, zevcol::value(120))                                                     \
    X(mthd_calls, INT, 4, 728, zevcol::value(121))                                                  \
    X(avg_sl_liv, INT, 4, 732, zevcol::value(150))                                                  \
    X(avg_sl_ml, INT, 4, 736, zevcol::value(151))                                                   \
    X(num_sl_in, INT, 4, 740, zevcol::value(152))                                                   \
    X(num_sl_ds, INT, 4, 744, zevcol::value(153))                                                   \
    X(rte_mt_cal, INT, 4, 748, zevcol::rate(121))                                                   \
    X(rte_sl_in, INT, 4, 752, zevcol::rate(152))                                                    \
    X(rte_sl_ds, INT, 4, 756, zevcol::rate(153))                                                    \
    X(avg_eb_liv, INT, 4, 760, zevcol::value(154))                                                  \
    X(avg_eb_act, INT, 4, 764, zevcol::value(155))                                                  \
    X(avt_eb_ml, INT, 4, 768, zevcol::value(156))                                                   \
    X(num_eb_in, INT, 4, 772, zevcol::value(157))                                                   \
    X(num_eb_ds, INT, 4, 776, zevcol::value(158))                                                   \
    X(num_eb_cr, INT, 4, 780, zevcol::value(159))                                                   \
    X(num_eb_rm, INT, 4, 784, zevcol::value(160))                                                   \
    X(num_eb_act, INT, 4, 788, zevcol::value(161))                                                  \
    X(num_eb_pas, INT, 4, 792, zevcol::value(162))                                                  \
    X(num_eb_lod, INT, 4, 796, zevcol::value(163))                                                  \
    X(num_eb_sto, INT, 4, 800, zevcol::value(164))                                                  \
    X(rte_eb_in, INT, 4, 804, zevcol::rate(157))                                                    \
    X(rte_eb_ds, INT, 4, 808, zevcol::rate(158))                                                    \
    X(rte_eb_cr, INT, 4, 812, zevcol::rate(159))                                                    \
    X(rte_eb_rm, INT, 4, 816, zevcol::rate(160))                                                    \
    X(rte_eb_act, INT, 4, 820, zevcol::rate(161))                                                   \
    X(rte_eb_pas, INT, 4, 824, zevcol::rate(162))                                                   \
    X(rte_eb_lod, INT, 4, 828, zevcol::rate(163))                                                   \
    X(rte_eb_sto, INT, 4, 832, zevcol::rate(164))                                                   \
    X(avg_sf_liv, INT, 4, 836, zevcol::value(165))                                                  \
    X(avg_sf_act, INT, 4, 840, zevcol::value(166))                                                  \
    X(avg_sf_ml, INT, 4, 844, zevcol::value(167))                                                   \
    X(num_sf_in, INT, 4, 848, zevcol::value(168))                                                   \
    X(num_sf_ds, INT, 4, 852, zevcol::value(169))                                                   \
    X(num_sf_cr, INT, 4, 856, zevcol::value(170))                                                   \
    X(num_sf_rm, INT, 4, 860, zevcol::value(171))                                                   \
    X(num_sf_act, INT, 4, 864, zevcol::value(172))                                                  \
    X(num_sf_pas, INT, 4, 868, zevcol::value(173))                                                  \
    X(rte_sf_in, INT, 4, 872, zevcol::rate(168))                                                    \
    X(rte_sf_ds, INT, 4, 876, zevcol::rate(169))                                                    \
    X(rte_sf_cr, INT, 4, 880, zevcol::rate(170))                                                    \
    X(rte_sf_rm, INT, 4, 884, zevcol::rate(171))                                                    \
    X(rte_sf_act, INT, 4, 888, zevcol::rate(172))                                                   \
    X(rte_sf_pas, INT, 4, 892, zevcol::rate(173))                                                   \
    X(summary, INT, 4, 896, zevcol::value(17))                                                      \
    X(iltype, INT, 4, 900, zevcol::constant(7))                                                     \
    X(avg_cr_tim, INT, 4, 904, zevcol::value(212))                                                  \
    X(avg_rm_tim, INT, 4, 908, zevcol::value(213))                                                  \
    X(num_to_cr, INT, 4, 912, zevcol::value(174))                                                   \
    X(num_to_rm, INT, 4, 916, zevcol::value(175))                                                   \
    X(num_to_act, INT, 4, 920, zevcol::value(176))                                                  \
    X(num_to_pas, INT, 4, 924, zevcol::value(177))                                                  \
    X(num_to_in, INT, 4, 928, zevcol::value(178))                                                   \
    X(num_to_ds, INT, 4, 932, zevcol::value(179))                                                   \
    X(avg_to_act, INT, 4, 936, zevcol::value(180))                                                  \
    X(avg_to_liv, INT, 4, 940, zevcol::value(181))                                                  \
    X(avg_to_ml, INT, 4, 944, zevcol::value(182))                                                   \
    X(rte_to_cr, INT, 4, 948, zevcol::rate(174))                                                    \
    X(rte_to_rm, INT, 4, 952, zevcol::rate(175))                                                    \
    X(rte_to_act, INT, 4, 956, zevcol::rate(176))                                                   \
    X(rte_to_pas, INT, 4, 960, zevcol::rate(177))                                                   \
    X(rte_to_in, INT, 4, 964, zevcol::rate(178))                                                    \
    X(rte_to_ds, INT, 4, 968, zevcol::rate(179))                                                    \
    X(cont_il, INT, 4, 972, zevcol::value(59))                                                      \
    X(dummy_2, INT, 4, 976, zevcol::reserved())                                                     \
    X(dummy_3, INT, 4, 980, zevcol::reserved())                                                     \
    X(dummy_4, INT, 4, 984, zevcol::reserved())                                                     \
    X(dummy_5, INT, 4, 988, zevcol::reserved())                                                     \
    X(dummy_6, INT, 4, 992, zevcol::reserved())                                                    

// The empty third argument makes ZEVCONTNR pulled only. Its rows are sorted and cut by the
// SortOnRowLimit set in the identity, and buildQueryAnchor is defined in ZEVCONTNRTable.cpp.
ZEV_TABLE_CLASSES(zevcontnr, ZEVCONTNR_COLUMNS, )
