// The server's side of the PMI data collector: the PMI monitor thread, the on-demand PMI
// collection of one kind of resource, the PMI ping, instrumentation levels and the record
// of the levels the collector reports per PMI module.
//
// Every collection of a server runs under pmiCollectionLock with an interval id of its own;
// the lock is taken before the server lock that filing and the obsolete passes take inside.
#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/anchors/ZEVApplicationAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/anchors/ZEVContainerTransactionAnchor.h"
#include "agent/anchors/ZEVDBConnectionAnchor.h"
#include "agent/anchors/ZEVEJBAnchor.h"
#include "agent/anchors/ZEVEJBMethodAnchor.h"
#include "agent/anchors/ZEVServletAnchor.h"
#include "agent/runtime/ZEVShutdownWatchdog.h"
#include "agent/pmi/EPMApplicationCollectionRequest.h"
#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/EPMEJBCollectionRequest.h"
#include "agent/pmi/EPMEJBMethodCollectionRequest.h"
#include "agent/pmi/EPMServletCollectionRequest.h"
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVAtScopeEnd.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVSteadyClock.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"

#include <cerrno>

#include <cstring>
#include <memory>

ZEV_TRACE_UNIT("ZEVSAPMI");

namespace {
typedef ZEVEPMDataCollector::EPMCollectionRequest Request;

const ZEV_Log* agentLog() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    return environment ? environment->getLog() : nullptr;
}

// The numeric key of the server sample that takes the process's CPU time.
const int ProcessCPUKey = 316;

// How the request of a sample type is made from the server's PMI name and the query. A query
// anchor of another class than its sample type's gives empty names.
typedef Request* (*RequestMaker)(long long type, const char* server, const ZEVResourceAnchor& query);

Request* serverOnly(long long type, const char* server, const ZEVResourceAnchor&) {
    return new Request(type, server, nullptr);
}
// Every one-name kind names its resource by the anchor's resource name (container, data
// source, server, template, factory, interceptor, web application, thread pool).
Request* resourceNamed(long long type, const char* server, const ZEVResourceAnchor& query) {
    return new Request(type, server, query.getResourceName());
}
Request* ejb(long long, const char* server, const ZEVResourceAnchor& query) {
    const ZEVEJBAnchor* anchor = dynamic_cast<const ZEVEJBAnchor*>(&query);
    return new ZEVEPMDataCollector::EPMEJBCollectionRequest(server, anchor ? anchor->getContainerName() : "",
                                                           query.getResourceName());
}
Request* ejbMethod(long long, const char* server, const ZEVResourceAnchor& query) {
    const ZEVEJBMethodAnchor* anchor = dynamic_cast<const ZEVEJBMethodAnchor*>(&query);
    return new ZEVEPMDataCollector::EPMEJBMethodCollectionRequest(
        server, anchor ? anchor->getContainerName() : "", query.getResourceName(), anchor ? anchor->getMethodName() : "");
}
Request* application(long long, const char* server, const ZEVResourceAnchor& query) {
    const ZEVApplicationAnchor* anchor = dynamic_cast<const ZEVApplicationAnchor*>(&query);
    return new ZEVEPMDataCollector::EPMApplicationCollectionRequest(server, anchor ? anchor->getVirtualHostName() : "",
                                                                   query.getResourceName());
}
Request* servlet(long long, const char* server, const ZEVResourceAnchor& query) {
    const ZEVServletAnchor* anchor = dynamic_cast<const ZEVServletAnchor*>(&query);
    return new ZEVEPMDataCollector::EPMServletCollectionRequest(
        server, anchor ? anchor->getVirtualHostName() : "", query.getResourceName(),
        anchor ? anchor->getServletName() : "", anchor ? anchor->getPathName() : "");
}

