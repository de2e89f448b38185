// ZEVEJBMTD: one row per method of an enterprise bean of a container of a monitored
// application server, from the servers' EJB-method samples (type 6): calls, response time
// and the call rate, and the bean and method names joined as one. See ZEVTableTemplate.h for
// what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVEJBMTD" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevejbmtd {
// The whole bean name, a full stop and the whole method name, cut to the column.
void full_name(ZEVTableRowContext& context);
}  // namespace zevejbmtd

#define ZEVEJBMTD_COLUMNS(X)                                                                       \
    ZEV_PREFIX_A(X)                                                                                \
    X(beanm_il, INT, 4, 660, zevcol::value(53))                                                    \
    X(cont_name, CHAR, 64, 664, zevcol::stringKey(6))                                              \
    X(bean_name, CHAR, 128, 728, zevcol::stringKey(7))                                             \
    X(mthd_name, CHAR, 128, 856, zevcol::stringKey(11))                                            \
    X(full_name, CHAR, 128, 984, zevcol::computed(zevejbmtd::full_name))                           \
    X(num_calls, INT, 4, 1112, zevcol::value(220))                                                 \
    X(rt, INT, 4, 1116, zevcol::value(120))                                                        \
    X(rte_calls, INT, 4, 1120, zevcol::rate(220))                                                  \
    ZEV_ILTYPE_RESERVED(X, 8, 1124)

ZEV_TABLE_CLASSES(zevejbmtd, ZEVEJBMTD_COLUMNS, )
