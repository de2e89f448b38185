// A collection request for one servlet or JSP of a web application.
#pragma once

#include "agent/pmi/EPMApplicationCollectionRequest.h"

class ZEVEPMDataCollector::EPMServletCollectionRequest : public EPMApplicationCollectionRequest {
public:
    EPMServletCollectionRequest(const char* server, const char* virtualHost,
                                const char* application, const char* servlet,
                                const char* jspPath);
    ~EPMServletCollectionRequest() override;

    const char* getServletName() const { return servletName.data(); }
    const char* getJSPPathName() const { return jspPathName.data(); }

private:
    RWCString servletName;
    RWCString jspPathName;
};