// The on-demand PMI request of each sample type; other types are not collected from PMI.
const struct EPMRequestRow {
    int sampleType;
    long long collectionType;
    RequestMaker make;
} EPMRequests[] = {
    {1, Request::EPMAppServerData, &serverOnly},
    {2, Request::EPMContainerData, &resourceNamed},
    {3, Request::EPMTransactionData, &resourceNamed},
    {4, Request::EPMObjectPoolData, &resourceNamed},
    {5, Request::EPMEJBData, &ejb},
    {6, Request::EPMEJBMethodData, &ejbMethod},
    {7, Request::EPMDBConnectionPoolData, &resourceNamed},
    {8, Request::EPMWebApplicationData, &application},
    {9, Request::EPMServletData, &servlet},
    {67, Request::EPMCacheData, &resourceNamed},
    {68, Request::EPMCacheTemplateData, &resourceNamed},
    {69, Request::EPMJ2CPoolData, &resourceNamed},
    {70, Request::EPMORBData, &resourceNamed},
    {71, Request::EPMORBInterceptorData, &resourceNamed},
    {72, Request::EPMServletSessionsData, &resourceNamed},
    {73, Request::EPMThreadPoolData, &resourceNamed},
    {74, Request::EPMWLMClientData, &resourceNamed},
    {75, Request::EPMWLMServerData, &resourceNamed},
};

const EPMRequestRow* requestRowFor(int sampleType) {
    for (const EPMRequestRow& row : EPMRequests)
        if (row.sampleType == sampleType) return &row;
    return nullptr;
}

// The PMI modules whose levels the collector reports, and the sample types each serves.
const struct ModuleRow {
    const char* name;
    int sampleTypes[3];  // unused places 0
} Modules[ZEVApplicationServerBase::NumModules] = {
    {"servletSessionsModule", {72}},     {"orbPerfModule", {70}},    {"orbPerfModule.interceptors", {71}},
    {"transactionModule", {3}},          {"cacheModule", {67}},      {"jvmRuntimeModule", {1}},
    {"threadPoolModule", {73}},          {"cacheModule.template", {68}}, {"webAppModule", {8, 9}},
    {"beanModule", {2, 5, 6}},           {"connectionPoolModule", {7}}, {"j2cModule", {69}},
    {"wlmModule", {74, 75}},
};

const struct LevelName {
    int level;
    const char* name;
} LevelNames[] = {{0, "None"},   {1, "Low"},       {3, "Medium"}, {7, "High"},   {15, "Maximum"},
                  {20, "Basic"}, {21, "Extended"}, {22, "All"},   {23, "Custom"}};

// Takes the items out of a request until it is complete; the request is then done.
void drainAndDrop(Request& request) {
    while (RWCollectable* item = request.get()) delete item;
}

// Submits the request, or completes it with 34 when there is no collector to take it.
unsigned submit(ZEVEPMDataCollector* collector, Request& request) {
    if (collector) return collector->startProcessing(request);
    request.setComplete(ZEVReturnCode::ThePMICollectorNotActive);
    return ZEVReturnCode::ThePMICollectorNotActive;
}
}  // namespace

ZEVEPMDataCollector* ZEVApplicationServerBase::getEPMDataCollector() {
    // The agent's one checked accessor: only a PMI data collector answers for PMI.
    return ZEVEPMCollectorSource::currentCollector();
}

unsigned ZEVApplicationServerBase::nextPMIIntervalId() {
    if (++pmiIntervalId == 0) pmiIntervalId = 1;
    return pmiIntervalId;
}

void ZEVApplicationServerBase::completeServerSample(ZEVAppServerSample* sample) {
    rollupTo(sample);
    unsigned pid = getProcessId();
    if (pid != 0 && status == Running) {
        // A process whose server left Running meanwhile (a stop the agent was asked for) may be
        // gone already: its status change tells, the failed read is no news.
        long long cpu = ZEVAppServerSample::getProcessCPUUsage(pid, "/proc", [this] { return status == Running; });
        if (cpu != -1) sample->saveNumericData(ProcessCPUKey, cpu);
    }
}

// ---- the PMI monitor --------------------------------------------------------------------

