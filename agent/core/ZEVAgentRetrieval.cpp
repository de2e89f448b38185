// The one road of every table request to the servers' samples: by subnode or over the whole
// registry, the fresh-sample rule, log events, product events, the report of a failed
// retrieval, and the pull of the data collectors' messages.
//
// A walk over the whole registry copies the list under the agent lock and asks each server
// after releasing it, so a server whose data collector keeps a request waiting holds up
// neither the PMI status pass nor anything else that needs the list. That is sound because
// servers are never removed while the agent runs: only the agent's destructor removes them,
// after the framework's loop has ended and its console has waited for every request.
// A fresh sample from a server's data collector may wait as long as a poll's time limit: the
// request tells the framework that it now waits on that server's subnode, so that a console
// request waits on that subnode's share of the console and not on the slots every client
// needs. When that share is full the server is not asked, and its part of the request fails
// as it does when the collector's connection is gone. A current request whose fresh sample
// failed although the server runs and its collector was there to ask (the exchange timed out,
// failed or was cut, or the share was full), or whose on-demand PMI collection failed (the
// call, or a PMI collector that took the request and never served it), hands out none of that
// server's rows, and tells the framework request that it lost them, naming the server and why
// (vuaxo::RowsLost): its answer then ends with an error rather than passing for whole.
#include "agent/core/ZEVAgent.h"

#include "agent/anchors/ZEVMessagesAnchor.h"
#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/framework/AXO.h"
#include "platform/framework/vuaxo.h"

#include <vector>

ZEV_TRACE_UNIT("ZEVCARET");

