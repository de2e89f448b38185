/*
 * Builds the discovery request with an empty server and no resource.
 */
#include "agent/pmi/DiscoverServersRequest.h"

ZEVEPMDataCollector::DiscoverServersRequest::DiscoverServersRequest()
    : EPMCollectionRequest(EPMDiscoverServers, "") {}

ZEVEPMDataCollector::DiscoverServersRequest::~DiscoverServersRequest() = default;
