/*
 * Builds an EJB request: the EJB becomes the resource name, and a null container is kept as an
 * empty string.
 */
#include "agent/pmi/EPMEJBCollectionRequest.h"

ZEVEPMDataCollector::EPMEJBCollectionRequest::EPMEJBCollectionRequest(const char* server,
                                                                      const char* container,
                                                                      const char* ejb)
    : EPMCollectionRequest(EPMEJBData, server, ejb), containerName(ZEVEPMName(container)) {}

ZEVEPMDataCollector::EPMEJBCollectionRequest::~EPMEJBCollectionRequest() = default;
