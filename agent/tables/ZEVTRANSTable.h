// ZEVTRANS: one row per transaction sample (type 3) of a container name of a monitored
// application server: transactions begun, committed, rolled back and timed out, global and
// local, their durations and rates. The local transactions' counters carry rates of factor 1,
// their global twins factor 1000 (the key table decides). See ZEVTableTemplate.h for what
// the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVTRANS" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// Each entry gives the column's name, type, width, byte offset and value source. Offsets run back
// to back from 660, where ZEV_PREFIX_A ends, each being the previous offset plus its width:
// cont_name at 664 is 64 wide, so num_trans starts at 728, and rte_lt_to at 888 ends the row at
// 892, the length ZEVTRANSTable.cpp puts in the identity. Adding or widening a column shifts every
// later offset and that length.
#define ZEVTRANS_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(trans_il, INT, 4, 660, zevcol::value(54))                                                     \
    X(cont_name, CHAR, 64, 664, zevcol::stringKey(6))                                               \
    X(num_trans, INT, 4, 728, zevcol::value(129))                                                   \
    X(num_commit, INT, 4, 732, zevcol::value(130))                                                  \
    X(num_rb, INT, 4, 736, zevcol::value(131))                                                      \
    X(avg_trans, INT, 4, 740, zevcol::value(132))                                                   \
    X(avg_dur, INT, 4, 744, zevcol::value(133))                                                     \
    X(num_bpt, INT, 4, 748, zevcol::value(134))                                                     \
    X(num_mpt, INT, 4, 752, zevcol::value(135))                                                     \
    X(rte_trans, INT, 4, 756, zevcol::rate(129))                                                    \
    X(rte_commit, INT, 4, 760, zevcol::rate(130))                                                   \
    X(rte_rb, INT, 4, 764, zevcol::rate(131))                                                       \
    X(summary, INT, 4, 768, zevcol::value(17))                                                      \
    X(iltype, INT, 4, 772, zevcol::constant(5))                                                     \
    X(gl_tr_beg, INT, 4, 776, zevcol::value(370))                                                   \
    X(gl_tr_inv, INT, 4, 780, zevcol::value(371))                                                   \
    X(lc_tr_beg, INT, 4, 784, zevcol::value(372))                                                   \
    X(rte_gt_beg, INT, 4, 788, zevcol::rate(370))                                                   \
    X(rte_gt_inv, INT, 4, 792, zevcol::rate(371))                                                   \
    X(rte_lt_beg, INT, 4, 796, zevcol::rate(372))                                                   \
    X(act_gl_trn, INT, 4, 800, zevcol::value(373))                                                  \
    X(act_lc_trn, INT, 4, 804, zevcol::value(374))                                                  \
    X(gl_tr_dur, INT, 4, 808, zevcol::value(375))                                                   \
    X(lc_tr_dur, INT, 4, 812, zevcol::value(376))                                                   \
    X(gl_bc_dur, INT, 4, 816, zevcol::value(377))                                                   \
    X(gl_pr_dur, INT, 4, 820, zevcol::value(378))                                                   \
    X(gl_cm_dur, INT, 4, 824, zevcol::value(379))                                                   \
    X(lc_bc_dur, INT, 4, 828, zevcol::value(380))                                                   \
    X(lc_cm_dur, INT, 4, 832, zevcol::value(381))                                                   \
    X(num_opt, INT, 4, 836, zevcol::value(382))                                                     \
    X(gl_tr_com, INT, 4, 840, zevcol::value(383))                                                   \
    X(lc_tr_com, INT, 4, 844, zevcol::value(384))                                                   \
    X(gl_tr_rb, INT, 4, 848, zevcol::value(385))                                                    \
    X(lc_tr_rb, INT, 4, 852, zevcol::value(386))                                                    \
    X(gl_tr_to, INT, 4, 856, zevcol::value(387))                                                    \
    X(lc_tr_to, INT, 4, 860, zevcol::value(388))                                                    \
    X(rte_opt, INT, 4, 864, zevcol::rate(382))                                                      \
    X(rte_gt_com, INT, 4, 868, zevcol::rate(383))                                                   \
    X(rte_lt_com, INT, 4, 872, zevcol::rate(384))                                                   \
    X(rte_gt_rb, INT, 4, 876, zevcol::rate(385))                                                    \
    X(rte_lt_rb, INT, 4, 880, zevcol::rate(386))                                                    \
    X(rte_gt_to, INT, 4, 884, zevcol::rate(387))                                                    \
    X(rte_lt_to, INT, 4, 888, zevcol::rate(388))                                                   

// Generates the zevtrans classes from the column list above, among them zev_zevtrans_agent, whose
// buildQueryAnchor ZEVTRANSTable.cpp defines.
ZEV_TABLE_CLASSES(zevtrans, ZEVTRANS_COLUMNS, )
