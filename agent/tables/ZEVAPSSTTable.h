// ZEVAPSST: the status of every application server the agent monitors, one row each in
// the agent's list order (status, process id and start time while the server has a live
// process, kind, cluster), and on WebSphere 3.x and 4.x one more row for the
// administrative server, "Admin Server". The rows belong to the agent: originnode is its
// managed-system name, and every row of one request carries the same sdate_time. Pulled
// only, once per request whatever its subnodes. When the agent lock cannot be had the
// request gets no row and is told it lost rows (vuaxo::RowsEndedEarly). See
// ZEVTableTemplate.h and ZEVTablePass.h for what the declaration generates and its ownership
// and locking.
// Trace and recovery component: the table id, "ZEVAPSST" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"
#include "platform/rw/RWCString.h"

namespace zevapsst {
// One server's values as one row shows them, read once (under the agent lock) so that the
// row builder needs no server.
struct ServerStatus {
    RWCString name;
    int status;
    long long processId;
    long long startTime;  // Java milliseconds; -1 when not reported
    int type;
    RWCString cluster;
};
// The name of the administrative server's row.
extern const char* const AdminServerName;
// Whether a status stands for a live process (Running, Terminating, StopRequested).
bool hasLiveProcess(int status);
}  // namespace zevapsst

#define ZEVAPSST_COLUMNS(X)                                                                        \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(node_name, CHAR, 128, 128, zevcol::notWritten())                                             \
    X(sdate_time, CHAR, 16, 256, zevcol::notWritten())                                             \
    X(server_nam, CHAR, 256, 272, zevcol::notWritten())                                            \
    X(status, INT, 4, 528, zevcol::notWritten())                                                   \
    X(pid, INT, 4, 532, zevcol::notWritten())                                                      \
    X(stdate_tim, CHAR, 16, 536, zevcol::notWritten())                                             \
    X(type, INT, 4, 552, zevcol::notWritten())                                                     \
    X(srvgrp_nam, CHAR, 128, 556, zevcol::notWritten())

ZEV_TABLE_CLASSES(zevapsst, ZEVAPSST_COLUMNS, )

// Fills the server's columns (server_nam to srvgrp_nam); the pass writes the request's own
// (originnode, node_name, sdate_time) once before the first row.
void setRow(zev_zevapsst_data_t* row, const zevapsst::ServerStatus* server,
            const ZEVApplicationServerBase* owner);
