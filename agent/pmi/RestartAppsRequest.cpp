/*
 * Builds the restart request: the EPMRestartApps kind and the server name go to the base with a
 * null third argument, and the masks and node name are copied through ZEVEPMName.
 */
#include "agent/pmi/RestartAppsRequest.h"

ZEVEPMDataCollector::RestartAppsRequest::RestartAppsRequest(const char* appMasks, const char* serverName,
                                                            const char* nodeName)
    : EPMCollectionRequest(EPMRestartApps, serverName, nullptr),
      appMasks(ZEVEPMName(appMasks)),
      nodeName(ZEVEPMName(nodeName)) {}

ZEVEPMDataCollector::RestartAppsRequest::~RestartAppsRequest() = default;
