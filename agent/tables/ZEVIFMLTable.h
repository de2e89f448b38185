// ZEVIFML: the running requests of the monitored application servers whose in-flight
// summary (sample type 64) holds 3 in key 1160, one row each: who the request is, further
// texts and numbers the summary carries, and the thread name joined with the work id.
// Every request made polls each server on demand first, whatever the request's PARMA asks.
// See ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#include "agent/tables/ZEVInflightColumns.h"

#define ZEVIFML_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(i2, CHAR, 256, 128, zevcol::serverName())                                                    \
    X(i3, CHAR, 256, 384, zevcol::systemName())                                                    \
    X(i4, CHAR, 16, 640, zevcol::sampleTime())                                                     \
    X(i5, INT, 4, 656, zevcol::sampleInterval())                                                   \
    X(i6, INT, 4, 660, zevcol::value(4))                                                           \
    X(i7, INT, 4, 664, zevcol::value(700))                                                         \
    X(i8, CHAR, 128, 668, zevcol::stringKey(701))                                                  \
    X(i9, CHAR, 128, 796, zevcol::stringKey(702))                                                  \
    X(i10, CHAR, 128, 924, zevcol::stringKey(1323))                                                \
    X(i11, CHAR, 128, 1052, zevcol::stringKey(1324))                                               \
    X(i12, CHAR, 128, 1180, zevcol::stringKey(1325))                                               \
    X(i13, INT, 4, 1308, zevcol::value(1331))                                                      \
    X(i14, CHAR, 128, 1312, zevcol::stringKey(1328))                                               \
    X(i15, CHAR, 128, 1440, zevcol::stringKey(1329))                                               \
    X(i16, CHAR, 128, 1568, zevcol::stringKey(1326))                                               \
    X(i17, CHAR, 128, 1696, zevcol::stringKey(1327))                                               \
    X(i18, INT, 4, 1824, zevcol::value(1322))                                                      \
    X(i19, INT, 4, 1828, zevcol::value(1153))                                                      \
    X(i20, INT, 4, 1832, zevcol::value(1332))                                                      \
    X(i21, CHAR, 128, 1836, zevcol::stringKey(1150))                                               \
    X(i22, CHAR, 128, 1964, zevcol::stringKey(1333))                                               \
    X(i23, CHAR, 128, 2092, zevcol::computed(zevinflight::threadAndWorkIdColumn))

ZEV_TABLE_CLASSES(zevifml, ZEVIFML_COLUMNS, )