namespace {
// Holds the agent lock shared for a walk and releases it on every way out, also when a
// callback raises. A lock that cannot be had (not usable) allows no walk.
class AgentWalkHold {
public:
    explicit AgentWalkHold(ZEVAgent& agent) : agent(agent), held(agent.lock(ZEVShared) == 0) {}
    ~AgentWalkHold() {
        if (held) agent.release(ZEVShared);
    }
    AgentWalkHold(const AgentWalkHold&) = delete;
    AgentWalkHold& operator=(const AgentWalkHold&) = delete;
    bool isHeld() const { return held; }

private:
    ZEVAgent& agent;
    bool held;
};

// Holds a product-event collector's samples lock when it could be had.
class SamplesLockHold {
public:
    explicit SamplesLockHold(ZEVProductEventCollector& collector)
        : collector(collector), held(collector.getSamplesLock() == 0) {}
    ~SamplesLockHold() {
        if (held) collector.releaseSamplesLock();
    }
    SamplesLockHold(const SamplesLockHold&) = delete;
    SamplesLockHold& operator=(const SamplesLockHold&) = delete;
    bool isHeld() const { return held; }

private:
    ZEVProductEventCollector& collector;
    bool held;
};

// Whether the collection that gives this type's data has not run yet: a data collector admitted
// and not polled yet, or a log file not scanned yet. Registered servers are of the variants,
// which keep the log file.
bool notRunYet(const ZEVApplicationServerBase& server, ZEVSample::_SampleType type) {
    if (ZEVApplicationServerBase::isObtainedFromProfiler(type)) return server.awaitingFirstPoll();
    if (ZEVSample::getDataSource(type) != ZEVSample::WebSphereLogFilesDataSource) return false;
    const ZEVApplicationServer* variant = dynamic_cast<const ZEVApplicationServer*>(&server);
    return variant && variant->awaitingFirstLogScan();
}

const unsigned NoServer = ZEVReturnCode::UnableLocateApplicationServer;
const unsigned NothingFound = ZEVReturnCode::UnableLocateRequestedResource;
const unsigned Excluded = ZEVReturnCode::TheApplicationServerExcludedMonitoring;
// What a fresh sample from a data collector answers when the collector's connection is gone,
// as it is for every request that waited on a stalled poll once the poll's limit passes.
const unsigned CollectorGone = ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr;
// What an on-demand PMI collection answers when no PMI collector took it, and when the one that
// took it completed it unserved.
const unsigned PMICollectorNotActive = ZEVReturnCode::ThePMICollectorNotActive;

// The request's wait on a server's data collector, as the framework counts it: on the
// server's subnode. Not admitted when that subnode already has all the waits it may have.
class CollectorWaitHold {
public:
    explicit CollectorWaitHold(const ZEVApplicationServerBase& server)
        : admitted(AXO_Subnode_BeginWait(server.getSubnodeName()) == 0) {}
    ~CollectorWaitHold() {
        if (admitted) AXO_Subnode_EndWait();
    }
    CollectorWaitHold(const CollectorWaitHold&) = delete;
    CollectorWaitHold& operator=(const CollectorWaitHold&) = delete;
    bool isAdmitted() const { return admitted; }

private:
    bool admitted;
};

// What a fresh sample answered, and whether its failure cost the request rows the server has:
// RowsWhole when it cost none (nothing was to be had: no data collector connected, no PMI
// collector taking requests, the type not collected, PMI not enabled, the server excluded or
// not running), else why they were lost.
struct FreshSample {
    unsigned rc;
    vuaxo::RowLoss lost;
};

// An on-demand PMI collection of the query's type. Its failure loses the server's rows, unless
// there was nothing to ask (no PMI collector takes requests) or nothing to give (the server's
// PMI is not enabled, which a failed call may have just found out, or the server is excluded).
FreshSample pmiSample(ZEVApplicationServerBase& server, const ZEVResourceAnchor& query) {
    ZEV_ENTRY("pmiSample", ZEV_PRIVATE);
    const unsigned rc = server.takeSample(&query);
    if (rc == 0 || rc == Excluded || rc == ZEVReturnCode::PMINotEnabled ||
        !server.isCollectorEnabled(query.getSampleType()))
        ZEV_RETURN((FreshSample{rc, vuaxo::RowsWhole}));
    // A collector that takes requests now took this one too (it never takes them again once it
    // stopped): it completed it unserved, without a Java client or while it recovers.
    if (rc == PMICollectorNotActive) {
        ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
        if (!collector || !collector->takesRequests())
            ZEV_RETURN((FreshSample{rc, vuaxo::RowsWhole}));
    }
    ZEV_TRACE_FLOW("The PMI data of type %d of %s could not be collected: rc %u", static_cast<int>(query.getSampleType()),
                   server.getResourceName(), rc);
    ZEV_RETURN((FreshSample{rc, vuaxo::RowsNotCollected}));
}

// A fresh sample of the query's type; one from the data collector waits on the server's
// subnode, or fails at once when that subnode has no room for another wait.
FreshSample freshSample(ZEVApplicationServerBase& server, const ZEVResourceAnchor& query) {
    ZEV_ENTRY("freshSample", ZEV_PRIVATE);
    if (!ZEVApplicationServerBase::isObtainedFromProfiler(query.getSampleType())) ZEV_RETURN(pmiSample(server, query));
    // The code of a collector that is gone is also that of one that never was: which of the two
    // it was is told by the connection the request began with, against the one it ends with.
    // Told by its identity, since the collector may have dropped and been admitted again
    // meanwhile, on a connection that owes the request nothing.
    const unsigned long long connection = server.getProfilerConnectionIdentity();
    CollectorWaitHold wait(server);
    if (!wait.isAdmitted()) {
        ZEV_TRACE_FLOW("No fresh sample of type %d from %s: its subnode has no room for another wait",
                       static_cast<int>(query.getSampleType()), server.getResourceName());
        // Only a collector that would have been polled for the type is busy with the waits.
        const bool busy = connection != 0 && !server.isExcludedFromMonitoring() &&
                          server.profilerPollMask(query.getSampleType()) != 0;
        ZEV_RETURN((FreshSample{CollectorGone, busy ? vuaxo::RowsSourceBusy : vuaxo::RowsWhole}));
    }
    ZEV_TRACE_FLOW("A fresh sample of type %d waits on the data collector of %s",
                   static_cast<int>(query.getSampleType()), server.getResourceName());
    const unsigned rc = server.takeSample(&query);
    if (rc == 0 || rc == Excluded)
        ZEV_RETURN((FreshSample{rc, vuaxo::RowsWhole}));
    // Nothing was asked of a collector, unless the connection the request began with went while
    // it waited: the exchange it waited for was cut (a stalled poll's limit, a failure).
    if (rc == CollectorGone && (connection == 0 || server.getProfilerConnectionIdentity() == connection))
        ZEV_RETURN((FreshSample{rc, vuaxo::RowsWhole}));
    ZEV_RETURN((FreshSample{rc, vuaxo::RowsNotAnswered}));
}
}  // namespace

bool ZEVAgent::copyOfAppServers(std::vector<ZEVApplicationServerBase*>& servers) {
    AgentWalkHold hold(*this);
    if (!hold.isHeld()) return false;
    RWSlistCollectablesIterator next(appServers);
    while (RWCollectable* item = next()) servers.push_back(static_cast<ZEVApplicationServerBase*>(item));
    return true;
}

