/*
 * Answers the listener's admission by looking up the running agent's PMI data collector on each
 * call. With no agent or no collector, a PING is not expected and a socket is not taken.
 */
#include "agent/protocol/ZEVAgentCollectorAdmission.h"

#include "agent/core/ZEVAgent.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/protocol/ZEVPingRequest.h"

int ZEVAgentCollectorAdmission::isThisPingExpected(const ZEVPingRequest& ping) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr;
    return collector ? collector->isThisPingExpected(const_cast<ZEVPingRequest*>(&ping)) : 0;
}

// Answers 0 whether or not a collector was there to take the connection.
int ZEVAgentCollectorAdmission::takeRemotePMISocket(ZEVSocketConnection* connection) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr)
        collector->takeRemotePMISocket(connection);
    return 0;
}

// Every data collector's PING gets answer 0 and NoServer, whatever the connection or the PING
// holds.
ZEVCollectorAdmission::_HandOver ZEVAgentCollectorAdmission::handOver(ZEVSocketConnection*, const ZEVPingRequest&,
                                                                      const Answer& answer) {
    // The registry holds no application servers until the application-server model
    // registers them, so no server claims a PING yet.
    answer(0);
    return NoServer;
}
