// The server's own samples (type 1): filing them with the process id and status, the
// roll-up of its resources into them, handing them to the server table, the events of its
// log file and the collector's messages as product events.
#include "agent/appserver/ZEVApplicationServer.h"

#include "agent/anchors/ZEVApplicationAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/anchors/ZEVDBConnectionAnchor.h"
#include "agent/events/ZEVLogFile.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVAtScopeEnd.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <ctime>
#include <memory>

ZEV_TRACE_UNIT("ZEVSASFL");

namespace {
// Keys the server writes into its own sample.
const int ProcessIdKey = 4;
const int ServerNameKey = 5;
const int StatusKey = 61;
const int MessageTimeKey = 1123;

// The roll-up totals, in the order saveRollUpValues takes them.
enum Total {
    Containers,
    Instantiations,
    TransactionsBegun,
    TransactionsCommitted,
    TransactionsRolledBack,
    ConnectionsCreated,
    ConnectionsDestroyed,
    ConnectionsAllocated,
    WebErrors,
    WebRequests,
    NumTotals
};

// Which WebSphere versions a roll-up rule applies to: the 3.x records carry other keys.
enum Modes { Mode3x = 1, ModeLater = 2, AnyMode = Mode3x | ModeLater };

// The kinds of anchor rolled up, in walking order: whether an anchor counts as a container,
// and in which modes a summary anchor is passed over.
const struct RollupType {
    int sampleType;
    bool counted;
    int summarySkippedIn;
} RollupSampleTypes[] = {
    {2, true, Mode3x},
    {3, false, Mode3x},
    {7, false, AnyMode},
    {8, false, AnyMode},
};

// Source keys of each kind and the total each is added to.
const struct RollupKey {
    int sampleType;
    int modes;
    int key;
    Total total;
} RollupKeys[] = {
    {2, AnyMode, 152, Instantiations},           {2, AnyMode, 157, Instantiations},
    {2, AnyMode, 168, Instantiations},           {2, AnyMode, 178, Instantiations},
    {3, Mode3x, 129, TransactionsBegun},         {3, Mode3x, 130, TransactionsCommitted},
    {3, Mode3x, 131, TransactionsRolledBack},    {3, ModeLater, 370, TransactionsBegun},
    {3, ModeLater, 372, TransactionsBegun},      {3, ModeLater, 383, TransactionsCommitted},
    {3, ModeLater, 384, TransactionsCommitted},  {3, ModeLater, 385, TransactionsRolledBack},
    {3, ModeLater, 386, TransactionsRolledBack}, {7, AnyMode, 240, ConnectionsCreated},
    {7, AnyMode, 241, ConnectionsDestroyed},     {7, AnyMode, 242, ConnectionsAllocated},
    {8, AnyMode, 260, WebErrors},                {8, AnyMode, 261, WebRequests},
};

// The summary flag of a container, transaction, connection-pool or web-application anchor.
int summaryOf(const ZEVResourceAnchor& anchor) {
    if (const ZEVContainerAnchor* container = dynamic_cast<const ZEVContainerAnchor*>(&anchor))
        return container->getSummary();
    if (const ZEVDBConnectionAnchor* pool = dynamic_cast<const ZEVDBConnectionAnchor*>(&anchor))
        return pool->getSummary();
    if (const ZEVApplicationAnchor* application = dynamic_cast<const ZEVApplicationAnchor*>(&anchor))
        return application->getSummary();
    return 0;
}

// The mode of the installed WebSphere; without a collector the version counts as a later one.
int rollupMode() {
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    const char* version = collector ? collector->getWASVersion() : nullptr;
    return version && version[0] == '3' ? Mode3x : ModeLater;
}

// Product-event severity of a collector message by the first letter of its severity text;
// any other letter is informational.
const struct SeverityLetter {
    char letter;
    int severity;
} SeverityLetters[] = {{'I', 0}, {'W', 1}, {'E', 2}, {'S', 3}};
}  // namespace

// ---- roll-up -------------------------------------------------------------------------------

void ZEVApplicationServer::rollupTo(ZEVAppServerSample* sample) {
    ZEV_ENTRY("ZEVApplicationServer::rollupTo", ZEV_PUBLIC);
    if (!sample) return;
    long long totals[NumTotals] = {};
    const int mode = rollupMode();
    {
        ZEVLockHold hold(serverLock, ZEVShared);
        for (const RollupType& kind : RollupSampleTypes) {
            RWHashTableIterator next(resourceAnchorTable.tableFor(kind.sampleType));
            while (RWCollectable* item = next()) {
                const ZEVResourceAnchor* anchor = static_cast<const ZEVResourceAnchor*>(item);
                if ((kind.summarySkippedIn & mode) && summaryOf(*anchor) == 1) continue;
                if (kind.counted) ++totals[Containers];
                const ZEVSample* last = anchor->getLastSample();
                if (!last) continue;
                for (const RollupKey& row : RollupKeys) {
                    if (row.sampleType != kind.sampleType || !(row.modes & mode)) continue;
                    long long value = last->getTotalCount(row.key);
                    if (value != -1) totals[row.total] += value;
                }
            }
        }
    }
    sample->saveRollUpValues(totals[Containers], totals[Instantiations], totals[TransactionsBegun],
                             totals[TransactionsCommitted], totals[TransactionsRolledBack],
                             totals[ConnectionsCreated], totals[ConnectionsDestroyed], totals[ConnectionsAllocated],
                             totals[WebErrors], totals[WebRequests]);
}

