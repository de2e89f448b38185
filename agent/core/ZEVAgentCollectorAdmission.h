// The listener's admission as the running agent answers it: the agent's PMI data collector
// for the PING of a remote PMI process, and the agent's registry of application servers for
// the PING of a data collector. handOver walks the registry in definition order under the
// agent lock (shared, waiting) and releases it before the claiming server's foundProfiler,
// which may wait for that server's connection lock: a server's wait never holds up the
// agent's list. Servers stay while the agent runs; while the agent destroys them it holds
// the hand-overs closed (closeHandOvers), which waits for the hand-over under way and keeps
// new ones out. Without an agent (or when its lock is not usable) no server claims the PING.
//
// A claimed PING is taken only from the process it names: where /proc shows the owner of
// the connection's peer socket, a PING from any other process is refused as an unclaimed one
// (so no local process can pose as a server's JVM and receive its settings); where it does
// not, the PING is taken as it names itself, with a trace line.
#pragma once

#include "agent/protocol/ZEVCollectorAdmission.h"

#include <mutex>
#include <shared_mutex>

class ZEVPingRequest;
class ZEVSocketConnection;

class ZEVAgentCollectorAdmission : public ZEVCollectorAdmission {
public:
    int isThisPingExpected(const ZEVPingRequest& ping) override;
    // The PMI data collector keeps no remote connection: the listener closes it.
    int takeRemotePMISocket(ZEVSocketConnection* connection) override;
    _HandOver handOver(ZEVSocketConnection* connection, const ZEVPingRequest& ping, const Answer& answer) override;
    // Waits for a hand-over under way, and keeps every new one waiting until the hold ends.
    // Taken before the agent lock, never inside it.
    static std::unique_lock<std::shared_mutex> closeHandOvers();

private:
    static std::shared_mutex& handOverGate();
    // False only when the connection is seen to belong to another process than the PING's.
    static bool isPeerTheProcess(ZEVSocketConnection* connection, const ZEVPingRequest& ping);
};
