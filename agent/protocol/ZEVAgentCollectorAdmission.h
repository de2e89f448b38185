// The listener's admission as the running agent answers it: the agent's PMI data collector
// for the PING of a remote PMI process, and the agent's registry of application servers,
// walked under the agent lock (shared), for the PING of a data collector.
//
// The registry's servers claim PINGs once they exist as the application-server model builds
// them; until then no server is registered, and every data collector's PING is answered as
// unclaimed (not OK, data 0).
#pragma once

#include "agent/protocol/ZEVCollectorAdmission.h"

class ZEVAgentCollectorAdmission : public ZEVCollectorAdmission {
public:
    int isThisPingExpected(const ZEVPingRequest& ping) override;
    // The PMI data collector keeps no remote connection: the listener closes it.
    int takeRemotePMISocket(ZEVSocketConnection* connection) override;
    _HandOver handOver(ZEVSocketConnection* connection, const ZEVPingRequest& ping, const Answer& answer) override;
};
