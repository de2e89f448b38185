// The listener's admission as the running agent answers it: the agent's PMI data collector
// for the PING of a remote PMI process, and the agent's registry of application servers for
// the PING of a data collector. handOver walks the registry in definition order under the
// agent lock (shared, waiting) and releases it before the claiming server's foundProfiler,
// which may wait for that server's connection lock: a server's wait never holds up the
// agent's list. Servers stay while the agent runs; while the agent destroys them it holds
// the hand-overs closed (closeHandOvers), which waits for the hand-overs under way and refuses
// new ones. It closes the admissions before it waits for the gate: hand-overs that overlap
// one another would otherwise keep the gate taken for as long as collectors come, since
// readers of the gate are let in ahead of a waiting writer. Without an agent (or when its
// lock is not usable) no server claims the PING.
//
// A claimed PING is taken only from the process it names: where /proc shows the owner of
// the connection's peer socket, a PING from any other process is refused as an unclaimed one
// (so no local process can pose as a server's JVM and receive its settings); where it does
// not, the PING is taken as it names itself, with a trace line.
#pragma once

#include "agent/protocol/ZEVCollectorAdmission.h"

#include <atomic>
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
    // Refuses every new hand-over and waits for those under way; they are admitted again
    // once the hold ends. Taken before the agent lock, never inside it.
    class HandOversClosed {
    public:
        HandOversClosed();
        ~HandOversClosed();
        HandOversClosed(const HandOversClosed&) = delete;
        HandOversClosed& operator=(const HandOversClosed&) = delete;

    private:
        std::unique_lock<std::shared_mutex> gate;
    };
    static HandOversClosed closeHandOvers() { return {}; }

private:
    static std::shared_mutex& handOverGate();
    // The holds of HandOversClosed: a hand-over that finds one is refused.
    static std::atomic<int>& closings();
    static _HandOver refuseWhileClosed(const Answer& answer);
    // False only when the connection is seen to belong to another process than the PING's.
    static bool isPeerTheProcess(ZEVSocketConnection* connection, const ZEVPingRequest& ping);
};
