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
    // Through the configuration services, as StopAppSvr and StartAppSvr run them (a version 5
    // instance's setupCmdLine.sh first): runs "<bin>/stopServer.sh <name>" to its end and starts
    // "<bin>/startServer.sh <name>" without waiting for it, bin being the instance's for version
    // 6, else the installation's; once the stop script runs, marks the server StopRequested and drops its collector
    // connection (cutting an exchange under way at once). No shell runs; each script runs in a
    // session of its own, and a script's end is its own, whatever it leaves running. A stop
    // script that fails ends the stop (the status rounds file what they find) and is told with
    // message 72, with what it last said; the start runs all the same. A start script that fails
    // once the recycle has answered is told with message 72. 0 once the start script runs; 40 for
    // a name that cannot be a script argument, 43 when either script cannot be run (nothing runs
    // then, the cause told), 34 without a PMI data collector or configuration services; 43 also
    // when the start script cannot be started after the stop.
    unsigned recycleAppServer() override;
    // The restart as a request the PMI data collector's thread carries out with the Java
    // client, for the named server and node: its completion code (messages 97 and 131 come
    // from the collector), 34 without a collector.
    unsigned restartApps(const char* applications, const char* serverName, const char* hostName) override;

private:
    // The recycle's scripts: recycleAppServer's code. `operatorStop` begins once the stop script
    // runs; a stop script that fails ends its record and is told; the start runs all the same,
    // and is told when it fails.
    unsigned runRecycleScripts(OperatorStop& operatorStop);
};
