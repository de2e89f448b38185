// ZEVMQSAC: one row per MQ (JMS) destination a monitored application server's applications
// used in the last collection interval (gets, puts, browses, their rates and times), from the
// servers' MQ access samples (type 35). See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVMQSAC" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevmqsac {
// Get, put and browse time: a total the sample does not hold counts 0; -1 only when it
// holds none of the three.
void tot_time(ZEVTableRowContext& context);
// "<queue manager>/<queue>" from the whole names, cut to the column.
void full_name(ZEVTableRowContext& context);
}  // namespace zevmqsac

#define ZEVMQSAC_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(qmgr_name, CHAR, 48, 532, zevcol::stringKey(800))                                            \
    X(queue_name, CHAR, 48, 580, zevcol::stringKey(801))                                           \
    X(tot_time, INT, 4, 628, zevcol::computed(zevmqsac::tot_time))                                 \
    X(num_get, INT, 4, 632, zevcol::value(802))                                                    \
    X(get_rate, INT, 4, 636, zevcol::rate(802))                                                    \
    X(tot_gtime, INT, 4, 640, zevcol::value(805))                                                  \
    X(avg_gtime, INT, 4, 644, zevcol::percent(805))                                                \
    X(num_put, INT, 4, 648, zevcol::value(803))                                                    \
    X(put_rate, INT, 4, 652, zevcol::rate(803))                                                    \
    X(tot_ptime, INT, 4, 656, zevcol::value(806))                                                  \
    X(avg_ptime, INT, 4, 660, zevcol::percent(806))                                                \
    X(num_browse, INT, 4, 664, zevcol::value(804))                                                 \
    X(brow_rate, INT, 4, 668, zevcol::rate(804))                                                   \
    X(tot_btime, INT, 4, 672, zevcol::value(807))                                                  \
    X(avg_btime, INT, 4, 676, zevcol::percent(807))                                                \
    X(pid, INT, 4, 680, zevcol::value(4))                                                          \
    X(full_name, CHAR, 100, 684, zevcol::computed(zevmqsac::full_name))                            \
    X(type, INT, 4, 784, zevcol::value(808))

ZEV_TABLE_CLASSES(zevmqsac, ZEVMQSAC_COLUMNS, )
