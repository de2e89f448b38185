// ZEVTGSUM: one row per transaction gateway (host and port) and CICS server a monitored
// application server's data collector summarised (ECI, EPI and ESI requests, their rates and
// times, the overall count, time and average), from the servers' gateway summary samples
// (type 66). See ZEVTableTemplate.h for what the declaration generates and its ownership
// and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevtgsum {
// ECI, EPI and ESI requests (times): a count the sample does not hold counts 0; -1 only
// when it holds none of the three.
void tot_req(ZEVTableRowContext& context);
void tot_time(ZEVTableRowContext& context);
// tot_time / tot_req, truncated toward zero; 0 unless tot_req is above 0.
void avg_ctg(ZEVTableRowContext& context);
// "<host>,<port>,<CICS server>" from the whole names, cut to the column.
void full_name(ZEVTableRowContext& context);
}  // namespace zevtgsum

#define ZEVTGSUM_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(ctg_host, CHAR, 64, 532, zevcol::stringKey(1170))                                            \
    X(ctg_port, CHAR, 8, 596, zevcol::stringKey(1171))                                             \
    X(cics_servr, CHAR, 12, 604, zevcol::stringKey(1172))                                          \
    X(tot_req, INT, 4, 616, zevcol::computed(zevtgsum::tot_req))                                   \
    X(tot_time, INT, 4, 620, zevcol::computed(zevtgsum::tot_time))                                 \
    X(avg_ctg, INT, 4, 624, zevcol::computed(zevtgsum::avg_ctg))                                   \
    X(num_eci, INT, 4, 628, zevcol::value(1176))                                                   \
    X(eci_rate, INT, 4, 632, zevcol::rate(1176))                                                   \
    X(tot_ectime, INT, 4, 636, zevcol::value(1178))                                                \
    X(avg_ectime, INT, 4, 640, zevcol::percent(1178))                                              \
    X(num_epi, INT, 4, 644, zevcol::value(1180))                                                   \
    X(epi_rate, INT, 4, 648, zevcol::rate(1180))                                                   \
    X(tot_eptime, INT, 4, 652, zevcol::value(1182))                                                \
    X(avg_eptime, INT, 4, 656, zevcol::percent(1182))                                              \
    X(num_esi, INT, 4, 660, zevcol::value(1184))                                                   \
    X(esi_rate, INT, 4, 664, zevcol::rate(1184))                                                   \
    X(tot_estime, INT, 4, 668, zevcol::value(1186))                                                \
    X(avg_estime, INT, 4, 672, zevcol::percent(1186))                                              \
    X(pid, INT, 4, 676, zevcol::value(4))                                                          \
    X(full_name, CHAR, 128, 680, zevcol::computed(zevtgsum::full_name))

ZEV_TABLE_CLASSES(zevtgsum, ZEVTGSUM_COLUMNS, )
