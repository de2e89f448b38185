/*
 * Describes the WebSphere 4.0 family to the shared collector: the Java client classes in the was4
 * package with their method descriptors, the jars of the pre-5 class path, and the SETIL request.
 * Unlike 3.5, no level or resource type is refused when the request is created. The only bound is
 * the 4.0 table's word count, read through getMaxSetInstrumentationLevelParms.
 */
#include "agent/pmi/ZEVEPM40DataCollector.h"
#include "agent/pmi/EPM40SetInstrumentationLevelRequest.h"

namespace {
#define SAMPLE40 "Lcom/telvor/zev/was4/ZEVPMISample;"
const ZEVEPMMethodName DataMethods40[] = {
    ZEV_EPM_COMMON_DATA_METHODS(SAMPLE40),
    {"getApplicationSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE40, 2},
    {"getServletSample", "(" ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ")" SAMPLE40, 3},
};

// Nine data methods, with the application sample taking two strings and the servlet sample three,
// one fewer each than in 3.5. Set-instrumentation types go up to 13, and no
// getInstrumentationLevels answer is required.
const ZEVEPMClientNames Names40 = {
    "com/telvor/zev/was4/ZEVPMIClient",
    "com/telvor/zev/was4/ZEVPMIException",
    "com/telvor/zev/was4/ZEVPMISample",
    {"getPMIClient", "(IILjava/lang/String;)Lcom/telvor/zev/was4/ZEVPMIClient;", 1},
    {"getWASInstances", "()" SAMPLE40, 0},
    {"pingWASInstances", "(" ZEV_EPM_S ")" SAMPLE40, 1},
    {"getPmiNameSpaces", "(" ZEV_EPM_S ")V", 1},
    {"getAdminServer", "()" SAMPLE40, 0},
    DataMethods40,
    9,
    13,
    0,
};

const char* const WebSphereJars40[] = {"admin.jar", "j2ee.jar",  "perf.jar",     "ras.jar", "repository.jar",
                                       "utils.jar", "security.jar", "ra.jar", nullptr};
}  // namespace

ZEVEPM40DataCollector::ZEVEPM40DataCollector() = default;
ZEVEPM40DataCollector::~ZEVEPM40DataCollector() { shutdown(); }

const ZEVEPMClientNames& ZEVEPM40DataCollector::getClientNames() const { return Names40; }

RWCString ZEVEPM40DataCollector::createClassPath() {
    return createPre5ClassPath("zevpmiclient.jar", WebSphereJars40);
}

ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest* ZEVEPM40DataCollector::makeSetInstrumentationLevelRequest(
    const char* serverName, int level, int resourceType, ZEVReturnCode&) {
    typedef EPMSetInstrumentationLevelRequest R;
    // Every level and type is cast and passed on unchecked, and rc stays as the caller set it; the
    // caller owns the request.
    return new EPM40SetInstrumentationLevelRequest(serverName, static_cast<R::_ILevel>(level),
                                                   static_cast<R::_ILType>(resourceType));
}

int ZEVEPM40DataCollector::getMaxSetInstrumentationLevelParms(int resourceType) {
    // Answers 0 for a type outside 1 to the 4.0 table's highest type.
    return EPMSetInstrumentationLevelRequest::maxWords(EPMSetInstrumentationLevelRequest::Family40, resourceType);
}
