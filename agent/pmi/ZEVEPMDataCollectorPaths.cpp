// The WebSphere installation and instance paths, the product home, the Java log file and
// the collector's configuration services.
#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/MOK6.h"

#include <mutex>

ZEV_TRACE_UNIT("ZEVEPMPA");

// Each path is read once per collector, on first use, and never changes afterwards; a
// second collector (a second agent, or a test, in one process) reads its own.
const char* ZEVEPMDataCollector::getDefaultWASPath() {
    ZEV_ENTRY("ZEVEPMDataCollector::getDefaultWASPath", ZEV_RESTRICTED);
    std::call_once(wasPathOnce, [this] {
        wasPath = ZEVEPMAgentLink::getConfigParms()->getWASAppServerRoot();
        // An empty root logs a numbered message once, at the first call; the empty path is still
        // returned.
        if (wasPath.length() == 0)
            ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::getDefaultWASPath", __LINE__, 25);
    });
    // The pointer is into the member, which call_once never rewrites, so it stays valid as long as
    // the collector.
    ZEV_RETURN(wasPath.data());
}

const char* ZEVEPMDataCollector::getWASInstancePath() {
    ZEV_ENTRY("ZEVEPMDataCollector::getWASInstancePath", ZEV_RESTRICTED);
    std::call_once(instancePathOnce,
                   [this] { instancePath = ZEVEPMAgentLink::getConfigParms()->getWASInstanceRoot(); });
    ZEV_RETURN(instancePath.data());
}

RWCString ZEVEPMDataCollector::getTelvorPath() {
    ZEV_ENTRY("ZEVEPMDataCollector::getTelvorPath", ZEV_RESTRICTED);
    std::call_once(telvorHomeOnce, [this] {
        // With TELVORHOME unset the home is "./"; set to /x it is "/x/".
        telvorHome = MOK6_GetEnv("TELVORHOME", ".");
        telvorHome += "/";
    });
    ZEV_TRACE_DETAIL("TELVORHOME path is %s", telvorHome.data());
    return telvorHome;
}

RWCString ZEVEPMDataCollector::getTelvorHome() { return getTelvorPath(); }

RWCString ZEVEPMDataCollector::createLogFileName() {
    ZEV_ENTRY("ZEVEPMDataCollector::createLogFileName", ZEV_RESTRICTED);
    RWCString name(MOK6_GetEnv("VUAXO_LOG_PATH", ""));
    // The slash is added only to a nonempty path without one: "logs" gives "logs/" before the file
    // name, and an empty path leaves the bare name.
    if (name.length() > 0 && name.data()[name.length() - 1] != '/') name += "/";
    name += ZEVEPMAgentLink::getConfigParms()->getJavaLogFileName();
    return name;
}

ZEVEPMConfigServices* ZEVEPMDataCollector::getConfigServices() {
    ZEV_ENTRY("ZEVEPMDataCollector::getConfigServices", ZEV_RESTRICTED);
    // Built once from the WAS root, the product home, the bin and parm file paths and the naming
    // port; getDefaultWASPath and getTelvorPath run their own once-flags inside this one.
    std::call_once(configServicesOnce, [this] {
        const ZEVAgentConfigParms* parms = ZEVEPMAgentLink::getConfigParms();
        configServices.store(ZEVEPMConfigServices::createWASConfigServices(
                                 getDefaultWASPath(), getTelvorPath().data(),
                                 ZEVEPMAgentLink::getBinPath().data(),
                                 ZEVEPMAgentLink::getAgentParmFilePath().data(),
                                 static_cast<unsigned>(parms->getNamingServerPort())),
                             std::memory_order_release);
    });
    // May be null when createWASConfigServices gave none; getWASVersion then answers an empty
    // string.
    ZEV_RETURN(configServices.load(std::memory_order_acquire));
}

const char* ZEVEPMDataCollector::getWASVersion() {
    ZEVEPMConfigServices* services = getConfigServices();
    return services ? services->getFullWASVersion() : "";
}

RWCString ZEVEPMDataCollector::getWASVersionStatic() {
    // Reads the root fresh on each call and touches no collector state, unlike getDefaultWASPath.
    RWCString root(ZEVEPMAgentLink::getConfigParms()->getWASAppServerRoot());
    return ZEVEPMConfigServices::getFullWASVersionStatic(root.data());
}