void ZEVApplicationServerBase::startEPMMonitorThread() {
    ZEV_ENTRY("ZEVApplicationServerBase::startEPMMonitorThread", ZEV_PUBLIC);
    ZEVLockHold hold(serverLock, ZEVExclusive);
    if (epmMonitorThread || shutDown) return;
    epmMonitorShutdown = 0;
    epmMonitorEndedEvent.reset();
    int refusal = ENOMEM;
    ZEVRecoverableThread* thread = new ZEVRecoverableThread(&launchBackgroundEPMMonitor, this, 0, 0);
    if (thread) {
        epmMonitorThread = thread;
        if (thread->start(nullptr)) {
            refusal = 0;
        } else {
            epmMonitorThread = nullptr;
            refusal = thread->startError();
            delete thread;
        }
    }
    const bool firstRefusal = refusal != 0 && !epmMonitorRefused;
    epmMonitorRefused = refusal != 0;
    hold.release();
    if (firstRefusal) tellMonitorRefused("PMI monitor", refusal);
}

void ZEVApplicationServerBase::makeRefusedMonitorsAgain() {
    ZEV_ENTRY("ZEVApplicationServerBase::makeRefusedMonitorsAgain", ZEV_PRIVATE);
    bool profiler = false;
    bool pmi = false;
    {
        // A shut-down that begins after this finds the monitors made: the makers look again.
        ZEVLockHold hold(serverLock, ZEVShared);
        if (shutDown) return;
        profiler = profilerMonitorRefused;
        pmi = epmMonitorRefused;
    }
    if (profiler) startProfilerMonitorThread();
    if (pmi) startEPMMonitorThread();
}

void ZEVApplicationServerBase::tellMonitorRefused(const char* monitor, int error) const {
    const ZEV_Log* log = agentLog();
    if (!log) return;
    log->LogError(__FILE__, "ZEVApplicationServerBase::tellMonitorRefused", __LINE__, 3, 1,
                  ZEVThread::refusedThreadName(monitor, getResourceName()).c_str(), error);
}

int ZEVApplicationServerBase::launchBackgroundEPMMonitor(void* server, ZEVThread*) {
    static_cast<ZEVApplicationServerBase*>(server)->backgroundEPMMonitor();
    return 0;
}

void ZEVApplicationServerBase::backgroundEPMMonitor() {
    ZEV_ENTRY("ZEVApplicationServerBase::backgroundEPMMonitor", ZEV_PUBLIC);
    // Whatever ends the body, a stopper waiting for it learns that it is gone.
    ZEVAtScopeEnd ended([this] { endEPMMonitor(); });
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (const ZEV_Log* log = agentLog())
        log->LogMessage(__FILE__, "ZEVApplicationServerBase::backgroundEPMMonitor", __LINE__, 8, getResourceName());
    // In milliseconds: whole seconds would let two collections come a moment apart.
    unsigned long long nextCollection = ZEVSteadyClock::milliseconds();
    for (;;) {
        const unsigned long long current = ZEVSteadyClock::milliseconds();
        if (nextCollection > current)
            epmMonitorWakeEvent.waitWithMillisecondTimeout(static_cast<long>(nextCollection - current));
        epmMonitorWakeEvent.reset();
        nextCollection =
            ZEVSteadyClock::milliseconds() + 1000ULL * static_cast<unsigned long long>(statisticInterval);
        if (epmMonitorStopping()) break;
        if (status != Running) continue;
        collectAllPMIData(collector);
    }
}

int ZEVApplicationServerBase::epmMonitorStopping() {
    ZEVLockHold hold(serverLock, ZEVShared);
    return epmMonitorShutdown;
}

