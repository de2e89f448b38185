// ZEVASERR: one row per record of a monitored application server's log file, as the log
// monitor parsed it (time stamp, thread, component, severity, message id and text). Every
// new record is pushed at once to the requests open on the table (emitEvent, called by the
// log file under its samples lock); a request is answered from the records each of its
// subnodes' log file still retains, oldest first, whether it asks for history or not. See
// ZEVTableTemplate.h and ZEVTablePass.h for what the declaration generates and its
// ownership and locking.
// Trace and recovery component: the table id, "ZEVASERR" (no component is named for its unit).
#pragma once

#include "agent/events/ZEVLogEventSample.h"
#include "agent/tables/ZEVTableTemplate.h"

// The event's texts are zero-filled by the sample's copy operations.
#define ZEVASERR_COLUMNS(X)                                                                        \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(server_nam, CHAR, 256, 128, zevcol::notWritten())                                            \
    X(node_name, CHAR, 256, 384, zevcol::notWritten())                                             \
    X(sdate_time, CHAR, 16, 640, zevcol::notWritten().zeroFilled())                                \
    X(threadid, CHAR, 10, 656, zevcol::notWritten().zeroFilled())                                  \
    X(component, CHAR, 32, 666, zevcol::notWritten().zeroFilled())                                 \
    X(pad_1, PAD, 2, 698, zevcol::padding())                                                       \
    X(severity, INT, 4, 700, zevcol::notWritten())                                                 \
    X(msg_id, CHAR, 10, 704, zevcol::notWritten().zeroFilled())                                    \
    X(err_msg, CHAR, 256, 714, zevcol::notWritten().zeroFilled())                                  \
    X(pad_2, PAD, 2, 970, zevcol::padding())

ZEV_TABLE_CLASSES(zevaserr, ZEVASERR_COLUMNS, ZEV_TABLE_PUSHED(ZEVLogEventSample))

// Fills every column of the row from the event and the server whose log holds it (the
// padding is left as it is): the same event gives the same bytes pushed and pulled.
void setRow(zev_zevaserr_data_t* row, const ZEVLogEventSample* event,
            const ZEVApplicationServerBase* server);
