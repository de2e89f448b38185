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

ZEVCollectorAdmission::_HandOver ZEVAgentCollectorAdmission::handOver(ZEVSocketConnection* connection,
                                                                      const ZEVPingRequest& ping,
                                                                      const Answer& answer) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (!agent || agent->lock(ZEVShared, ZEVWait) != 0) {
        answer(0);
        return NoServer;
    }
    // Released on every way out, a server's raising foundProfiler included.
    struct SharedHold {
        ZEVAgent* agent;
        ~SharedHold() { agent->release(ZEVShared); }
    } hold{agent};

    ZEVApplicationServerBase* claimant = nullptr;
    {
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
    return claimant->foundProfiler(connection, &ping) ? Taken : Refused;
}
