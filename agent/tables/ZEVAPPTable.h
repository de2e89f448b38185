// ZEVAPP: one row per web application of a virtual host of a monitored application server,
// from the servers' web-application samples (type 8). See ZEVTableTemplate.h for what the
// declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVAPP" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVAPP_COLUMNS(X)                                                                          \
    ZEV_PREFIX_A(X)                                                                                \
    X(vhost_name, CHAR, 64, 660, zevcol::stringKey(267))                                            \
    X(appl_name, CHAR, 128, 724, zevcol::stringKey(9))                                              \
    X(num_errors, INT, 4, 852, zevcol::value(260))                                                  \
    X(num_req, INT, 4, 856, zevcol::value(261))                                                     \
    X(avg_creq, INT, 4, 860, zevcol::value(262))                                                    \
    X(avg_rt, INT, 4, 864, zevcol::value(263))                                                      \
    X(rte_errors, INT, 4, 868, zevcol::rate(260))                                                   \
    X(rte_req, INT, 4, 872, zevcol::rate(261))                                                      \
    X(num_svrlt, INT, 4, 876, zevcol::value(265))                                                   \
    X(num_reload, INT, 4, 880, zevcol::value(266))                                                  \
    X(summary, INT, 4, 884, zevcol::value(17))                                                      \
    X(iltype, INT, 4, 888, zevcol::constant(4))                                                     \
    X(web_il, INT, 4, 892, zevcol::value(268))                                                      \
    X(websub_il, INT, 4, 896, zevcol::value(269))                                                   \
    ZEV_RESERVED_6(X, 900)

ZEV_TABLE_CLASSES(zevapp, ZEVAPP_COLUMNS, )