// ---- filing --------------------------------------------------------------------------------

void ZEVApplicationServer::saveSample(ZEVSample* sample, ZEVResourceAnchor::_SaveSampleType type,
                                      unsigned intervalId) {
    ZEV_ENTRY("ZEVApplicationServer::saveSample", ZEV_PUBLIC);
    if (!sample) return;
    if (sample->getSampleType() != ZEVSample::AppServerSampleType) {
        ZEVApplicationServerBase::saveSample(sample, type, intervalId);
        return;
    }
    // The server is the anchor of its own samples.
    ZEVLockHold hold(serverLock, ZEVExclusive);
    sample->saveNumericData(ProcessIdKey, static_cast<long long>(processId));
    if (type == ZEVResourceAnchor::HistoricalSample) {
        saveNewHistoricalSample(sample);
    } else {
        sample->saveNumericData(StatusKey, static_cast<long long>(status));
        saveNewSample(sample, intervalId);
    }
}

// ---- handing out -----------------------------------------------------------------------------

unsigned ZEVApplicationServer::returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                                             const ZEVResourceAnchor* query,
                                             ZEVResourceAnchor::_SaveSampleType type) {
    ZEV_ENTRY("ZEVApplicationServer::returnSamples", ZEV_PUBLIC);
    if (!query || query->getSampleType() != ZEVSample::AppServerSampleType)
        ZEV_RETURN(ZEVApplicationServerBase::returnSamples(callback, parms, query, type));
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    const bool historical = type == ZEVResourceAnchor::HistoricalSample;
    if (historical && !collectingHistoricalDataForSampleType(ZEVSample::AppServerSampleType)) {
        issueNoHistoricalDataCollectedMessage(ZEVSample::AppServerSampleType);
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::HistoricalDataNotCollectedSampleType));
    }
    ZEVLockHold hold(serverLock, historical ? ZEVExclusive : ZEVShared);
    const ZEVSample* latest = getLastSample();
    // The latest sample may be of a process that no longer runs (the server was started
    // again since it was filed): its process id and status are not the server's now.
    const bool ofAnotherProcess = latest && latest->getNumericData(ProcessIdKey) != static_cast<long long>(processId);
    if ((status != Running || ofAnotherProcess) && !historical) {
        // A stopped or lost server still shows a row with its status; a restarted one, until
        // its new process is sampled, its status and its new process id.
        ZEVAppServerSample placeholder;
        placeholder.saveStringData(ServerNameKey, getResourceName());
        placeholder.saveNumericData(StatusKey, static_cast<long long>(status));
        if (status == Running) placeholder.saveNumericData(ProcessIdKey, static_cast<long long>(processId));
        callback(parms, static_cast<const ZEVSample*>(&placeholder), this);
        ZEV_RETURN(0u);
    }
    if (!latest) ZEV_RETURN(0u);
    if (historical) {
        // The next historical request measures from here.
        ZEVSample* copy = static_cast<ZEVSample*>(latest->clone());
        if (!copy) ZEV_RETURN(0u);
        copy->resetRates();
        saveNewHistoricalSample(copy);
        // A server whose anchor is deleted keeps no history: the copy is gone then.
        if (historicalSample != copy) ZEV_RETURN(0u);
        latest = copy;
    }
    callback(parms, latest, this);
    ZEV_RETURN(0u);
}

unsigned ZEVApplicationServer::returnLogFileSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms) {
    ZEV_ENTRY("ZEVApplicationServer::returnLogFileSamples", ZEV_PUBLIC);
    unsigned rc = ZEVReturnCode::UnableLocateRequestedResource;
    ZEVLockHold hold(logFileLock, ZEVExclusive);
    if (!logFile || logFile->getSamplesLock() != 0) ZEV_RETURN(rc);
    ZEVLogFile* file = logFile;
    // The iterator goes before the lock is released, also when a callback raises.
    ZEVAtScopeEnd released([file] { file->releaseSamplesLock(); });
    std::unique_ptr<RWSlistCollectablesIterator> next(file->getSampleIterator());
    // The callback gets each event as a const ZEVLogEventSample*.
    while (RWCollectable* event = next ? (*next)() : nullptr) {
        callback(parms, static_cast<const ZEVLogEventSample*>(event), this);
        rc = 0;
    }
    ZEV_RETURN(rc);
}

// ---- collector messages --------------------------------------------------------------------

void ZEVApplicationServer::processMessageSample(const ZEVMessageSample& sample) const {
    ZEV_ENTRY("ZEVApplicationServer::processMessageSample", ZEV_PUBLIC);
    int severity = 0;
    const char letter = sample.getMessageSeverity();
    for (const SeverityLetter& row : SeverityLetters)
        if (row.letter == letter) severity = row.severity;
    ZEVTime time;
    time.convertFromJavaTime(sample.getNumericData(MessageTimeKey));
    std::tm fields{};
    time.extract(&fields);
    RWCString text(sample.getMessageText());
    text.append(" Server: ");
    text.append(getResourceName());
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment)
        environment->getProductEventCollector()->postProductEvent(
            __FILE__, "ZEVApplicationServer::processMessageSample", __LINE__, &fields, severity, text.data());
}