unsigned ZEVAgent::getSamples(ZEVSampleCallback callback, _sampleCallbackParms* parms, const char* subnode,
                              const ZEVResourceAnchor* query, _SampleType kind, _GetNewSample newSample,
                              const ServerTest* keeps) {
    ZEV_ENTRY("ZEVAgent::getSamples", ZEV_PUBLIC);
    const auto kept = [&](const ZEVApplicationServerBase& server) {
        if (!keeps || !*keeps || (*keeps)(server)) return true;
        ZEV_TRACE_FLOW("Application server %s is not asked: the request keeps none of its rows",
                       server.getResourceName());
        return false;
    };
    if (subnode && subnode[0]) {
        // Servers are never removed while the agent runs: the one found stays valid after
        // the find has released the agent lock.
        ZEVApplicationServerBase* server = findAppServerMatchingSubnode(subnode);
        if (!server) ZEV_RETURN(NoServer);
        if (!kept(*server)) ZEV_RETURN(0u);
        ZEV_RETURN(getSamplesFromAppServer(server, callback, parms, query, kind, newSample));
    }
    unsigned rc = NoServer;
    bool handed = false;
    std::vector<ZEVApplicationServerBase*> servers;
    if (!copyOfAppServers(servers)) {
        // Without the lock the list cannot be walked: the request's rows are lost, not absent.
        ZEV_TRACE_ERROR("The agent lock cannot be had: no server is asked for samples");
        if (parms && parms->tableAgent) parms->tableAgent->RowsLost(vuaxo::RowsEndedEarly);
        ZEV_RETURN(rc);
    }
    for (ZEVApplicationServerBase* server : servers) {
        if (!kept(*server)) continue;
        unsigned serverRc = getSamplesFromAppServer(server, callback, parms, query, kind, newSample);
        if (serverRc == 0)
            handed = true;
        else
            rc = serverRc;
    }
    ZEV_RETURN(handed ? 0u : rc);
}

unsigned ZEVAgent::getSamplesFromAppServer(ZEVApplicationServerBase* server, ZEVSampleCallback callback,
                                           _sampleCallbackParms* parms, const ZEVResourceAnchor* query,
                                           _SampleType kind, _GetNewSample newSample) {
    ZEV_ENTRY("ZEVAgent::getSamplesFromAppServer", ZEV_PUBLIC);
    if (!server) ZEV_RETURN(NoServer);
    if (!query) ZEV_RETURN(NothingFound);
    ZEVSample::_SampleType type = query->getSampleType();
    bool history = kind == HistoricalSamples;
    unsigned rc = 0;
    if ((!history || server->collectingHistoricalDataForSampleType(type)) && !server->runningBackgroundCollection(type) &&
        newSample == GetNewSampleAllowed) {
        const FreshSample fresh = freshSample(*server, *query);
        rc = fresh.rc;
        ZEV_TRACE_DETAIL("Fresh sample of type %d from %s: rc %u", static_cast<int>(type), server->getResourceName(), rc);
        // A current request then hands out none of the server's rows: while the server runs it
        // has them, and the request lost them. A server that stopped meanwhile has none to give.
        if (fresh.lost != vuaxo::RowsWhole && !history && server->getStatus() == ZEVApplicationServerBase::Running &&
            parms && parms->tableAgent)
            parms->tableAgent->RowsLost(fresh.lost, server->getResourceName());
    }
    if (rc == 0 || history)
        rc = server->returnSamples(callback, parms, query,
                                   history ? ZEVResourceAnchor::HistoricalSample : ZEVResourceAnchor::NormalSample);
    ZEV_RETURN(rc);
}

unsigned ZEVAgent::getLogFileSamples(ZEVSampleCallback callback, _sampleCallbackParms* parms, const char* subnode) {
    ZEV_ENTRY("ZEVAgent::getLogFileSamples", ZEV_PUBLIC);
    ZEVApplicationServerBase* server = findAppServerMatchingSubnode(subnode);
    if (!server) ZEV_RETURN(NoServer);
    // Registered servers are of the variants, which keep the log file; anything else has none.
    ZEVApplicationServer* variant = dynamic_cast<ZEVApplicationServer*>(server);
    ZEV_RETURN(variant ? variant->returnLogFileSamples(callback, parms) : NothingFound);
}

