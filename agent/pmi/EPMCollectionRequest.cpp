#include "agent/pmi/EPMCollectionRequest.h"

ZEVEPMDataCollector::EPMCollectionRequest::EPMCollectionRequest(long long t, const char* server,
                                                                const char* resource)
    : type(t), applicationServerName(ZEVEPMName(server)), resourceName(ZEVEPMName(resource)) {}

ZEVEPMDataCollector::EPMCollectionRequest::~EPMCollectionRequest() = default;
