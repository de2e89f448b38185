// The request of the DiscoverServers command: run discovery now, for no server in
// particular.
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"

class ZEVEPMDataCollector::DiscoverServersRequest : public EPMCollectionRequest {
public:
    DiscoverServersRequest();
    ~DiscoverServersRequest() override;
};
