// ZEVSERVLT: one row per servlet or JSP page of a web application of a virtual host of a
// monitored application server, from the servers' servlet samples (type 9): requests,
// errors, response time and concurrency, their rates, the load time and the servlet type.
// See ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVSERVLT" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevservlt {
// The load time (Java milliseconds) as a 16-character stamp; blanks when it is unknown.
void load_time(ZEVTableRowContext& context);
}  // namespace zevservlt

#define ZEVSERVLT_COLUMNS(X)                                                                       \
    ZEV_PREFIX_A(X)                                                                                \
    X(serve_il, INT, 4, 660, zevcol::value(57))                                                    \
    X(vhost_name, CHAR, 64, 664, zevcol::stringKey(267))                                           \
    X(appl_name, CHAR, 128, 728, zevcol::stringKey(9))                                             \
    X(svlt_name, CHAR, 128, 856, zevcol::stringKey(270))                                           \
    X(jspp_name, CHAR, 128, 984, zevcol::stringKey(271))                                           \
    X(num_errors, INT, 4, 1112, zevcol::value(260))                                                \
    X(num_req, INT, 4, 1116, zevcol::value(261))                                                   \
    X(avg_creq, INT, 4, 1120, zevcol::value(262))                                                  \
    X(avg_rt, INT, 4, 1124, zevcol::value(263))                                                    \
    X(load_time, CHAR, 16, 1128, zevcol::computed(zevservlt::load_time))                           \
    X(rte_errors, INT, 4, 1144, zevcol::rate(260))                                                 \
    X(rte_req, INT, 4, 1148, zevcol::rate(261))                                                    \
    X(svlt_type, INT, 4, 1152, zevcol::value(272))                                                 \
    ZEV_ILTYPE_RESERVED(X, 4, 1156)

ZEV_TABLE_CLASSES(zevservlt, ZEVSERVLT_COLUMNS, )
