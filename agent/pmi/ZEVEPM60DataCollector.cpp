/*
 * Gives the WebSphere 6.0 collector its client names and WebSphere's class path. Everything else,
 * the class-path frame and SETIL handling included, comes from the 5.x collector. The names copy
 * the 5.x table and swap only the client class and its factory, so the data methods and counts
 * stay those of 5.x.
 */
#include "agent/pmi/ZEVEPM60DataCollector.h"

namespace {
ZEVEPMClientNames names60() {
    ZEVEPMClientNames names = ZEVEPM50DataCollector::Names50;
    names.clientClass = "com/telvor/zev/was5/ZEVWAS6PMIClient";
    names.epmClient = {"getWAS6PMIClient", "(" ZEV_EPM_S "I" ZEV_EPM_S ")Lcom/telvor/zev/was5/ZEVWAS6PMIClient;", 2};
    return names;
}

const char* const LibJarsBeforeProperties60[] = {
    "client.jar", "runtimeimpl.jar", "utils.jar", "runtime.jar", "classloader.jar", "wssec.jar",
    "pmiclient.jar", "admin.jar", "wasjmx.jar", "j2ee.jar", "pmi.jar", "wsexception.jar",
    "runtimefw.jar", nullptr};
const char* const LibJarsAfterProperties60[] = {
    "ras.jar", "bootstrap.jar", "wlmclient.jar", "management.jar", "emf.jar", "wccm_base.jar",
    "ffdc.jar", "iwsorb.jar", "sas.jar", "soap.jar", "commonArchiveWAS.jar", "nls.jar",
    "wasproduct.jar", "idl.jar", nullptr};
}  // namespace

ZEVEPM60DataCollector::ZEVEPM60DataCollector() = default;
ZEVEPM60DataCollector::~ZEVEPM60DataCollector() { shutdown(); }

const ZEVEPMClientNames& ZEVEPM60DataCollector::getClientNames() const {
    // Built once on the first call and kept; C++ makes that first initialization thread-safe.
    static const ZEVEPMClientNames names = names60();
    return names;
}

RWCString ZEVEPM60DataCollector::getWASPMIClassPath(const char* wasPath, const char* instancePath) const {
    RWCString was(wasPath);
    RWCString lib = was + "/" + "/lib/";
    std::vector<RWCString> entries;
    appendEach(entries, lib, LibJarsBeforeProperties60);
    // The instance path is taken as it is, also when it is empty.
    entries.push_back(RWCString(instancePath) + "/properties/");
    appendEach(entries, lib, LibJarsAfterProperties60);
    return joinEntries(entries);
}
