// The collector's work on WebSphere's configuration rather than on PMI data: the profiler
// set-up of a server, the restart of a server's applications and the security property
// file lookups (which the configuration services own; the collector only asks them).
#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVEPMDC");

ZEVEPMDataCollector::EPMConfigurationSetupRequest* ZEVEPMDataCollector::makeConfigurationSetupRequest(
    const char* serverName, int wla, int verboseGC, const char* instrFileName) {
    return new EPMConfigurationSetupRequest(serverName, wla, verboseGC, instrFileName);
}

unsigned ZEVEPMDataCollector::setupProfiler(ZEVApplicationServer* server, int wla, int verboseGC,
                                            const char* instrFileName) {
    ZEV_ENTRY("ZEVEPMDataCollector::setupProfiler", ZEV_PUBLIC);
    ZEVEPMConfigServices* services = getConfigServices();
    if (!services || !server) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    const int port = services->getAdminServerBootstrapPort();
    const char* cluster = server->getClusterName();
    const char* version = services->getFullWASVersion();
    const char* file = instrFileName ? instrFileName : EPMConfigurationSetupRequest::DefaultInstrFileName;
    // This runs on the command's thread: the collector thread's JNI environment is never
    // handed over, and the services answer the Java version they read on that thread.
    JNIEnv* const noEnv = nullptr;
    const bool clone = cluster && *cluster && version && version[0] == '4';
    auto setup = clone ? &ZEVEPMConfigServices::setupWASCloneConfiguration : &ZEVEPMConfigServices::setupWASConfiguration;
    ZEV_RETURN((services->*setup)(noEnv, getEPMHostName(), server->getResourceName(), port, wla, verboseGC, file));
}

RWCString ZEVEPMDataCollector::findSasServerPropsFileName() {
    ZEVEPMConfigServices* services = getConfigServices();
    return services ? services->findSasServerPropsFileName() : RWCString();
}

RWCString ZEVEPMDataCollector::findSasClientPropsFileName() {
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    ZEVEPMConfigServices* services = collector ? collector->getConfigServices() : nullptr;
    return services ? services->findSasClientPropsFileName() : RWCString();
}
