// ZEVWLMCL: one row per workload-management client sample of a monitored application
// server (outgoing requests, client cluster updates and their rates, response time), from
// the servers' WLM client samples (type 74); the rows do not show the name the samples are
// filed under. See ZEVTableTemplate.h for what the declaration generates and its ownership
// and locking.
// Trace and recovery component: the table id, "ZEVWLMCL" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVWLMCL_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(17))                                                   \
    X(wlmc_il, INT, 4, 536, zevcol::value(1280))                                                   \
    X(num_outreq, INT, 4, 540, zevcol::value(1289))                                                \
    X(rte_outreq, INT, 4, 544, zevcol::rate(1289))                                                 \
    X(num_ccupdt, INT, 4, 548, zevcol::value(1290))                                                \
    X(rte_ccupdt, INT, 4, 552, zevcol::rate(1290))                                                 \
    X(c_rsptime, INT, 4, 556, zevcol::value(1291))

ZEV_TABLE_CLASSES(zevwlmcl, ZEVWLMCL_COLUMNS, )
