// The application server of WebSphere 5 and later: a ZEVApplicationServer with its own
// subnode suffix and affinity, and its own collector set-up, recycle and restart of
// applications (through the PMI data collector and WebSphere's scripts). It adds no field;
// ownership, locking and return codes are those of ZEVApplicationServer. Made only by
// ZEVApplicationServer::buildNew.
#pragma once

#include "agent/appserver/ZEVApplicationServer.h"

class ZEVApplicationServerV5 : public ZEVApplicationServer {
public:
    // 43 characters, all "0" but the 29th.
    static const char SubnodeNameSuffix[];
    static const char SubnodeAffinity[];

    ZEVApplicationServerV5(const char* name, _AppServerStatus status, _AppServerType type, unsigned processId,
                           const char* logFileName, const char* errLogFileName, long long startTime);
    ~ZEVApplicationServerV5() override;

    const char* getSubnodeNameSuffix() const override;
    const char* getSubnodeAffinity() const override;
    // The set-up as a request the PMI data collector's thread carries out: its completion
    // code, 0 when the collector makes no request, 34 without a collector.
    unsigned setupProfiler(int wla, int verboseGC, const char* instrFileName) override;
    // Marks the server StopRequested, drops its collector connection (cutting an exchange under
    // way at once), runs
    // "<bin>/stopServer.sh <name>" to its end and starts "<bin>/startServer.sh <name>" in a
    // session of its own without waiting, bin being the instance's for version 6, else the
    // installation's. No shell runs. 0 once both were launched; 53 when the stop script ended
    // with a status other than 0 (traced; the stop is over and nothing is started); 40 for a
    // name that cannot be a script argument (nothing runs); 43 when a script cannot run; 34
    // without a PMI data collector.
    unsigned recycleAppServer() override;
    // The restart as a request the PMI data collector's thread carries out with the Java
    // client, for the named server and node: its completion code (messages 97 and 131 come
    // from the collector), 34 without a collector.
    unsigned restartApps(const char* applications, const char* serverName, const char* hostName) override;

private:
    // The recycle's scripts, once the connection is dropped: recycleAppServer's code. A stop
    // script that fails ends `operatorStop`'s record and is told; the start runs all the same.
    unsigned runRecycleScripts(const OperatorStop& operatorStop);
};
