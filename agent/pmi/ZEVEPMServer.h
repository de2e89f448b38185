// One application server as the PMI data collector sees it: what a status row of the
// PMI client tells of the server's process, its status, whether PMI answers for it, and
// its module instrumentation levels.
//
// Seam of the library order: the server classes (ZEVApplicationServerBase, in appserver
// above) implement it; the collector reaches servers only through the registry seam
// (ZEVEPMServerRegistry), which hands out this view. A server lives as long as the agent.
//
// Locking: the collector calls these while it holds the registry's (agent) lock; they take
// no lock of their own, as the server's status setters never do, and never wait on the
// server's collector connection. What a change voids there (the connection, the collections)
// is carried out apart from the collector's thread: startSettlingStatusChange, which the
// collector calls once it has let go of the registry's lock, hands it to the server and
// returns at once, so that a collector that does not answer holds up no other server.
#pragma once

#include "platform/rw/RWCString.h"

class ZEVEPMServer {
public:
    // The statuses a status row can carry (the values of the servers' own status).
    static const int StatusUnknown = -1;
    static const int StatusStopped = 5;
    // The server type the PMI client reports for a server the agent monitors.
    static const int MonitoredServerType = 1;

    // One row of the PMI client's status sample, parsed; texts are borrowed for the call.
    struct StatusRow {
        const char* name;
        unsigned processId;
        int status;
        const char* stdoutFile;
        const char* stderrFile;
        const char* verboseFile;
        long long startTime;
        int type;
        const char* cluster;  // empty: the row names no cluster
    };

    virtual const char* getEPMServerName() const = 0;
    // A copy: the collector's thread may replace the name while others read it.
    virtual RWCString getEPMClusterName() const = 0;
    virtual int getEPMServerType() const = 0;
    // Takes the row's log files, process id, start time and (when given) cluster, then its
    // status; answers nonzero when the status changed.
    virtual int fileStatusRow(const StatusRow& row) = 0;
    // Sets the status alone; answers nonzero when it changed.
    virtual int setEPMStatus(int status) = 0;
    // Has the server stop the collections and drop the connection that the changes filed
    // since the last call voided, on a thread of its own; called without the registry's lock,
    // returns at once.
    virtual void startSettlingStatusChange() = 0;
    // Whether the collector serves PMI data requests for the server: set again when the
    // server's status changes, cleared when the client says PMI is off for it. A server
    // that keeps no such flag is always served.
    virtual int isEPMEnabled() const = 0;
    virtual void setEPMEnabled() = 0;
    virtual void setEPMDisabled() = 0;
    // The module instrumentation levels the collector read for the server.
    virtual void clearEPMInstrumentationLevels() = 0;
    virtual void setEPMInstrumentationLevel(const char* module, long long level) = 0;

protected:
    ~ZEVEPMServer() = default;
};
