/*
 * Builds on the EJB request and then replaces its type with EPMEJBMethodData, so the collector
 * treats it as a method request.
 */
#include "agent/pmi/EPMEJBMethodCollectionRequest.h"

ZEVEPMDataCollector::EPMEJBMethodCollectionRequest::EPMEJBMethodCollectionRequest(
    const char* server, const char* container, const char* ejb, const char* method)
    : EPMEJBCollectionRequest(server, container, ejb), methodName(ZEVEPMName(method)) {
    setType(EPMEJBMethodData);
}

ZEVEPMDataCollector::EPMEJBMethodCollectionRequest::~EPMEJBMethodCollectionRequest() = default;
