#include "agent/pmi/EPMServletCollectionRequest.h"

ZEVEPMDataCollector::EPMServletCollectionRequest::EPMServletCollectionRequest(
    const char* server, const char* virtualHost, const char* application, const char* servlet,
    const char* jspPath)
    : EPMApplicationCollectionRequest(server, virtualHost, application),
      servletName(ZEVEPMName(servlet)), jspPathName(ZEVEPMName(jspPath)) {
    setType(EPMServletData);
}

ZEVEPMDataCollector::EPMServletCollectionRequest::~EPMServletCollectionRequest() = default;
