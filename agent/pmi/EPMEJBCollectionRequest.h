// A collection request for the EJB data of one container: the resource name is the EJB.
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"

class ZEVEPMDataCollector::EPMEJBCollectionRequest : public EPMCollectionRequest {
public:
    EPMEJBCollectionRequest(const char* server, const char* container, const char* ejb);
    ~EPMEJBCollectionRequest() override;

    const char* getContainerName() const { return containerName.data(); }
    const char* getEJBName() const { return getResourceName(); }

private:
    RWCString containerName;
};
