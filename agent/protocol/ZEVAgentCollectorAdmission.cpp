#include "agent/protocol/ZEVAgentCollectorAdmission.h"

#include "agent/core/ZEVAgent.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/protocol/ZEVPingRequest.h"

namespace {

// The agent, when the process environment is one (tests run with a bare environment).
ZEVAgent* runningAgent() { return dynamic_cast<ZEVAgent*>(ZEVAgentEnvironment::getEnvironment()); }

}  // namespace

int ZEVAgentCollectorAdmission::isThisPingExpected(const ZEVPingRequest& ping) {
    ZEVAgent* agent = runningAgent();
    ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr;
    return collector ? collector->isThisPingExpected(const_cast<ZEVPingRequest*>(&ping)) : 0;
}

int ZEVAgentCollectorAdmission::takeRemotePMISocket(ZEVSocketConnection* connection) {
    ZEVAgent* agent = runningAgent();
    if (ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr)
        collector->takeRemotePMISocket(connection);
    return 0;
}

ZEVCollectorAdmission::_HandOver ZEVAgentCollectorAdmission::handOver(ZEVSocketConnection*, const ZEVPingRequest&,
                                                                      const Answer& answer) {
    // The registry holds no application servers until the application-server model
    // registers them, so no server claims a PING yet.
    answer(0);
    return NoServer;
}
