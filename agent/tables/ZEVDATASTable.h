// ZEVDATAS: one row per data source a monitored application server's workload analysis has
// seen in use (connections, queries, updates, their rates and waiting times), from the
// servers' data-source samples (type 34). See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVDATAS" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevdatas {
// Connection wait plus query and update time: a total the sample does not hold counts 0;
// -1 only when it holds none of the three.
void tot_wait(ZEVTableRowContext& context);
}  // namespace zevdatas

#define ZEVDATAS_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(name, CHAR, 256, 532, zevcol::stringKey(8))                                                  \
    X(prod_name, CHAR, 128, 788, zevcol::stringKey(781))                                           \
    X(prod_ver, CHAR, 128, 916, zevcol::stringKey(782))                                            \
    X(tot_wait, INT, 4, 1044, zevcol::computed(zevdatas::tot_wait))                                \
    X(num_conn, INT, 4, 1048, zevcol::value(783))                                                  \
    X(conn_rate, INT, 4, 1052, zevcol::rate(783))                                                  \
    X(tot_cwait, INT, 4, 1056, zevcol::value(784))                                                 \
    X(avg_cwait, INT, 4, 1060, zevcol::percent(784))                                               \
    X(max_cwait, INT, 4, 1064, zevcol::value(785))                                                 \
    X(num_query, INT, 4, 1068, zevcol::value(786))                                                 \
    X(qry_rate, INT, 4, 1072, zevcol::rate(786))                                                   \
    X(tot_qresp, INT, 4, 1076, zevcol::value(787))                                                 \
    X(avg_qresp, INT, 4, 1080, zevcol::percent(787))                                               \
    X(num_update, INT, 4, 1084, zevcol::value(788))                                                \
    X(upd_rate, INT, 4, 1088, zevcol::rate(788))                                                   \
    X(tot_uresp, INT, 4, 1092, zevcol::value(789))                                                 \
    X(avg_uresp, INT, 4, 1096, zevcol::percent(789))                                               \
    X(pid, INT, 4, 1100, zevcol::value(4))

ZEV_TABLE_CLASSES(zevdatas, ZEVDATAS_COLUMNS, )
