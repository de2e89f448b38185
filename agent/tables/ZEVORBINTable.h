// ZEVORBIN: one row per interceptor of the Object Request Broker of a monitored application
// server, summary and per-interceptor samples alike, with its processing time, from the
// servers' ORB interceptor samples (type 71). See ZEVTableTemplate.h for what the
// declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVORBIN" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVORBIN_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(16))                                                   \
    X(orb_il, INT, 4, 536, zevcol::value(1250))                                                    \
    X(iceptr_nam, CHAR, 256, 540, zevcol::stringKey(1254))                                         \
    X(proc_time, INT, 4, 796, zevcol::value(1255))                                                 \
    X(summary, INT, 4, 800, zevcol::value(17))

ZEV_TABLE_CLASSES(zevorbin, ZEVORBIN_COLUMNS, )
