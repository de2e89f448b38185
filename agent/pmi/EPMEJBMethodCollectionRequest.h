// A collection request for one method of one EJB.
#pragma once

#include "agent/pmi/EPMEJBCollectionRequest.h"

// Keeps its base's server, container and EJB names; only the type and the method name differ.
class ZEVEPMDataCollector::EPMEJBMethodCollectionRequest : public EPMEJBCollectionRequest {
public:
    EPMEJBMethodCollectionRequest(const char* server, const char* container, const char* ejb,
                                  const char* method);
    ~EPMEJBMethodCollectionRequest() override;

    // Answers an empty string, never null, when the request was built with a null method.
    const char* getMethodName() const { return methodName.data(); }

private:
    RWCString methodName;
};
