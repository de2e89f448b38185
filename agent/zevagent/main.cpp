// zevagent: answers an option, or each subsystem registers what start-up needs of it (tables,
// task creators, record and sample classes) and the agent runs until it is stopped.
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVHouseKeeper.h"
#include "agent/pmi/ZEVPMICollector.h"
#include "agent/events/ZEVLogFileMonitoring.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/runtime/ZEVFreedMemory.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVLockTables.h"
#include "agent/tables/ZEVGCTables.h"
#include "agent/tables/ZEVHeapTables.h"
#include "agent/tables/ZEVEventTables.h"
#include "agent/tables/ZEVAppTraceTables.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "agent/tables/ZEVInflightTables.h"
#include "agent/tables/ZEVServerTables.h"
#include "agent/tables/ZEVServiceTables.h"
#include "agent/tables/ZEVWorkloadTables.h"
#include "agent/websphere/ZEVWASConfigServices.h"

int main(int argc, char** argv) {
    // Standard output and error may be a pipe that is closed early: no write may end the agent.
    ZEVAgentKeepOnWithoutReader();
    // An option is answered before any subsystem does anything.
    int status = 0;
    if (ZEVAgentAnswerOptions(argc, argv, status)) return status;
    // Before any thread exists, so every thread takes its arena under the policy.
    ZEVFreedMemory::setAllocatorPolicy();
    ZEVProtocol::registerProtocol();
    ZEVPMISamples::registerClasses();
    ZEVProfilerSamples::registerSampleClasses();
    ZEVWorkloadSamples::registerSampleClasses();
    ZEVServerTables::registerTables();
    ZEVServiceTables::registerTables();
    ZEVProfilerTables::registerTables();
    ZEVLockTables::registerTables();
    ZEVGCTables::registerTables();
    ZEVHeapTables::registerTables();
    ZEVWorkloadTables::registerTables();
    ZEVInflightTables::registerTables();
    ZEVEventTables::registerTables();
    ZEVAppTraceTables::registerTables();
    ZEVWASConfigServices::registerServices();
    ZEVPMICollector::registerTasks();
    ZEVHouseKeeper::registerTask();
    ZEVLogFileMonitoring::registerMonitoring();
    return ZEVAgentMain(argc, argv);
}
