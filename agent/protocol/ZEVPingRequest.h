// The record with which a data collector introduces itself (request type 1): the process id
// of its JVM (key 4), its profiler and workload-analysis build levels (24, 25) and who sends
// it (1340: 2 is a remote PMI process, anything else a data collector). The other keys are
// carried and kept without meaning to the agent. Keys 3 and 22 are listed but have no
// member: received, they are dropped. Key 1341 keeps the low 32 bits, taken as signed.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVPingRequest : public ZEVRequest {
public:
    enum _PingSource : int { DataCollector = 0, RemotePMI = 2 };

    static const int ProcessIdKey = 4;
    static const int ProfilerBuildLevelKey = 24;
    static const int WorkloadAnalysisBuildLevelKey = 25;
    static const int PingSourceKey = 1340;
    static const Layout ClassLayout;

    ZEVPingRequest();
    // The process id widened with its sign.
    explicit ZEVPingRequest(int processId);
    ZEVPingRequest(const ZEVPingRequest& other) = default;
    ZEVPingRequest& operator=(const ZEVPingRequest& other) = default;

    long long getProcessId() const { return member(ProcessIdKey); }
    long long getProfilerBuildLevel() const { return member(ProfilerBuildLevelKey); }
    long long getWorkloadAnalysisBuildLevel() const { return member(WorkloadAnalysisBuildLevelKey); }
    _PingSource getPingSource() const { return static_cast<_PingSource>(member(PingSourceKey)); }
};
