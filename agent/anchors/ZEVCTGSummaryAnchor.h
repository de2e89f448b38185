// The anchor of CICS Transaction Gateway summaries (sample type 66): gateway host, port
// (as text) and CICS server name. The hash leaves the server name out; the process id is
// carried but not compared; a query is never specific.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVCTGSummaryAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVCTGSummaryAnchor, 32669);

public:
    ZEVCTGSummaryAnchor(unsigned processId, const char* gatewayHost, const char* gatewayPort,
                        const char* cicsServerName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString gatewayHost;
    RWCString gatewayPort;
    RWCString cicsServerName;
};
