// ZEVIFWSM: one row per request still running in a monitored application server, as the
// data collector's workload analysis reports it in an in-flight summary (sample type 64):
// who the request is, how long it has run, its CPU time and share of the host's processors,
// and its delay categories so far. Every request made polls each server on demand first,
// whatever the request's PARMA asks. See ZEVTableTemplate.h for what the declaration
// generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#include "agent/tables/ZEVInflightColumns.h"

namespace zevifwsm {
// The CPU share of the row's interval CPU time (zevinflight::summaryCpuPercent).
void i18(ZEVTableRowContext& context);
}  // namespace zevifwsm

// One delay category: its count (the even key), its value (the odd key after it) and the
// value's percent of the request's total.
#define ZEVIFWSM_DELAY(X, countColumn, valueColumn, percentColumn, key, offset)                   \
    X(countColumn, INT, 4, (offset), zevcol::value(key))                                           \
    X(valueColumn, INT, 4, (offset) + 4, zevcol::value((key) + 1))                                 \
    X(percentColumn, INT, 4, (offset) + 8, zevcol::percent((key) + 1))

// Delay categories 1 to 13, 15, 16 and 14, the joined thread name and work id, then 17 and
// 18; the sample carries no category 16, so i66 to i68 read 0.
#define ZEVIFWSM_COLUMNS(X)                                                                        \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(i2, CHAR, 256, 128, zevcol::serverName())                                                    \
    X(i3, CHAR, 256, 384, zevcol::systemName())                                                    \
    X(i4, CHAR, 16, 640, zevcol::sampleTime())                                                     \
    X(i5, INT, 4, 656, zevcol::sampleInterval())                                                   \
    X(i6, INT, 4, 660, zevcol::value(4))                                                           \
    X(i7, INT, 4, 664, zevcol::value(700))                                                         \
    X(i8, CHAR, 128, 668, zevcol::stringKey(701))                                                  \
    X(i9, CHAR, 128, 796, zevcol::stringKey(702))                                                  \
    X(i10, CHAR, 128, 924, zevcol::stringKey(1150))                                                \
    X(i11, CHAR, 128, 1052, zevcol::stringKey(1151))                                               \
    X(i12, CHAR, 128, 1180, zevcol::stringKey(1152))                                               \
    X(i13, INT, 4, 1308, zevcol::value(1153))                                                      \
    X(i14, CHAR, 16, 1312, zevcol::javaTimeStamp(1154))                                            \
    X(i15, INT, 4, 1328, zevcol::value(1155))                                                      \
    X(i16, INT, 4, 1332, zevcol::value(1157))                                                      \
    X(i17, INT, 4, 1336, zevcol::value(1156))                                                      \
    X(i18, INT, 4, 1340, zevcol::computed(zevifwsm::i18))                                          \
    X(i19, CHAR, 128, 1344, zevcol::stringKey(814))                                                \
    X(i20, INT, 4, 1472, zevcol::value(1158))                                                      \
    X(i21, CHAR, 128, 1476, zevcol::stringKey(1159))                                               \
    X(i22, INT, 4, 1604, zevcol::value(1160))                                                      \
    X(i23, INT, 4, 1608, zevcol::value(1161))                                                      \
    ZEVIFWSM_DELAY(X, i24, i25, i26, 706, 1612)                                                    \
    ZEVIFWSM_DELAY(X, i27, i28, i29, 708, 1624)                                                    \
    ZEVIFWSM_DELAY(X, i30, i31, i32, 710, 1636)                                                    \
    ZEVIFWSM_DELAY(X, i33, i34, i35, 712, 1648)                                                    \
    ZEVIFWSM_DELAY(X, i36, i37, i38, 714, 1660)                                                    \
    ZEVIFWSM_DELAY(X, i39, i40, i41, 716, 1672)                                                    \
    ZEVIFWSM_DELAY(X, i42, i43, i44, 718, 1684)                                                    \
    ZEVIFWSM_DELAY(X, i45, i46, i47, 720, 1696)                                                    \
    ZEVIFWSM_DELAY(X, i48, i49, i50, 722, 1708)                                                    \
    ZEVIFWSM_DELAY(X, i51, i52, i53, 724, 1720)                                                    \
    ZEVIFWSM_DELAY(X, i54, i55, i56, 726, 1732)                                                    \
    ZEVIFWSM_DELAY(X, i57, i58, i59, 728, 1744)                                                    \
    ZEVIFWSM_DELAY(X, i60, i61, i62, 730, 1756)                                                    \
    ZEVIFWSM_DELAY(X, i63, i64, i65, 736, 1768)                                                    \
    ZEVIFWSM_DELAY(X, i66, i67, i68, 738, 1780)                                                    \
    ZEVIFWSM_DELAY(X, i69, i70, i71, 734, 1792)                                                    \
    X(i78, CHAR, 128, 1804, zevcol::computed(zevinflight::threadAndWorkIdColumn))                  \
    ZEVIFWSM_DELAY(X, i79, i80, i81, 740, 1932)                                                    \
    ZEVIFWSM_DELAY(X, i82, i83, i84, 742, 1944)                                                    \
    X(i72, INT, 4, 1956, zevcol::value(1322))                                                      \
    X(i73, INT, 4, 1960, zevcol::reserved())                                                       \
    X(i74, INT, 4, 1964, zevcol::reserved())                                                       \
    X(i75, INT, 4, 1968, zevcol::reserved())                                                       \
    X(i76, INT, 4, 1972, zevcol::reserved())                                                       \
    X(i77, INT, 4, 1976, zevcol::reserved())

ZEV_TABLE_CLASSES(zevifwsm, ZEVIFWSM_COLUMNS, )
