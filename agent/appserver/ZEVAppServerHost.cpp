/*
 * Finds the hosting agent through the process environment and builds trace file paths from its
 * configuration.
 */
#include "agent/appserver/ZEVAppServerHost.h"

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/runtime/ZEVAgentEnvironment.h"

#include <cstdio>

ZEVAppServerHost* ZEVAppServerHost::current() {
    // Null when there is no environment or it is not a host.
    return dynamic_cast<ZEVAppServerHost*>(ZEVAgentEnvironment::getEnvironment());
}

RWCString ZEVAppServerHost::appTraceFilePath(long long id) {
    const ZEVConfigSource* source = ZEVConfigSource::current();
    const ZEVAgentConfigParms* parms = source ? source->getConfigParms() : nullptr;
    RWCString path(parms && *parms->getAppTraceDirectory() ? parms->getAppTraceDirectory() : "/tmp/");
    // The path is never empty here, since an empty directory falls back to "/tmp/"; for id 42,
    // "/var/trc" becomes "/var/trc/zev42.trc".
    if (path.data()[path.length() - 1] != '/') path += "/";
    char name[40];
    std::snprintf(name, sizeof name, "zev%lld.trc", id);
    path += name;
    return path;
}
