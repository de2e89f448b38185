/*
 * Supplies the three callbacks that registerMonitoring installs: the creator the task table calls
 * to make the log-file collector, and the date-format and version sources the log files read. Each
 * callback looks up the current configuration source or PMI data collector when it is called, not
 * when it is registered, so it falls back to a default while either is absent.
 */
#include "agent/events/ZEVLogFileMonitoring.h"

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/events/ZEVLogFileCollector.h"
#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVAgentTasks.h"

namespace {

// The int argument is not used. The interval stays 60 unless a configuration source exists and
// answers default parameters for a null server.
ZEVAsynchronousTask* createCollector(int) {
    int interval = 60;
    if (ZEVConfigSource* source = ZEVConfigSource::current())
        if (ZEVAppServerConfigParms* defaults = source->getConfigParms(nullptr))
            interval = defaults->getLogScanInterval();
    return new ZEVLogFileCollector(interval);
}

// Empty when there is no configuration source or it has no agent parameters.
RWCString dateFormat() {
    ZEVConfigSource* source = ZEVConfigSource::current();
    ZEVAgentConfigParms* parms = source ? source->getConfigParms() : nullptr;
    return parms ? RWCString(parms->getLogScanDateFormat()) : RWCString();
}

// Empty when there is no PMI data collector or it reports no version.
RWCString wasVersion() {
    ZEVEPMDataCollector* collector = ZEVEPMCollectorSource::currentCollector();
    const char* version = collector ? collector->getWASVersion() : nullptr;
    return version ? RWCString(version) : RWCString();
}

}  // namespace

void ZEVLogFileMonitoring::registerMonitoring() {
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::LogFileCollector, &createCollector);
    ZEVLogFileAgentLink::setDateFormatSource(&dateFormat);
    ZEVLogFileAgentLink::setVersionSource(&wasVersion);
}
