// zevagent: each subsystem registers what start-up needs of it (tables, task creators,
// record and sample classes), then the agent runs until it is stopped.
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVHouseKeeper.h"
#include "agent/pmi/ZEVPMICollector.h"
#include "agent/events/ZEVLogFileMonitoring.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVAppTraceTables.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "agent/tables/ZEVServerTables.h"
#include "agent/tables/ZEVServiceTables.h"
#include "agent/websphere/ZEVWASConfigServices.h"

int main(int argc, char** argv) {
    ZEVProtocol::registerProtocol();
    ZEVPMISamples::registerClasses();
    ZEVProfilerSamples::registerSampleClasses();
    ZEVWorkloadSamples::registerSampleClasses();
    ZEVServerTables::registerTables();
    ZEVServiceTables::registerTables();
    ZEVProfilerTables::registerTables();
    ZEVAppTraceTables::registerTables();
    ZEVWASConfigServices::registerServices();
    ZEVPMICollector::registerTasks();
    ZEVHouseKeeper::registerTask();
    ZEVLogFileMonitoring::registerMonitoring();
    return ZEVAgentMain(argc, argv);
}
