/*
 * Describes the WebSphere 3.5 family to the shared collector: the Java client, exception and
 * sample classes with their method descriptors, the jars of the pre-5 class path, and the checks
 * for the SETIL command. The shared code reads the names through getClientNames and builds the
 * class path through createClassPath. A SETIL request first goes through
 * makeSetInstrumentationLevelRequest, and getMaxSetInstrumentationLevelParms limits its words by
 * the 3.5 table.
 */
#include "agent/pmi/ZEVEPM35DataCollector.h"
#include "agent/pmi/EPM35SetInstrumentationLevelRequest.h"

namespace {
#define SAMPLE35 "Lcom/telvor/zev/ZEVEPMSample;"
const ZEVEPMMethodName DataMethods35[] = {
    ZEV_EPM_COMMON_DATA_METHODS(SAMPLE35),
    {"getApplicationSample", "(" ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ")" SAMPLE35, 3},
    {"getServletSample", "(" ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ")" SAMPLE35, 4},
};

// Nine data methods: the seven common ones, then the application and servlet samples with three
// and four strings. Set-instrumentation types go up to 9, and no getInstrumentationLevels answer
// is required.
const ZEVEPMClientNames Names35 = {
    "com/telvor/zev/ZEVEPMClient",
    "com/telvor/zev/ZEVEPMException",
    "com/telvor/zev/ZEVEPMSample",
    {"getEPMClient", "(IILjava/lang/String;)Lcom/telvor/zev/ZEVEPMClient;", 1},
    {"getWASInstances", "()" SAMPLE35, 0},
    {"pingWASInstances", "(" ZEV_EPM_S ")" SAMPLE35, 1},
    {"getEpmNameSpaces", "(" ZEV_EPM_S ")V", 1},
    {"getAdminServer", "()" SAMPLE35, 0},
    DataMethods35,
    9,
    9,
    0,
};

// The list ends at its null entry, not at a count.
const char* const WebSphereJars35[] = {"ujc.jar", "ejs.jar", "repository.jar", "admin.jar",
                                       "sslight.jar", nullptr};
}  // namespace

ZEVEPM35DataCollector::ZEVEPM35DataCollector() = default;
ZEVEPM35DataCollector::~ZEVEPM35DataCollector() { shutdown(); }

const ZEVEPMClientNames& ZEVEPM35DataCollector::getClientNames() const { return Names35; }

RWCString ZEVEPM35DataCollector::createClassPath() {
    return createPre5ClassPath("zevepmclient.jar", WebSphereJars35);
}

ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest* ZEVEPM35DataCollector::makeSetInstrumentationLevelRequest(
    const char* serverName, int level, int resourceType, ZEVReturnCode& rc) {
    typedef EPMSetInstrumentationLevelRequest R;
    // Level 15 (maximum) is refused here and every lower level passes; rc is written only when the
    // request is refused.
    if (level == R::ILevelMaximum) {
        rc = ZEVReturnCode::InvalidInstrumentationLevelPassedSETILCommand;
        return nullptr;
    }
    // Types 10 to 13 are refused, so 11 (thread pools) gives the resource-type code while 9 or 14
    // pass on.
    if (resourceType >= R::ILTypeJVMRuntime && resourceType <= R::ILTypeWebAppServlets) {
        rc = ZEVReturnCode::InvalidResourceTypePassedSETILCommand;
        return nullptr;
    }
    // The caller owns the new request.
    return new EPM35SetInstrumentationLevelRequest(serverName, static_cast<R::_ILevel>(level),
                                                   static_cast<R::_ILType>(resourceType));
}

int ZEVEPM35DataCollector::getMaxSetInstrumentationLevelParms(int resourceType) {
    return EPMSetInstrumentationLevelRequest::maxWords(EPMSetInstrumentationLevelRequest::Family35, resourceType);
}