void ZEVApplicationServerBase::collectAllPMIData(ZEVEPMDataCollector* collector) {
    ZEV_ENTRY("ZEVApplicationServerBase::collectAllPMIData", ZEV_PRIVATE);
    Request request(Request::EPMAllPMIData, getServerPMIName(), nullptr);
    ZEVLockHold hold(pmiCollectionLock, ZEVExclusive);
    unsigned intervalId = nextPMIIntervalId();
    submit(collector, request);
    ZEV_TRACE_DETAIL("Submitted request to get AllPMIData for AppServer=%s.", getResourceName());
    // The server's own sample sums up the others: it waits until they are filed.
    std::unique_ptr<ZEVAppServerSample> serverSample;
    while (RWCollectable* item = request.get()) {
        ZEVSample* sample = static_cast<ZEVSample*>(item);
        ZEVAppServerSample* own = sample->getSampleType() == ZEVSample::AppServerSampleType
                                      ? dynamic_cast<ZEVAppServerSample*>(sample)
                                      : nullptr;
        if (own)
            serverSample.reset(own);
        else
            saveSample(sample, ZEVResourceAnchor::NormalSample, intervalId);
    }
    reportTextsCut("a PMI collection", request.getSamplesWithTextsCut(), request.getTextBytesCut());
    // Only a collection that told the server's whole PMI data (complete, or "PMI not enabled")
    // tells which resources are gone: one that failed delivered some or none, and what it left
    // out keeps its last samples.
    if (request.toldWhatIsThere()) removeObsoleteResourceAnchors(ZEVSample::PMIDataSource, intervalId);
    if (serverSample) {
        completeServerSample(serverSample.get());
        saveSample(serverSample.release(), ZEVResourceAnchor::NormalSample, intervalId);
    }
    finishPoll(ResourceAnchorTable::OtherSourcesBudget);
}

void ZEVApplicationServerBase::endEPMMonitor() {
    if (const ZEV_Log* log = agentLog())
        log->LogMessage(__FILE__, "ZEVApplicationServerBase::backgroundEPMMonitor", __LINE__, 9, getResourceName());
    {
        ZEVLockHold hold(serverLock, ZEVExclusive);
        epmMonitorEndedThread = epmMonitorThread;
        epmMonitorThread = nullptr;
    }
    epmMonitorEndedEvent.post();
}

void ZEVApplicationServerBase::stopEPMMonitorThread() {
    ZEV_ENTRY("ZEVApplicationServerBase::stopEPMMonitorThread", ZEV_PUBLIC);
    ZEVLockHold hold(serverLock, ZEVExclusive);
    epmMonitorShutdown = 1;
    epmMonitorRefused = false;
    bool running = epmMonitorThread != nullptr;
    if (running) epmMonitorWakeEvent.post();
    hold.release();
    if (running) {
        // A collection in progress ends when the collector completes its request, which
        // a stopping collector does at once.
        int limit = ZEVShutdownWatchdog::limitFromEnvironment();
        if (!epmMonitorEndedEvent.waitWithTimeout(limit)) {
            ZEV_TRACE_ERROR("The PMI monitor of %s has not ended within %d seconds; still waiting",
                            getResourceName(), limit);
            epmMonitorEndedEvent.wait();
        }
    }
    ZEVLockHold again(serverLock, ZEVExclusive);
    ZEVRecoverableThread* ended = epmMonitorEndedThread;
    epmMonitorEndedThread = nullptr;
    again.release();
    if (ended) {
        // The thread still leaves its entry after the ended event: its object outlives that.
        ended->waitForThreadToFinish();
        delete ended;
    }
}

// ---- on-demand PMI samples ------------------------------------------------------------

