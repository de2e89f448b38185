/*
 * Describes the WebSphere 5.x family, which the 6.0 and 6.1 collectors inherit: the was5 client
 * classes and their descriptors, a class path of the agent's own jars around WebSphere's part, and
 * the SETIL request of the 5.x table. createClassPath calls the virtual getWASPMIClassPath, so a
 * derived collector changes only WebSphere's jars and keeps the agent's four-entry frame. The
 * names table is a class member rather than file-local so that the 6.x collectors can copy it.
 */
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/EPM50SetInstrumentationLevelRequest.h"

namespace {
#define SAMPLE5 "Lcom/telvor/zev/was5/ZEVPMISample;"
const ZEVEPMMethodName DataMethods50[] = {
    ZEV_EPM_COMMON_DATA_METHODS(SAMPLE5),
    {"getApplicationSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 2},
    {"getServletSample", "(" ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 3},
    {"getCacheSample", "(" ZEV_EPM_S ")" SAMPLE5, 1},
    {"getCacheTemplateSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 2},
    {"getJ2CPoolSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 2},
    {"getORBSample", "(" ZEV_EPM_S ")" SAMPLE5, 1},
    {"getORBInterceptorSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 2},
    {"getServletSessionsSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 2},
    {"getThreadPoolSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE5, 2},
    {"getWLMServerSample", "(" ZEV_EPM_S ")" SAMPLE5, 1},
    {"getWLMClientSample", "(" ZEV_EPM_S ")" SAMPLE5, 1},
};

const char* const LibJarsBeforeProperties50[] = {
    "pmiclient.jar", "admin.jar", "utils.jar", "wasjmx.jar", "j2ee.jar", "pmi.jar", "wasx.jar",
    "xerces.jar", "wsexception.jar", "runtimefw.jar", "mof.jar", "ws-config-servers.jar",
    "ws-config-common.jar", "ws-config-appdeploy.jar", nullptr};
const char* const LibJarsAfterProperties50[] = {
    "wftutils.jar", "jmxc.jar", "namingclient.jar", "ras.jar", "bootstrap.jar",
    "ws-base-resources.jar", "lmproxy.jar", "wlmclient.jar", "wssec.jar", nullptr};
}  // namespace

// Eighteen data methods: seven common ones, the application and servlet samples, then nine
// 5.x-only samples. Types go up to 18, and the client must answer getInstrumentationLevels; the
// factory takes a string, an int and a string.
const ZEVEPMClientNames ZEVEPM50DataCollector::Names50 = {
    "com/telvor/zev/was5/ZEVPMIClient",
    "com/telvor/zev/was5/ZEVPMIException",
    "com/telvor/zev/was5/ZEVPMISample",
    {"getPMIClient", "(" ZEV_EPM_S "I" ZEV_EPM_S ")Lcom/telvor/zev/was5/ZEVPMIClient;", 2},
    {"getWASInstances", "()" SAMPLE5, 0},
    {"pingWASInstances", "(" ZEV_EPM_S ")" SAMPLE5, 1},
    {"getPmiNameSpaces", "(" ZEV_EPM_S ")V", 1},
    {"getAdminServer", "()" SAMPLE5, 0},
    DataMethods50,
    18,
    18,
    1,
};

ZEVEPM50DataCollector::ZEVEPM50DataCollector() = default;
ZEVEPM50DataCollector::~ZEVEPM50DataCollector() { shutdown(); }

const ZEVEPMClientNames& ZEVEPM50DataCollector::getClientNames() const { return Names50; }

RWCString ZEVEPM50DataCollector::createClassPath() {
    RWCString home = getTelvorPath();
    // The order is the client jar, zevwa.jar, WebSphere's entries, then the log4j jar. With a home
    // of "/opt/zev/" the first entry is "/opt/zev/classes/zevpmiclient.jar".
    std::vector<RWCString> entries{home + "classes/" + "zevpmiclient.jar",
                                   home + "classes/" + "zevwa.jar",
                                   getWASPMIClassPath(getDefaultWASPath(), getWASInstancePath()),
                                   home + "classes/" + "log4j-1.2.7.jar"};
    return joinClassPath(entries);
}

RWCString ZEVEPM50DataCollector::getWASPMIClassPath(const char* wasPath, const char* instancePath) const {
    RWCString was(wasPath);
    RWCString instance(instancePath);
    // Joined from "/" and "/lib/", so "/opt/was" gives "/opt/was//lib/".
    RWCString lib = was + "/" + "/lib/";
    std::vector<RWCString> entries;
    // The properties directory sits between the two jar lists, so anything found there comes
    // before the later jars on the class path.
    appendEach(entries, lib, LibJarsBeforeProperties50);
    // A non-empty instance path wins: "/opt/was/profiles/p1" gives
    // "/opt/was/profiles/p1//properties/", while an empty one falls back to
    // "/opt/was//properties/".
    entries.push_back(instance.length() > 0 ? instance + "//properties/" : was + "/" + "/properties/");
    appendEach(entries, lib, LibJarsAfterProperties50);
    return joinEntries(entries);
}

ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest* ZEVEPM50DataCollector::makeSetInstrumentationLevelRequest(
    const char* serverName, int level, int resourceType, ZEVReturnCode&) {
    typedef EPMSetInstrumentationLevelRequest R;
    // Neither the level nor the type is checked and rc stays as given; the caller owns the
    // request.
    return new EPM50SetInstrumentationLevelRequest(serverName, static_cast<R::_ILevel>(level),
                                                   static_cast<R::_ILType>(resourceType));
}

int ZEVEPM50DataCollector::getMaxSetInstrumentationLevelParms(int resourceType) {
    return EPMSetInstrumentationLevelRequest::maxWords(EPMSetInstrumentationLevelRequest::Family50, resourceType);
}