unsigned ZEVAgent::getProductEventSamples(ZEVSampleCallback callback, _sampleCallbackParms* parms, const char*) {
    ZEV_ENTRY("ZEVAgent::getProductEventSamples", ZEV_PUBLIC);
    ZEVAgentEnvironment* environment = getEnvironment();
    if (!environment) ZEV_RETURN(NothingFound);
    ZEVProductEventCollector& collector = *environment->getProductEventCollector();
    SamplesLockHold hold(collector);
    if (!hold.isHeld()) ZEV_RETURN(NothingFound);
    RWSlistCollectablesIterator* next = collector.getSampleIterator();
    // Deleted on every way out, also when a callback raises.
    struct IteratorHold {
        RWSlistCollectablesIterator* iterator;
        ~IteratorHold() { delete iterator; }
    } iteratorHold{next};
    while (RWCollectable* event = (*next)())
        callback(parms, static_cast<const ZEVProductEventSample*>(event), nullptr);
    ZEV_RETURN(0u);
}

void ZEVAgent::errorGettingSamples(vuaxo&, const ZEVReturnCode&, const char* subnode, ZEVSample::_SampleType type) {
    ZEV_ENTRY("ZEVAgent::errorGettingSamples", ZEV_PUBLIC);
    ZEVAgent* agent = getAgent();
    ZEVApplicationServerBase* server = agent ? agent->findAppServerMatchingSubnode(subnode) : nullptr;
    if (!server || server->isExcludedFromMonitoring()) return;
    // A framework asks every table again and again: each reason is logged once per server, until
    // it changes or goes, and its repeats are traced.
    ZEVDataUnavailableNotices& told = server->getDataUnavailableNotices();
    // Read once: the PMI data collector's thread may change it meanwhile.
    const ZEVApplicationServerBase::_AppServerStatus status = server->getStatus();
    RWCString reason;
    bool news = false;
    if (status == ZEVApplicationServerBase::Running) {
        // A collection that has not run yet is not disabled: between a data collector's
        // admission and its first poll, or before the log file's first scan, none of its data
        // is there yet and whether it works is not known, so nothing is said.
        if (notRunYet(*server, type)) {
            told.serverRunning();
            ZEV_TRACE_FLOW("%s data of application server %s: its collection has not run yet",
                           ZEVSample::getSampleTypeInEnglish(type), server->getResourceName());
            return;
        }
        // Nor is the collection of a data collector that has not connected since the server
        // started: whether it will collect is not known until it has.
        if (ZEVApplicationServerBase::isObtainedFromProfiler(type) &&
            !told.collectorAdmittedFor(server->getProcessId())) {
            told.serverRunning();
            ZEV_TRACE_FLOW("%s data of application server %s: no data collector has connected since the server "
                           "started", ZEVSample::getSampleTypeInEnglish(type), server->getResourceName());
            return;
        }
        const int source = ZEVSample::getDataSource(type);
        if (server->isCollectorEnabled(type)) {
            told.collectorEnabled(source);
            return;
        }
        reason = "the collector for ";
        reason += ZEVSample::getDataSourceTypeInEnglish(type);
        reason += " data is disabled";
        news = told.collectorDisabled(source);
    } else {
        reason = "the server is ";
        reason += ZEVApplicationServerBase::getStatusText(status);
        // A stop asked for was told as it began; its end is the same planned stop.
        const ZEVApplicationServerBase::_AppServerStatus completes =
            status == ZEVApplicationServerBase::Stopped ? ZEVApplicationServerBase::StopRequested : status;
        news = told.serverNotRunning(status, completes);
    }
    if (news)
        agent->getLog()->LogError(__FILE__, "ZEVAgent::errorGettingSamples", __LINE__, 28,
                                  ZEVSample::getSampleTypeInEnglish(type), server->getResourceName(), reason.data());
    else
        ZEV_TRACE_FLOW("%s data cannot be collected for application server %s because %s (logged before)",
                       ZEVSample::getSampleTypeInEnglish(type), server->getResourceName(), reason.data());
}

void ZEVAgent::getWorkloadAnalysisMessages() {
    ZEV_ENTRY("ZEVAgent::getWorkloadAnalysisMessages", ZEV_PUBLIC);
    std::vector<ZEVApplicationServerBase*> servers;
    if (!copyOfAppServers(servers)) return;
    ZEVMessagesAnchor query;
    for (ZEVApplicationServerBase* server : servers)
        if (!server->runningBackgroundCollection(ZEVSample::MessageSampleType)) freshSample(*server, query);
}
