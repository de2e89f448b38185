// ZEVORBR: one row per Object Request Broker sample of a monitored application server
// (concurrent requests, requests and their rate, reference lookup time), from the servers'
// ORB samples (type 70); the rows do not show the name the samples are filed under. See
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVORBR" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVORBR_COLUMNS(X)                                                                         \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(16))                                                   \
    X(orb_il, INT, 4, 536, zevcol::value(1250))                                                    \
    X(num_ccreqs, INT, 4, 540, zevcol::value(1251))                                                \
    X(num_reqs, INT, 4, 544, zevcol::value(1252))                                                  \
    X(rte_reqs, INT, 4, 548, zevcol::rate(1252))                                                   \
    X(ref_lookup, INT, 4, 552, zevcol::value(1253))

ZEV_TABLE_CLASSES(zevorbr, ZEVORBR_COLUMNS, )
