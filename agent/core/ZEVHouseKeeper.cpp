#include "agent/core/ZEVHouseKeeper.h"

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/runtime/ZEVFreedMemory.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCHKPR");

std::atomic<int> ZEVHouseKeeper::sweepSeconds{ZEVHouseKeeper::DefaultSweepSeconds};
std::atomic<int> ZEVHouseKeeper::sweeps{0};

namespace {
// Lock-analysis anchors are swept too: every stop or restart of a server marks them, and
// nothing else would ever remove them.
const ZEVSample::_DataSource SweptSources[] = {
    ZEVSample::PMIDataSource,          ZEVSample::ProfilerDataSource,   ZEVSample::WorkloadAnalysisDataSource,
    ZEVSample::GarbageCollectionDataSource, ZEVSample::HeapAnalysisDataSource, ZEVSample::LockAnalysisDataSource};

ZEVAsynchronousTask* createHouseKeeper(int) { return new ZEVHouseKeeper; }
}  // namespace

ZEVHouseKeeper::ZEVHouseKeeper() = default;

ZEVHouseKeeper::~ZEVHouseKeeper() { shutdown(); }

void ZEVHouseKeeper::registerTask() { ZEVAgentTasks::registerCreator(ZEVAgentTasks::HouseKeeper, &createHouseKeeper); }

int ZEVHouseKeeper::setSweepInterval(int seconds) {
    return sweepSeconds.exchange(seconds > 0 ? seconds : DefaultSweepSeconds);
}

void ZEVHouseKeeper::backgroundProcessing() {
    ZEV_ENTRY("ZEVHouseKeeper::backgroundProcessing", ZEV_PUBLIC);
    startupCompleted(1);
    ZEV_TRACE_ALWAYS("Starting housekeeping thread");
    const int interval = sweepSeconds.load();
    while (!shutdownFlag.load()) {
        const std::size_t before = ZEVMemoryManager::currentAllocation();
        if (ZEVAgent* agent = ZEVAgent::getAgent())
            for (ZEVSample::_DataSource source : SweptSources) agent->removeObsoleteResourceAnchorsByTime(source);
        // What a sweep that retired many anchors freed goes back to the system.
        const std::size_t after = ZEVMemoryManager::currentAllocation();
        ZEVFreedMemory::giveBackAfter(before > after ? before - after : 0);
        ++sweeps;
        // Only shutdown posts the event.
        wakeupEvent.waitWithTimeout(interval);
    }
}
