// The application server as a whole (sample type 1): JVM memory, sessions, thread pools,
// and what the server adds before filing (process id, status, process CPU time and totals
// rolled up from its containers, transactions, connection pools and web applications).
//
// WebSphere 3.x records use other keywords than later ones (the same "threadCreates" means
// key 72 there and 87 otherwise), so the class has two keyword tables. It creates no anchor:
// the application-server object is the anchor of its own samples.
//
// The two statics run on any thread: getProcessCPUUsage keeps no state, and
// getNumProcessors counts once (thread-safe) and then answers the kept count.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

#include <atomic>
#include <functional>

class ZEVAppServerSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVAppServerSample);

public:
    ZEVAppServerSample();

    // Stores the server's roll-up totals; -1 leaves a key without a value.
    void saveRollUpValues(long long containers, long long instantiations, long long transactions,
                          long long commits, long long rollbacks, long long connectionsCreated,
                          long long connectionsDestroyed, long long connectionsAllocated, long long errors,
                          long long requests);

    // User plus system CPU time of the process in milliseconds, or -1 when its status record
    // cannot be read (message 30) or belongs to another process (no message). `procRoot`
    // names the process file system (tests point it at fixtures).
    static long long getProcessCPUUsage(unsigned pid);
    static long long getProcessCPUUsage(unsigned pid, const char* procRoot);
    // As above, but a failed call is logged only when `failureIsNews`, asked after the failure,
    // holds, and traced otherwise: the caller knows when the process may have ended meanwhile.
    static long long getProcessCPUUsage(unsigned pid, const char* procRoot,
                                        const std::function<bool()>& failureIsNews);
    // The processors online on the host, at least 1; counted on the first call.
    static long long getNumProcessors();

    // The keys saveRollUpValues fills, in the order of its arguments.
    static const int RollUpKeys[];
    static const unsigned NumRollUpKeys;

private:
    static std::atomic<long long> NumProcessors;
};
