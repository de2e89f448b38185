/*
 * Finds the collector through the process environment, which answers only when it also implements
 * ZEVEPMCollectorSource, as checked by dynamic_cast.
 */
#include "agent/pmi/ZEVEPMCollectorSource.h"

#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"

ZEVEPMCollectorSource* ZEVEPMCollectorSource::current() {
    // Null when there is no environment or when it does not implement this interface.
    return dynamic_cast<ZEVEPMCollectorSource*>(ZEVAgentEnvironment::getEnvironment());
}

ZEVEPMDataCollector* ZEVEPMCollectorSource::currentCollector() {
    ZEVEPMCollectorSource* source = current();
    return source ? source->getEPMDataCollector() : nullptr;
}

ZEVEPMDataCollector* ZEVEPMCollectorSource::asCollector(ZEVAsynchronousTask* task) {
    return dynamic_cast<ZEVEPMDataCollector*>(task);
}