unsigned ZEVApplicationServerBase::takeSampleFromEPM(const ZEVResourceAnchor* query) {
    ZEV_ENTRY("ZEVApplicationServerBase::takeSampleFromEPM", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    const EPMRequestRow* row = query ? requestRowFor(query->getSampleType()) : nullptr;
    if (!row) ZEV_RETURN(0u);
    if (row->sampleType == ZEVSample::AppServerSampleType) {
        // The server's sample sums up these four kinds: they are collected first.
        const ZEVContainerAnchor containers("", -1);
        const ZEVContainerTransactionAnchor transactions("", -1);
        const ZEVDBConnectionAnchor pools("", -1);
        const ZEVApplicationAnchor applications("", "", -1);
        for (const ZEVResourceAnchor* part :
             {static_cast<const ZEVResourceAnchor*>(&containers), static_cast<const ZEVResourceAnchor*>(&transactions),
              static_cast<const ZEVResourceAnchor*>(&pools), static_cast<const ZEVResourceAnchor*>(&applications)}) {
            unsigned rc = takeSampleFromEPM(part);
            if (rc != 0 && rc != ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData) ZEV_RETURN(rc);
        }
    }
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (!collector) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    std::unique_ptr<Request> request(row->make(row->collectionType, getServerPMIName(), *query));
    ZEVAtScopeEnd reportCut(
        [&] { reportTextsCut("a PMI collection", request->getSamplesWithTextsCut(), request->getTextBytesCut()); });
    ZEVLockHold hold(pmiCollectionLock, ZEVExclusive);
    unsigned intervalId = nextPMIIntervalId();
    unsigned rc = collector->startProcessing(*request);
    if (rc != 0 && rc != ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData) {
        drainAndDrop(*request);
        ZEV_RETURN(rc);
    }
    while (RWCollectable* item = request->get()) {
        ZEVSample* sample = static_cast<ZEVSample*>(item);
        if (sample->getSampleType() == ZEVSample::AppServerSampleType)
            if (ZEVAppServerSample* own = dynamic_cast<ZEVAppServerSample*>(sample)) completeServerSample(own);
        std::unique_ptr<ZEVResourceAnchor> anchor(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
        // Only what the query asked for is kept.
        if (!anchor || anchor->doesItMatch(*query))
            saveSample(sample, ZEVResourceAnchor::NormalSample, intervalId);
        else
            delete sample;
    }
    const unsigned result = request->getReturnCode();
    // As for the monitor's collections: a failed one marks nothing gone.
    if (request->toldWhatIsThere()) removeObsoleteResourceAnchors(query, intervalId);
    finishPoll(ResourceAnchorTable::OtherSourcesBudget);
    ZEV_RETURN(result);
}

// ---- ping and instrumentation levels -----------------------------------------------------

unsigned ZEVApplicationServerBase::ping() {
    ZEV_ENTRY("ZEVApplicationServerBase::ping", ZEV_PUBLIC);
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (!collector) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    Request request(Request::EPMPing, getServerPMIName(), nullptr);
    collector->startProcessing(request);
    drainAndDrop(request);
    ZEV_RETURN(request.getReturnCode());
}

unsigned ZEVApplicationServerBase::setInstrumentationLevel(const int level, const int resourceType,
                                                           const RWCString* names) {
    ZEV_ENTRY("ZEVApplicationServerBase::setInstrumentationLevel", ZEV_PUBLIC);
    ZEVEPMDataCollector* collector = getEPMDataCollector();
    if (!collector) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    ZEVReturnCode refused;
    std::unique_ptr<ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest> request(
        collector->makeSetInstrumentationLevelRequest(getServerPMIName(), level, resourceType, refused));
    if (!request) ZEV_RETURN(static_cast<unsigned>(refused));
    request->setStringParms(names);
    collector->startProcessing(*request);
    drainAndDrop(*request);
    ZEV_RETURN(request->getReturnCode());
}

void ZEVApplicationServerBase::setModuleInstrumentationLevel(RWCString module, long long level) {
    for (int i = 0; i < NumModules; ++i) {
        if (std::strcmp(Modules[i].name, module.data()) == 0) {
            moduleInstrumentationLevels[i].store(level, std::memory_order_relaxed);
            return;
        }
    }
}

void ZEVApplicationServerBase::clearModuleInstrumentationLevel() {
    for (std::atomic<long long>& level : moduleInstrumentationLevels) level.store(-1, std::memory_order_relaxed);
}

const char* ZEVApplicationServerBase::getModuleInstrumentationLevel(ZEVSample::_SampleType type) const {
    for (int i = 0; i < NumModules; ++i) {
        for (int served : Modules[i].sampleTypes) {
            if (served == 0 || served != type) continue;
            const long long recorded = moduleInstrumentationLevels[i].load(std::memory_order_relaxed);
            int level = static_cast<int>(static_cast<unsigned long long>(recorded) & 0xFFFFFFFFu);
            for (const LevelName& name : LevelNames)
                if (name.level == level) return name.name;
            return "Unknown";
        }
    }
    return "Unknown";
}
