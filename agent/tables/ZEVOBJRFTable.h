// ZEVOBJRF: one row per heap object reference in the JVM of a monitored application server:
// the objects at one end (class, workload, allocation site), the reference type, the
// objects at the other end and the number of objects. Rows come from the servers'
// reference samples (type 61); when no collection runs, a request may have the data
// collector search the references first, bounded by the agent-wide maximum reference search
// time read on every request (PARMA's NEW_SAMP 1 reads only what is stored). ref_num numbers
// the rows of each subnode's pass. See ZEVTableTemplate.h for what the declaration generates
// and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#define ZEVOBJRF_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A_MINUS(X)                                                                          \
    X(pid, INT, 4, 656, zevcol::value(4))                                                          \
    X(oclas_name, CHAR, 128, 660, zevcol::stringKey(10))                                           \
    X(owork_type, INT, 4, 788, zevcol::value(700))                                                 \
    X(ref_num, INT, 4, 792, zevcol::rowNumber(zevcol::PerPass))                                    \
    X(owork_nm1, CHAR, 128, 796, zevcol::stringKey(701))                                           \
    X(owork_nm2, CHAR, 128, 924, zevcol::stringKey(702))                                           \
    X(oaloc_clas, CHAR, 128, 1052, zevcol::stringKey(1006))                                        \
    X(oaloc_meth, CHAR, 128, 1180, zevcol::stringKey(1007))                                        \
    X(line_num, INT, 4, 1308, zevcol::value(1009))                                                 \
    X(rclas_name, CHAR, 128, 1312, zevcol::stringKey(1010))                                        \
    X(ref_type, INT, 4, 1440, zevcol::value(1011))                                                 \
    X(rwork_type, INT, 4, 1444, zevcol::value(1012))                                               \
    X(rwork_nm1, CHAR, 128, 1448, zevcol::stringKey(1013))                                         \
    X(rwork_nm2, CHAR, 128, 1576, zevcol::stringKey(1014))                                         \
    X(raloc_clas, CHAR, 128, 1704, zevcol::stringKey(1015))                                        \
    X(raloc_meth, CHAR, 128, 1832, zevcol::stringKey(1016))                                        \
    X(rline_num, INT, 4, 1960, zevcol::value(1017))                                                \
    X(num_obj, INT, 4, 1964, zevcol::value(1003))                                                  \
    ZEV_RESERVED_6(X, 1968)

ZEV_TABLE_CLASSES(zevobjrf, ZEVOBJRF_COLUMNS, )
