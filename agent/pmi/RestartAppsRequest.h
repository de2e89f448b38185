// The request that restarts the applications of one server whose names match the masks
// (WebSphere 5 and later), run by the collector thread through the Java client. The masks
// reach the client unchanged; a null masks or node text is empty.
//
// Ownership and locking are the result queue's: the submitter makes it, usually on its
// stack, waits in get() and then drops it. Its fields never change after construction.
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"
#include "platform/rw/RWCString.h"

class ZEVEPMDataCollector::RestartAppsRequest : public EPMCollectionRequest {
public:
    RestartAppsRequest(const char* appMasks, const char* serverName, const char* nodeName);
    ~RestartAppsRequest() override;

    const char* getAppMasks() const { return appMasks.data(); }
    const char* getNodeName() const { return nodeName.data(); }

private:
    RWCString appMasks;
    RWCString nodeName;
};
