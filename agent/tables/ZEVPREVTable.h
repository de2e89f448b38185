// ZEVPREV: one row per product event of the agent (its numbered messages, the data
// collectors' messages, the collector listener's refusals), as the product-event collector
// keeps it. Every new event is pushed at once to the requests open on the table (emitEvent,
// called by the collector under its samples lock); a request first has the servers fetch
// their data collectors' waiting messages, then is answered from the collector's retained
// events, oldest first, whether it asks for history or not. The rows belong to the agent:
// originnode is its managed-system name. See ZEVTableTemplate.h and ZEVTablePass.h for
// what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVPREV" (no component is named for its unit).
#pragma once

#include "agent/runtime/ZEVProductEventSample.h"
#include "agent/tables/ZEVTableTemplate.h"

// The event's texts are zero-filled by the sample's copy operations; msg_id and file keep
// the first 8 characters of what the sample stores.
#define ZEVPREV_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(node_name, CHAR, 128, 128, zevcol::notWritten())                                             \
    X(sdate_time, CHAR, 16, 256, zevcol::notWritten().zeroFilled())                                \
    X(severity, INT, 4, 272, zevcol::notWritten())                                                 \
    X(msg_id, CHAR, 8, 276, zevcol::notWritten().zeroFilled())                                     \
    X(msg_desc, CHAR, 256, 284, zevcol::notWritten().zeroFilled())                                 \
    X(file, CHAR, 8, 540, zevcol::notWritten().zeroFilled())                                       \
    X(line, INT, 4, 548, zevcol::notWritten())                                                     \
    X(function, CHAR, 32, 552, zevcol::notWritten().zeroFilled())

ZEV_TABLE_CLASSES(zevprev, ZEVPREV_COLUMNS, ZEV_TABLE_PUSHED(ZEVProductEventSample))

// Fills every column of the row from the event and the agent's two names; product events
// have no server, so `server` is not read.
void setRow(zev_zevprev_data_t* row, const ZEVProductEventSample* event,
            const ZEVApplicationServerBase* server);
