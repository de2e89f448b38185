/*
 * Gives the WebSphere 6.1 collector its WebSphere class path; the names and everything else come
 * from the 6.0 collector.
 */
#include "agent/pmi/ZEVEPM61DataCollector.h"

ZEVEPM61DataCollector::ZEVEPM61DataCollector() = default;
ZEVEPM61DataCollector::~ZEVEPM61DataCollector() { shutdown(); }

RWCString ZEVEPM61DataCollector::getWASPMIClassPath(const char* wasPath, const char*) const {
    // The instance path is ignored, and "/opt/was" gives "/opt/was//runtimes/...", since both
    // parts add a slash.
    RWCString was = RWCString(wasPath) + "/";
    return joinEntries({was + "/runtimes/" + "com.ibm.ws.admin.client_6.1.0.jar",
                        was + "/plugins/" + "com.ibm.ws.runtime_6.1.0.jar",
                        was + "/plugins/" + "com.ibm.ws.sib.wccm_2.0.0.jar"});
}
