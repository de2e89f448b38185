// A collection request for one web application: the resource name is the application.
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"

class ZEVEPMDataCollector::EPMApplicationCollectionRequest : public EPMCollectionRequest {
public:
    EPMApplicationCollectionRequest(const char* server, const char* virtualHost,
                                    const char* application);
    ~EPMApplicationCollectionRequest() override;

    const char* getVirtualHostName() const { return virtualHostName.data(); }
    const char* getApplicationName() const { return getResourceName(); }

private:
    RWCString virtualHostName;
};
