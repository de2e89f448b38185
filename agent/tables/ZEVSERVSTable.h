// ZEVSERVS: one row per web application's servlet sessions of a monitored application
// server (sessions created, invalidated, active and live, the external store's times and
// sizes, the serialised session sizes, the time since the last activation), summary and
// per-application samples alike, from the servers' servlet-sessions samples (type 72). See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVSERVS" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#include <string>

namespace zevservs {
// The time since the last activation, as hours:minutes:seconds.milliseconds of whole
// seconds (the milliseconds always 000), hours as many digits as they take.
void lact_time(ZEVTableRowContext& context);
// The text of lact_time for a key value in milliseconds; a negative value reads as 0.
std::string lastActivationText(long long milliseconds);
}  // namespace zevservs

#define ZEVSERVS_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(18))                                                   \
    X(servses_il, INT, 4, 536, zevcol::value(58))                                                  \
    X(wappl_name, CHAR, 256, 540, zevcol::stringKey(9))                                            \
    X(summary, INT, 4, 796, zevcol::value(17))                                                     \
    X(num_screat, INT, 4, 800, zevcol::value(1258))                                                \
    X(rte_screat, INT, 4, 804, zevcol::rate(1258))                                                 \
    X(num_sinval, INT, 4, 808, zevcol::value(1259))                                                \
    X(rte_sinval, INT, 4, 812, zevcol::rate(1259))                                                 \
    X(avg_slifet, INT, 4, 816, zevcol::value(1260))                                                \
    X(avg_actses, INT, 4, 820, zevcol::value(1261))                                                \
    X(avg_livses, INT, 4, 824, zevcol::value(1262))                                                \
    X(num_norm, INT, 4, 828, zevcol::value(1263))                                                  \
    X(rte_norm, INT, 4, 832, zevcol::rate(1263))                                                   \
    X(num_cdisc, INT, 4, 836, zevcol::value(1264))                                                 \
    X(rte_cdisc, INT, 4, 840, zevcol::rate(1264))                                                  \
    X(read_time, INT, 4, 844, zevcol::value(1265))                                                 \
    X(read_size, INT, 4, 848, zevcol::value(1266))                                                 \
    X(write_time, INT, 4, 852, zevcol::value(1267))                                                \
    X(write_size, INT, 4, 856, zevcol::value(1268))                                                \
    X(num_affbrk, INT, 4, 860, zevcol::value(1269))                                                \
    X(rte_affbrk, INT, 4, 864, zevcol::rate(1269))                                                 \
    X(lact_time, CHAR, 16, 868, zevcol::computed(zevservs::lact_time))                             \
    X(num_nosesr, INT, 4, 884, zevcol::value(1277))                                                \
    X(rte_nosesr, INT, 4, 888, zevcol::rate(1277))                                                 \
    X(tot_sess, INT, 4, 892, zevcol::value(1271))                                                  \
    X(avg_sess, INT, 4, 896, zevcol::value(1272))                                                  \
    X(min_sess, INT, 4, 900, zevcol::value(1273))                                                  \
    X(max_sess, INT, 4, 904, zevcol::value(1274))

ZEV_TABLE_CLASSES(zevservs, ZEVSERVS_COLUMNS, )
