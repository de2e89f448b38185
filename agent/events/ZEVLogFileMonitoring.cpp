#include "agent/events/ZEVLogFileMonitoring.h"

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVAgentTasks.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/events/ZEVLogFileCollector.h"
#include "agent/pmi/ZEVEPMDataCollector.h"

namespace {

ZEVAsynchronousTask* createCollector(int) {
    int interval = 60;
    if (ZEVAgent* agent = ZEVAgent::getAgent())
        if (ZEVAppServerConfigParms* defaults = agent->getConfigParms(nullptr))
            interval = defaults->getLogScanInterval();
    return new ZEVLogFileCollector(interval);
}

RWCString dateFormat() {
    ZEVAgent* agent = ZEVAgent::getAgent();
    ZEVAgentConfigParms* parms = agent ? agent->getConfigParms() : nullptr;
    return parms ? RWCString(parms->getLogScanDateFormat()) : RWCString();
}

RWCString wasVersion() {
    ZEVAgent* agent = ZEVAgent::getAgent();
    ZEVEPMDataCollector* collector = agent ? agent->getEPMDataCollector() : nullptr;
    const char* version = collector ? collector->getWASVersion() : nullptr;
    return version ? RWCString(version) : RWCString();
}

}  // namespace

void ZEVLogFileMonitoring::registerMonitoring() {
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::LogFileCollector, &createCollector);
    ZEVLogFileAgentLink::setDateFormatSource(&dateFormat);
    ZEVLogFileAgentLink::setVersionSource(&wasVersion);
}
