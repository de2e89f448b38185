/*
 * Builds a web-application request: the application becomes the resource name, and a null virtual
 * host is kept as an empty string.
 */
#include "agent/pmi/EPMApplicationCollectionRequest.h"

ZEVEPMDataCollector::EPMApplicationCollectionRequest::EPMApplicationCollectionRequest(
    const char* server, const char* virtualHost, const char* application)
    : EPMCollectionRequest(EPMWebApplicationData, server, application),
      virtualHostName(ZEVEPMName(virtualHost)) {}

ZEVEPMDataCollector::EPMApplicationCollectionRequest::~EPMApplicationCollectionRequest() = default;
