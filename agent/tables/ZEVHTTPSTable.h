// ZEVHTTPS: one row per HTTP session of a web application in a monitored application
// server, as the data collector's workload analysis reports it (sample type 33): its
// workload, user and address, object counts and sizes, creation and last-access times, and
// the row's number within its pass. A session id is a credential: the rows show it, every
// trace copy and dump of a row masks it. See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVHTTPS" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVHTTPS_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(sess_id, CHAR, 128, 532, zevcol::stringKey(777).sensitive())                                 \
    X(work_type, INT, 4, 660, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 664, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 792, zevcol::stringKey(702))                                            \
    X(cdate_time, CHAR, 16, 920, zevcol::javaTimeStamp(770))                                       \
    X(user, CHAR, 128, 936, zevcol::stringKey(771))                                                \
    X(ip_addr, CHAR, 16, 1064, zevcol::stringKey(772))                                             \
    X(num_obj, INT, 4, 1080, zevcol::value(773))                                                   \
    X(web_app, CHAR, 128, 1084, zevcol::stringKey(774))                                            \
    X(ldate_time, CHAR, 16, 1212, zevcol::javaTimeStamp(775))                                      \
    X(max_inact, INT, 4, 1228, zevcol::value(776))                                                 \
    X(pid, INT, 4, 1232, zevcol::value(4))                                                         \
    X(obj_tot_sz, INT, 4, 1236, zevcol::value(778))                                                \
    X(num_obj_ns, INT, 4, 1240, zevcol::value(779))                                                \
    X(row_num, INT, 4, 1244, zevcol::rowNumber(zevcol::PerPass))

ZEV_TABLE_CLASSES(zevhttps, ZEVHTTPS_COLUMNS, )
