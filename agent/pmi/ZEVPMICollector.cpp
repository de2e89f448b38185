#include "agent/pmi/ZEVPMICollector.h"

#include "agent/config/ZEVConfigSource.h"
#include "agent/pmi/ZEVEPM35DataCollector.h"
#include "agent/pmi/ZEVEPM40DataCollector.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVEPM60DataCollector.h"
#include "agent/pmi/ZEVEPM61DataCollector.h"
#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/runtime/ZEVAgentTasks.h"

namespace {
// The collector reads the agent's parameters through its link; the agent has read its
// parameter file by the time it asks for the version or a collector.
void linkAgent() {
    if (ZEVConfigSource* source = ZEVConfigSource::current())
        ZEVEPMAgentLink::setSource(source->getConfigParms(), source->getAgentParmFilePath());
}

RWCString readWASVersion() {
    linkAgent();
    return ZEVEPMDataCollector::getWASVersionStatic();
}

// The restrictions are matched against the full version of the JVM the agent's collector
// runs; "" while there is no collector or its JVM is not up yet.
RWCString readJavaFullVersion() {
    ZEVEPMDataCollector* collector = ZEVEPMCollectorSource::currentCollector();
    return collector ? RWCString(collector->getJavaFullVersion()) : RWCString("");
}

template <class Variant>
ZEVAsynchronousTask* create(int) {
    linkAgent();
    return new Variant();
}
}  // namespace

void ZEVPMICollector::registerTasks() {
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM35DataCollector, &create<ZEVEPM35DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM40DataCollector, &create<ZEVEPM40DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM50DataCollector, &create<ZEVEPM50DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM60DataCollector, &create<ZEVEPM60DataCollector>);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM61DataCollector, &create<ZEVEPM61DataCollector>);
    ZEVAgentTasks::registerVersionReader(&readWASVersion);
    ZEVAgentTasks::registerJavaVersionReader(&readJavaFullVersion);
}
