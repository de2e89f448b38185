#include "agent/core/ZEVAgentCollectorAdmission.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/protocol/ZEVPeerProcess.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <memory>

ZEV_TRACE_UNIT("ZEVCPMON");

int ZEVAgentCollectorAdmission::isThisPingExpected(const ZEVPingRequest& ping) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr;
    return collector ? collector->isThisPingExpected(const_cast<ZEVPingRequest*>(&ping)) : 0;
}

int ZEVAgentCollectorAdmission::takeRemotePMISocket(ZEVSocketConnection* connection) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr)
        collector->takeRemotePMISocket(connection);
    return 0;
}

bool ZEVAgentCollectorAdmission::isPeerTheProcess(ZEVSocketConnection* connection, const ZEVPingRequest& ping) {
    ZEV_ENTRY("ZEVAgentCollectorAdmission::isPeerTheProcess", ZEV_PRIVATE);
    const long long pid = ping.getProcessId();
    switch (ZEVPeerProcess::socketOwner(connection->getSocketDescriptor(), pid)) {
        case ZEVPeerProcess::Owned:
            ZEV_RETURN(true);
        case ZEVPeerProcess::NotOwned:
            ZEV_TRACE_ERROR("PING of process id %lli refused: its connection does not belong to that process", pid);
            ZEV_RETURN(false);
        default:
            ZEV_TRACE_FLOW("The connection of the PING of process id %lli cannot be matched to a process here; "
                           "the PING is taken as it names itself", pid);
            ZEV_RETURN(true);
    }
}

std::shared_mutex& ZEVAgentCollectorAdmission::handOverGate() {
    static std::shared_mutex gate;
    return gate;
}

std::atomic<int>& ZEVAgentCollectorAdmission::closings() {
    static std::atomic<int> count{0};
    return count;
}

ZEVAgentCollectorAdmission::HandOversClosed::HandOversClosed() {
    // Closed before the gate is waited for: the hand-overs under way are the last to hold it.
    closings().fetch_add(1);
    gate = std::unique_lock<std::shared_mutex>(handOverGate());
}

ZEVAgentCollectorAdmission::HandOversClosed::~HandOversClosed() {
    gate.unlock();
    closings().fetch_sub(1);
}

ZEVCollectorAdmission::_HandOver ZEVAgentCollectorAdmission::refuseWhileClosed(const Answer& answer) {
    ZEV_ENTRY("ZEVAgentCollectorAdmission::refuseWhileClosed", ZEV_PRIVATE);
    ZEV_TRACE_FLOW("PING refused: the agent is destroying its application servers");
    answer(0);
    ZEV_RETURN(NoServer);
}

ZEVCollectorAdmission::_HandOver ZEVAgentCollectorAdmission::handOver(ZEVSocketConnection* connection,
                                                                      const ZEVPingRequest& ping,
                                                                      const Answer& answer) {
    // The server found below is used after the agent lock is given back: none may go meanwhile.
    // Asked before the gate is taken, so that no new hand-over holds up the close, and again
    // once it is held, for one that came in between.
    if (closings().load() != 0) return refuseWhileClosed(answer);
    std::shared_lock<std::shared_mutex> open(handOverGate());
    if (closings().load() != 0) return refuseWhileClosed(answer);
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (!agent || agent->lock(ZEVShared, ZEVWait) != 0) {
        answer(0);
        return NoServer;
    }
    ZEVApplicationServerBase* claimant = nullptr;
    {
        // Released on every way out of the walk.
        struct SharedHold {
            ZEVAgent* agent;
            ~SharedHold() { agent->release(ZEVShared); }
        } hold{agent};
        std::unique_ptr<RWSlistCollectablesIterator> servers(agent->getAppServerIterator());
        while (RWCollectable* item = (*servers)()) {
            auto* server = static_cast<ZEVApplicationServerBase*>(item);
            // An excluded server that knows the process is passed over; the walk goes on.
            if (server->isThisYourPing(&ping) && !server->isExcludedFromMonitoring()) {
                claimant = server;
                break;
            }
        }
    }
    if (claimant && !isPeerTheProcess(connection, ping)) claimant = nullptr;
    // The data collector reads its answer before anything the server sends it.
    answer(claimant ? 1 : 0);
    if (!claimant) return NoServer;
    // Without the agent lock: the server may wait for its own connection lock here, which an
    // exchange with its stalled collector can hold, and the status pass needs the list.
    return claimant->takeCollectorConnection(connection, &ping) ? Taken : Refused;
}
