// ZEVWLMSR: one row per workload-management server sample of a monitored application
// server (incoming requests by affinity, cluster updates, clients serviced, concurrent
// requests, response time and weight), from the servers' WLM server samples (type 75); the
// rows do not show the name the samples are filed under. See ZEVTableTemplate.h for what the
// declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVWLMSR" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVWLMSR_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(iltype, INT, 4, 532, zevcol::constant(17))                                                   \
    X(wlms_il, INT, 4, 536, zevcol::value(1280))                                                   \
    X(num_inreqs, INT, 4, 540, zevcol::value(1281))                                                \
    X(rte_inreqs, INT, 4, 544, zevcol::rate(1281))                                                 \
    X(num_isareq, INT, 4, 548, zevcol::value(1282))                                                \
    X(rte_isareq, INT, 4, 552, zevcol::rate(1282))                                                 \
    X(num_inareq, INT, 4, 556, zevcol::value(1283))                                                \
    X(rte_inareq, INT, 4, 560, zevcol::rate(1283))                                                 \
    X(num_nwlmr, INT, 4, 564, zevcol::value(1284))                                                 \
    X(rte_nwlmr, INT, 4, 568, zevcol::rate(1284))                                                  \
    X(num_scupdt, INT, 4, 572, zevcol::value(1285))                                                \
    X(rte_scupdt, INT, 4, 576, zevcol::rate(1285))                                                 \
    X(num_wlmcs, INT, 4, 580, zevcol::value(1286))                                                 \
    X(rte_wlmcs, INT, 4, 584, zevcol::rate(1286))                                                  \
    X(num_creqs, INT, 4, 588, zevcol::value(1287))                                                 \
    X(s_rsptime, INT, 4, 592, zevcol::value(1288))                                                 \
    X(srv_weight, INT, 4, 596, zevcol::value(1292))

ZEV_TABLE_CLASSES(zevwlmsr, ZEVWLMSR_COLUMNS, )
