// What the collector listener asks of the rest of the agent once a PING has passed its build
// level checks: the PMI data collector, for a PING of a remote PMI process, and the application
// servers, for a PING of a data collector. The agent's start-up gives the listener one
// implementation, built on the agent object, its server list and its PMI data collector; tests
// give it fakes.
//
// Calls come from the listener's admission threads, one per new connection, so several may
// run at once. The implementation takes the
// agent lock (shared) around the walk of the servers and the hand-over (handOver), so the lock
// order on the collector path stays: agent lock, a server's collector-connection lock, the
// listening socket's "AllSocketsLock".
#pragma once

#include <functional>

class ZEVPingRequest;
class ZEVSocketConnection;

class ZEVCollectorAdmission {
public:
    // What became of a data collector's connection.
    enum _HandOver {
        NoServer = 0,  // no server claimed the PING; the listener closes the connection
        Taken = 1,     // the claiming server took the connection; it is the server's now
        Refused = 2    // the claiming server refused it in foundProfiler; the listener closes it
    };
    // Sends the PING's answer: claimed is 1 when a server claimed the PING.
    typedef std::function<void(int claimed)> Answer;

    virtual ~ZEVCollectorAdmission();

    // 1 when the agent's PMI data collector expects this PING of a remote PMI process; 0 when
    // it does not, or when the agent has no PMI data collector.
    virtual int isThisPingExpected(const ZEVPingRequest& ping) = 0;
    // Hands a remote PMI process's connection to the PMI data collector: 1 when it took it,
    // 0 when the listener is to close it.
    virtual int takeRemotePMISocket(ZEVSocketConnection* connection) = 0;
    // The first server in list order that claims the PING (isThisYourPing, asked under the
    // agent lock, shared) and is not excluded from monitoring takes it. answer is called
    // exactly once, before the hand-over, so that the data collector reads its response
    // before any request the server sends it; then the claiming server's foundProfiler gets
    // the connection, with the agent lock released.
    virtual _HandOver handOver(ZEVSocketConnection* connection, const ZEVPingRequest& ping, const Answer& answer) = 0;
};
