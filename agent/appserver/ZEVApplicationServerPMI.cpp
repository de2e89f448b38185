// The server's side of the PMI data collector: the PMI monitor thread, the on-demand PMI
// collection of one kind of resource, the PMI ping, instrumentation levels and the record
// of the levels the collector reports per PMI module.
#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/core/ZEVAgent.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSAPMI");

ZEVEPMDataCollector* ZEVApplicationServerBase::getEPMDataCollector() {
    ZEVAgent* agent = ZEVAgent::getAgent();
    // The agent keeps whichever task its creator table made; only a PMI data collector
    // answers for PMI.
    return agent ? dynamic_cast<ZEVEPMDataCollector*>(agent->getEPMDataCollector<ZEVAsynchronousTask>()) : nullptr;
}

int ZEVApplicationServerBase::launchBackgroundEPMMonitor(void* server, ZEVThread*) {
    static_cast<ZEVApplicationServerBase*>(server)->backgroundEPMMonitor();
    return 0;
}

void ZEVApplicationServerBase::backgroundEPMMonitor() {}

unsigned ZEVApplicationServerBase::ping() {
    return getEPMDataCollector() ? 0u : static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive);
}

unsigned ZEVApplicationServerBase::setInstrumentationLevel(const int, const int, const RWCString*) {
    return static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive);
}

void ZEVApplicationServerBase::setModuleInstrumentationLevel(RWCString, long long) {}

void ZEVApplicationServerBase::clearModuleInstrumentationLevel() {
    for (long long& level : moduleInstrumentationLevels) level = -1;
}

const char* ZEVApplicationServerBase::getModuleInstrumentationLevel(ZEVSample::_SampleType) const {
    return "Unknown";
}
