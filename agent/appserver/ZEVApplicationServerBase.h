// One monitored application server: the resource anchor of its own samples (type 1), the
// owner of the anchors of all its resources, its framework subnode, the home of its two
// monitor threads and of the settings that its Take Action commands remember.
//
// The agent makes only the variants (ZEVApplicationServer for WebSphere 3 and 4,
// ZEVApplicationServerV5 for 5 and later) through their factory, calls init() and then
// registers the server with the agent, which owns it until shut-down. Before it deletes a
// server the agent calls shutdown(), which stops both monitor threads, the profiler
// collection and the collector connection while every virtual still reaches the variant;
// the destructor only frees. The base class alone is built as a search probe carrying a
// name (the one-argument constructor): it reads no configuration, logs and starts nothing.
//
// Exclusion: a server that the parameter file excludes, or whose server type is not 1, has
// no subnode, no threads and no parameter set, and answers collection and table requests
// with 35.
//
// Locking: serverLock guards the anchor table, the cached requests, the anchors' samples
// and the profiler queue and flags: shared to read, exclusive to change; always taken after
// the agent lock, never the other way round. The status setters take no lock: the PMI data
// collector calls them while it holds the agent lock exclusively. Threads start in init(),
// never in a constructor, and stop in shutdown() before anything is freed.
//
// A status change that voids the collector's connection (a new process, a stop) is applied in
// two steps: under the agent lock the new process id and status are published and the change
// is noted; the collections are stopped and the connection dropped afterwards, without that
// lock (settleStatusChange). The PMI data collector has that second step run on a thread of
// the server's own (startSettlingStatusChange), since it waits on this server's collector: for
// an exchange under way on the connection and for the answer to the stop request, and the
// collector's one thread serves every server. It is carried out under statusChangeMutex, once:
// the connection is held free for it, so that its stop request goes out on it and no exchange
// starts first. An exchange under way is let finish while its collector keeps it moving; one
// that has waited for its collector with nothing coming, or that holds the connection too long,
// is cut, and the stop request's answer is waited for within a bound of the change's own
// (ZEVApplicationServer::ChangeBounds), whatever SocketReceiveTimeout says. A poll does not
// begin while a change is noted. A hand-over (takeCollectorConnection)
// first waits for a change being carried out and carries out one still noted, cutting any
// exchange on the connection it replaces, so that neither touches the connection taken after
// it; a connection taken before the change is voided by it. The operator's stop and recycle do
// not wait: they cut an exchange under way at once (the collector is sent no stop request, and
// the samples of a server that stops are void), and the status rounds do not undo the
// StopRequested they set while the process ends (OperatorStop). Lock order: the hand-over gate,
// the agent lock, statusChangeMutex, the connection lock, serverLock; the operator's stop record's
// mutex is taken under any of them and holds none.
//
// Results named rc are ZEVReturnCode values (unsigned, 0 = OK).
#pragma once

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/appserver/ZEVDataUnavailableNotices.h"
#include "agent/appserver/ZEVResourceAnchorTable.h"
#include "agent/pmi/ZEVEPMServer.h"
#include "agent/protocol/ZEVWADetailedTrace.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/protocol/ZEVHeapCollectionRequest.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/runtime/ZEVTime.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWDlistCollectables.h"
#include "platform/rw/RWSlistCollectables.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class ZEVAppServerConfigParms;
class ZEVAppServerSample;
class ZEVEPMDataCollector;
class ZEVInitiateCollectionRequest;
class ZEVMessageSample;
class ZEVPingRequest;
class ZEVPollFiling;
class ZEVPollRequest;
class ZEVRecoverableThread;
class ZEVThread;
class ZEVRequest;
class ZEVSocketConnection;
class ZEVStringAbbreviationSample;
class RWCollection;

// Also the PMI data collector's view of a server (ZEVEPMServer, declared below this folder).
class ZEVApplicationServerBase : public ZEVAppServerAnchor, public ZEVEPMServer {
public:
    enum _AppServerStatus : int {
        Unknown = -1,
        Uninitialized = 0,
        Initializing = 1,
        InitializationFailed = 2,
        Running = 3,
        Terminating = 4,
        Stopped = 5,
        LostContact = 6,
        StopRequested = 7
    };
    // As the PMI data collector reports it; only 1 is monitored.
    enum _AppServerType : int { MonitoredServerType = 1 };

    typedef ZEVResourceAnchorTable ResourceAnchorTable;
    typedef ZEVResourceAnchorTableIterator ResourceAnchorTableIterator;
    // Defined with the operations that use them.
    class CachedSampleRequest;
    class CollectProfilerSampleRequest;
    class SuccessfulHeapAnalysisCollectionRequest;

    // Profiler collection letters and their bits.
    static const long long CollectContention = 0x800;      // C, implies T
    static const long long CollectHeap = 0x1000;           // H
    static const long long CollectThreads = 0x200;         // T
    static const long long CollectMethods = 0x400;         // M, implies T
    static const long long CollectGC = 0x2000;             // G
    static const long long CollectAllocations = 0x8000;    // A, implies H
    static const long long CollectWorkload = 0x100000;     // W, never set from letters
    struct ProfilerLetter {
        char letter;
        long long bit;
    };
    static const ProfilerLetter ProfilerLetters[7];

    static const char* const StatusValues[];
    static const int NumStatusValues;
    static const int NumModules = 13;

    // The variants' constructor: name, status, server type, and whether the profiler
    // monitor starts when the server is or becomes Running.
    ZEVApplicationServerBase(const char* name, _AppServerStatus status, _AppServerType type,
                             int startProfilerMonitorOnRunning);
    // The search probe: a name and status -1, nothing else.
    explicit ZEVApplicationServerBase(const char* name);
    ~ZEVApplicationServerBase() override;
    ZEVApplicationServerBase(const ZEVApplicationServerBase&) = delete;
    ZEVApplicationServerBase& operator=(const ZEVApplicationServerBase&) = delete;

    // Stops both monitor threads, then the profiler collection and the collector
    // connection. The agent calls it before it deletes the server; calling it again does
    // nothing more.
    void shutdown();
    // The agent is stopping: ends the data collector's session, an exchange blocked on it
    // included, and takes no new one, so that no command or query waits on a collector that
    // does not answer while the agent stops. Everything else stays for shutdown().
    void endCollectorSession();

    int lock(_LockRequestType type, _WaitRequestType wait = ZEVWait) { return serverLock.get(type, wait); }
    void release(_LockRequestType type) { serverLock.release(type); }
    _AppServerStatus getStatus() const { return status; }
    // How long the status rounds may still report the process of a stop asked for running once
    // its command has answered, in seconds on the steady clock (OperatorStop): as long as a
    // recycle waits for a stop (its 10 waits of 5 s).
    static const int StopPatienceSeconds = 50;
    static const char* getStatusText(_AppServerStatus status);
    const char* getStatusText() const { return getStatusText(status); }
    int isExcludedFromMonitoring() const { return excluded; }
    // Which reasons its data could not be had for were told already (message 28); thread-safe.
    ZEVDataUnavailableNotices& getDataUnavailableNotices() { return dataUnavailableNotices; }
    _AppServerType getServerType() const { return serverType; }
    const char* getSubnodeName() const { return subnodeName.data(); }
    const char* getSubnodeAffinityField() const { return subnodeAffinity; }
    int isSubnodeRegistered() const { return subnodeRegistered; }
    int getSaveSetHeapCapturePercent() const { return heapCapturePercent; }
    int getSaveSetWorkloadCapturePercent() const { return workloadCapturePercent; }
    const char* getLockAnalysisFlag() const { return "L"; }
    const char* getHeapFlag() const { return "H"; }
    const char* getGCFlag() const { return "G"; }
    const char* getWorkloadFlag() const { return "W"; }
    const char* getLockAnalysisParms() const { return collectingLockAnalysisData() ? getLockAnalysisFlag() : ""; }
    const char* getHeapParms() const { return collectingHeapData() ? getHeapFlag() : ""; }
    const char* getGCParms() const { return collectingGCData() ? getGCFlag() : ""; }
    const char* getWorkloadParms() const { return collectingWorkloadData() ? getWorkloadFlag() : ""; }

    // Settings read from the parameter set (tests and the application-server table).
    ZEVAppServerConfigParms* getConfigParmsSet() const { return configParms; }
    int getProfilerSampleInterval() const { return profilerSampleInterval; }
    int getProfilerStopAfter() const { return profilerStopAfter; }
    int getProfilerCpuSampleInterval() const { return profilerCpuSampleInterval; }
    int getMinimumSamplingInterval() const { return minimumSamplingInterval; }
    int getStatisticInterval() const { return statisticInterval; }
    int getSocketReceiveTimeout() const { return socketReceiveTimeout; }
    unsigned getHistoricalCollectionMask() const { return historicalCollection; }
    long long getProfilerCollectionMask() const { return profilerCollectionMask; }
    const char* getProfilerCollectionTypes() const { return profilerCollectionTypes.data(); }
    ResourceAnchorTable& getResourceAnchorTable() { return resourceAnchorTable; }

    // ---- profiler collection letters ---------------------------------------------------
    // The letters of a mask, in the order C, H, T, M, G, A, W.
    static RWCString getProfilerCollectionType(long long mask);
    // The mask of a letter string after the profiler restrictions (message 81 for removed
    // letters); the string becomes the allowed, upper-cased letters. Unknown or repeated
    // letters give mask 0, message 31 and, when rc is given, 58.
    long long determineProfilerCollectionType(RWCString& letters, ZEVReturnCode* rc);
    // The value inside [minimum, maximum], else the default with the message (value, server
    // name, default).
    int validateConfigValue(int value, int minimum, int maximum, int message, int defaultValue) const;

    // ---- subnode and authorisation ---------------------------------------------------
    // 0, 46 without a parameter set, 47 when the user is not admitted.
    unsigned authorizedForCommand(const char* user) const;

    // ---- the sample road ---------------------------------------------------------------
    // A fresh sample for a table request: 35 when excluded, 0 without collecting when the
    // server is not Running or a matching request was served within MinimumSamplingInterval;
    // otherwise what the on-demand profiler or PMI collection answers.
    unsigned takeSample(const ZEVResourceAnchor* query);
    // 1 for the types the in-JVM data collector supplies (data sources 1, 2, 6, 7, 8).
    static int isObtainedFromProfiler(ZEVSample::_SampleType type);
    int isCollectorEnabled(ZEVSample::_SampleType type) const;
    // True from a data collector's admission until the first background poll after it, while
    // something is collected: what the collector gathers is not known yet, so a request that
    // finds none of its data has nothing to report about the collector. A collection switched
    // off with none left running waits for no poll (none would come).
    bool awaitingFirstPoll() const { return firstPollPending.load(); }
    int runningBackgroundCollection(ZEVSample::_SampleType type) const;
    int runningBackgroundProfilerCollection() const;
    int runningBackgroundWorkloadCollection() const;
    // 1 when a matching request younger than MinimumSamplingInterval is kept; drops the
    // expired ones it passes.
    int findCachedSampleRequest(const ZEVResourceAnchor* query);
    void defineCachedSampleRequest(const ZEVResourceAnchor* query);
    std::size_t cachedSampleRequestCount() const { return cachedSampleRequests.entries(); }
    // The HistoricalCollection mask of a text (0x80000000 when invalid).
    static unsigned getHistoricalCollectionFlag(const char* text);
    // Poll bits of the types a background collection brings.
    static constexpr unsigned long long BackgroundPollBits = 0x7FE5FEFFFULL;

    // The time of day (seconds on the ZEVTime scale), where a pass judges filed samples by the
    // times they carry; null restores the real clock. Answers the clock it replaces. For tests.
    // What the server waits for or schedules (polls, stop times, the on-demand cache, the
    // patience after an operator's stop) runs on ZEVSteadyClock instead.
    typedef unsigned long (*Clock)();
    static Clock setClock(Clock clock);
    static unsigned long now();

    // ---- the collector conversation ----------------------------------------------------
    // Whether an exchange reads a response after sending the request.
    enum _ResponseExpectation { ResponseExpected = 0, NoResponseExpected = 1 };
    // Bounds of one poll's sample stream: past MaxRecordsPerStream records the stream is
    // refused (19), past StreamTimeoutMultiple socket receive timeouts it has timed out (30),
    // and the connection goes. A large server's poll is a fraction of either: some 100 000
    // samples, sent in seconds, where the time limit allows ten of the longest pauses a
    // single read may wait out. The samples' memory is no reason to end a poll sooner: a
    // poll files them as they arrive (ZEVPollFiling).
    static const unsigned long MaxRecordsPerStream = 1000000;
    static const int StreamTimeoutMultiple = 10;
    // One request, and with ResponseExpected its response. 33 without a connection; the
    // transport's codes; 19 for a reply that is not a response; 18 for a refusal or a
    // response to another request, with the collector's data and text in the out-arguments
    // (either may be null). The caller holds the connection's lock.
    unsigned sendRequestToProfiler(ZEVSocketConnection* connection, const ZEVRequest& request, int timeout,
                                   _ResponseExpectation expectation, long long* data, RWCString* text);
    // Sends the poll and gathers its sample stream into `samples` (the caller's, also on a
    // failure) up to the end marker. PINGs on the way are answered; errors, abbreviations,
    // messages and resource samples are handled here and not collected. With `filing`, each
    // sample gathered is handed to it, which files the gathered ones whenever they reach its
    // bound: `samples` then holds only those since. The caller holds the connection's lock.
    unsigned collectDataFromProfilerSocket(ZEVSocketConnection* connection, ZEVPollRequest& poll,
                                           RWCollection& samples, ZEVPollFiling* filing = nullptr);
    // Bytes of received sample texts passed over beyond ZEVSample::MaxReceivedTextLength, in
    // all, from the collector's polls and the PMI collections; each poll or collection that
    // passed some over traces its own count once.
    unsigned long long getReceivedTextBytesCut() const { return receivedTextBytesCut.load(); }
    // One poll for the query anchor: 21 when nothing may be polled for it, else what
    // obtainSamplesFromProfiler answers. Runs on the profiler monitor thread only.
    unsigned takeSampleFromProfiler(const ZEVResourceAnchor* query);
    // The collections a poll for the sample type would ask for, as the collections stand now:
    // 0 when the type is not collected (the poll is then not made). Any thread.
    unsigned long long profilerPollMask(int sampleType);
    // The poll bits of an anchor's sample type (0 for a type the collector is never polled for).
    static unsigned long long getPollBitsForSampleType(int sampleType);
    // Bits every poll carries: profiler errors, profiler resources, collector messages.
    static constexpr unsigned long long AlwaysPolledBits = 0x40000ULL | 0x80000ULL | 0x2000000ULL;

    // ---- the profiler monitor ----------------------------------------------------------
    static int launchBackgroundProfilerMonitor(void* server, ZEVThread* thread);

    // ---- profiler collection control -----------------------------------------------------
    // The JVMSTAT command: letters, stop-after seconds (0 or less: no stop time), sample and
    // CPU sample intervals (negative: unchanged), class masks and ignored methods (null:
    // unchanged). 35 excluded, 58 bad letters, else what the start or change answers. A
    // collection started here counts its stop time from when the collector took the start.
    unsigned startProfilerDataCollection(RWCString& letters, int stopAfter, int sampleInterval,
                                         int cpuSampleInterval, const char* classes, const char* ignoredMethods);
    // The operator message of a collector's error code, or a trace line for an unknown one.
    void handleProfilerError(const ZEVReturnCode& rc, const char* text);
    struct ProfilerErrorRow {
        unsigned rc;
        int message;
        int shownParameters;  // 0 none, 1 the server name, 2 the server name and the text
    };
    static const ProfilerErrorRow ErrTable[];
    static const int SizeOfProfErrorTable;
    // The replays of a new collector connection, in the order they run.
    unsigned startDefaultWorkloadCollection();
    unsigned startDefaultHeapCollection();
    unsigned startDefaultGCCollection();
    unsigned startDefaultLockCollection();
    // The level of a CollectHeapData level keyword (at least its first letter, any case);
    // rc 127 and level 1 for any other text.
    struct HeapLevelKeyword {
        const char* keyword;
        std::size_t minimumAbbreviation;
        ZEVHeapCollectionRequest::_HeapCollectionLevel level;
    };
    static const HeapLevelKeyword KeywordTable[];
    static const int KeywordTableSize;
    static ZEVHeapCollectionRequest::_HeapCollectionLevel convertHeapCollectionLevel(const char* text,
                                                                                     ZEVReturnCode& rc);

    // ---- application traces ---------------------------------------------------------------
    // DeleteTrace: deletes "zev<id>.trc" of the AppTraceDirectory when it is a regular file
    // (opened without following a link and without blocking) whose summary names this server
    // and whose last record is the end marker "##" (69; a file gone by then counts as
    // deleted). 78 with message 70 when it cannot be opened, 42 with 70 when it cannot be
    // removed (the cause also told to the command, ZEVCommandCause, for message 72), the cause
    // in an operator's words (ZEVTraceFileError); 107 with 70 when its
    // summary cannot be read, with 76 when it names another server; 163 with 132 when it is
    // empty or not properly closed; a read failure's code with 133. Only a deleted file is
    // touched.
    unsigned processDeleteAppTrace(int traceId);
    // Reads the server name of a trace file's summary line (its first field); answers 0 when
    // the file cannot be read. The trace-files table installs its own reader.
    typedef int (*TraceSummaryReader)(const char* path, RWCString& serverName);
    // Null restores the built-in reader; answers the reader it replaces.
    static TraceSummaryReader setTraceSummaryReader(TraceSummaryReader reader);
    // The built-in reader: line 1 up to its first single "#" ("##" stands for "#"), one
    // blank counting as no name.
    static int readTraceSummaryServerName(const char* path, RWCString& serverName);

    // ---- anchors ----------------------------------------------------------------------
    // Marks every anchor of the data source pending deletion (the server's own anchor too
    // for the PMI source), under the server lock.
    void markResourceAnchorsLogicallyDeleted(ZEVSample::_DataSource source);
    // Mark the anchors matching the query (or of the data source, skipping types collected
    // on demand only) that got no sample in the collection of that interval id.
    void removeObsoleteResourceAnchors(const ZEVResourceAnchor* query, unsigned intervalId);
    void markObsoleteResourceAnchors(const ZEVResourceAnchor* query, unsigned intervalId);
    void removeObsoleteResourceAnchors(ZEVSample::_DataSource source, unsigned intervalId);
    // Removes and destroys the data source's anchors that are deleted, pending longer than
    // RetainHistory, or live but silent for more than two intervals and RetainHistory. They
    // are taken out under the server lock and destroyed after it is released.
    void removeObsoleteResourceAnchorsByTime(ZEVSample::_DataSource source);
    // Once at the end of a collection whose anchors are charged to `budget` (a collector poll:
    // CollectorBudget, a PMI collection: OtherSourcesBudget), after its marking pass: when that
    // budget refused new resources, the anchors of it that nothing needs any more give way to
    // them for the next one (ZEVResourceAnchorTable::giveWay); then the samples refused since
    // the last report are traced (ZEVResourceAnchorTable::reportRefusals). A collector poll
    // calls it under the connection lock, a PMI collection under pmiCollectionLock, so that no
    // other filing of the same budget is under way.
    void finishPoll(ResourceAnchorTable::Budget budget);
    // Once per poll or PMI collection (`of` names which): adds the bytes of its texts passed
    // over by the bound to the server's count and traces them, when there are any.
    void reportTextsCut(const char* of, unsigned long samples, unsigned long long bytes);

    // ---- PMI ----------------------------------------------------------------------------
    // The agent's PMI data collector; null without an agent or when its collector task is
    // not a PMI data collector.
    static ZEVEPMDataCollector* getEPMDataCollector();
    // The PMI monitor thread's entry: runs backgroundEPMMonitor of the server; answers 0.
    static int launchBackgroundEPMMonitor(void* server, ZEVThread* thread);
    // Collects all PMI data of the server every StatisticInterval while it is Running.
    void backgroundEPMMonitor();
    // The PMI ping of the server: the request's completion code, 34 without a collector.
    unsigned ping();
    // Sets PMI instrumentation levels (SETIL): the request's completion code, 34 without a
    // collector, or the code the collector gives for a request it cannot make. `names` are
    // the command's words after the level and the type, at least the collector's
    // getMaxSetInstrumentationLevelParms(type) minus 2 of them ("" for a word not given).
    unsigned setInstrumentationLevel(const int level, const int resourceType, const RWCString* names);
    // The levels the PMI collector reports per module (names compared exactly; unknown
    // names ignored), and the level name of a sample type's module ("Unknown" without).
    void setModuleInstrumentationLevel(RWCString module, long long level);
    void clearModuleInstrumentationLevel();

    // ---- the PMI data collector's view (ZEVEPMServer) ----------------------------------
    const char* getEPMServerName() const override { return getResourceName(); }
    RWCString getEPMClusterName() const override { return getClusterName(); }
    int getEPMServerType() const override { return serverType; }
    int fileStatusRow(const StatusRow& row) override;
    int setEPMStatus(int newStatus) override { return noteStatus(static_cast<_AppServerStatus>(newStatus)); }
    // Has settleStatusChange run on the server's own settling thread, started when none runs;
    // returns at once. After shutdown() began it does nothing: shutdown stops what is left.
    void startSettlingStatusChange() override;
    // Carries out the change noted so far on the calling thread, under statusChangeMutex, with
    // the connection held free for it (see above); every wait in it is bounded.
    void settleStatusChange();
    // A server that keeps no PMI flag is always served.
    int isEPMEnabled() const override { return 1; }
    void setEPMEnabled() override {}
    void setEPMDisabled() override {}
    void clearEPMInstrumentationLevels() override { clearModuleInstrumentationLevel(); }
    void setEPMInstrumentationLevel(const char* module, long long level) override {
        setModuleInstrumentationLevel(module, level);
    }
    const char* getModuleInstrumentationLevel(ZEVSample::_SampleType type) const;

    // ---- virtual interface, in slot order ---------------------------------------------
    virtual void backgroundProfilerMonitor(int unused);
    // Ends the profiler data collection, when one is on: 0 once it is over (stopped, or ended
    // with its connection). A collector that refuses the stop keeps collecting, and so the
    // collection stays on here too (message 94): the answer is the collector's code, 18 when
    // it gave none. The base collects nothing and answers 0.
    virtual unsigned stopProfilerCollection();
    virtual unsigned startProfilerCollection();
    virtual int runningBackgroundEPMCollection() const;
    virtual void shutdownSocket();
    virtual unsigned registerSubNode();
    virtual unsigned modifyProfilerCollection(long long mask, const char* classes, const char* ignoredMethods);
    virtual void buildSubnodeName();
    virtual unsigned obtainSamplesFromProfiler(ZEVPollRequest& request, const ZEVResourceAnchor* query);
    virtual const char* getSubnodeNameSuffix() const;
    virtual const char* getSubnodeAffinity() const;
    virtual unsigned startProfilerMonitorThread();
    virtual unsigned sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest& request, long long* data);
    virtual unsigned sendProfilerCollectionRequest(const ZEVRequest& request, long long* data, RWCString* text);
    virtual void wakeupBackgroundProfilerMonitor();
    virtual void startedCollectingProfilerData(int flag);
    virtual void startedCollectingWorkloadData(int flag);
    // A copy of the full string of an abbreviation, or the abbreviation itself when unknown.
    virtual RWCString lookupAbbreviatedString(const char* abbreviation, int processId) const;
    virtual void saveStringAbbreviationSample(const ZEVStringAbbreviationSample& sample);
    virtual void convertAbbreviatedStringsInSample(ZEVSample& sample);
    virtual int collectingGCData() const;
    virtual void startedCollectingGCData(int flag);
    virtual int collectingHeapData() const;
    virtual int collectingLockAnalysisData() const;
    virtual int collectingPMIData() const;
    virtual int collectingSMFData() const;
    virtual int collectingSMAPIData() const;
    virtual int collectingLogData() const;
    virtual void startedCollectingHeapData(int flag);
    virtual void startedCollectingLockAnalysisData(int flag);
    virtual void processMessageSample(const ZEVMessageSample& sample) const;
    virtual void issueNoHistoricalDataCollectedMessage(ZEVSample::_SampleType type);
    virtual unsigned takeSampleFromEPM(const ZEVResourceAnchor* query);
    virtual void setLogFile(const char* name);
    virtual void setErrLogFile(const char* name);
    virtual void setVerboseGCLogFile(const char* name);
    virtual void setClusterName(const char* name);
    virtual void setProcessId(unsigned processId);
    virtual void rollupTo(ZEVAppServerSample* sample);
    virtual void saveSample(ZEVSample* sample, ZEVResourceAnchor::_SaveSampleType type, unsigned intervalId);
    // Files one poll's samples, in their order, as saveSample(sample, NormalSample, intervalId)
    // files each (the server's own samples, type 1, go through saveSample itself); the
    // samples pass to the server. They are filed in groups (ZEVResourceAnchor::FilingGroup)
    // under one hold of the server lock, each group's anchors and samples asked of the
    // memory together first (ZEVResourceAnchor::prefetchFilings), so that among many anchors
    // a filing does not wait for each of its cache misses in turn. Null entries are skipped.
    // WithSummaries, each sample that makes summaries has them filed as it is filed, under the
    // same hold of the lock (fileSummariesUnderLock): the summary of a resource seen first in
    // this poll is filed as a latest sample, a further one of the poll is merged into it, as
    // the filed summary anchor merges samples of one interval. A sample dropped at a bound
    // makes none, and a summary is charged and refused as any new anchor is.
    enum SummaryFiling { WithoutSummaries, WithSummaries };
    void saveSamples(ZEVSample* const* samples, std::size_t count, unsigned intervalId,
                     SummaryFiling summaries = WithoutSummaries);
    virtual int collectingWorkloadData() const;
    // The server is also its own anchor: the anchor's form of returnSamples stays callable.
    using ZEVResourceAnchor::returnSamples;
    virtual unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                                   const ZEVResourceAnchor* query, ZEVResourceAnchor::_SaveSampleType type);
    virtual int foundProfiler(ZEVSocketConnection* connection, const ZEVPingRequest* ping);
    // The admission's hand-over: carries out a noted status change first (under
    // statusChangeMutex), then foundProfiler; called with no agent lock held.
    int takeCollectorConnection(ZEVSocketConnection* connection, const ZEVPingRequest* ping);
    virtual unsigned processGCCollectData(int action, unsigned frequency, int discard, unsigned maxRecords);
    virtual unsigned processCollectWorkload(const char* classType, const char* classNames, int allCalls, int maxDepth);
    virtual unsigned processStartAppTrace(const char* workloadType, int maxEntries, int maxTime,
                                          const char* classNames, const char* ipAddresses, const char* userIds,
                                          int traceLockAccess);
    virtual unsigned processStopAppTrace();
    virtual unsigned processSetExceptionWorkload(const char* name, int maximum, int minimumResponseTime);
    // noteStatus, then settleStatusChange: the whole change at once, for callers that hold no
    // agent lock.
    virtual int setStatus(_AppServerStatus newStatus);
    virtual void setStartupTime(long long startTime);
    virtual int isConnectedWithProfiler() const;
    // Which connection of its data collector the server holds: 0 while it holds none, else a
    // number no other connection the server held had, so that one admitted in place of another
    // (the collector dropped and connected again) reads as another. Any thread, no lock. The
    // base tells no two connections apart: 1 while isConnectedWithProfiler answers nonzero.
    virtual unsigned long long getProfilerConnectionIdentity() const;
    virtual long long getStartTime() const;
    virtual int isThisYourPing(const ZEVPingRequest* ping) const;
    // A copy: the PMI collector's thread may replace the name meanwhile.
    virtual RWCString getClusterName() const;
    virtual void init();
    virtual unsigned handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType type, const char* text);
    virtual unsigned handleCollectHeapDataCommand(const char* classes, const char* level, int remember);
    virtual unsigned handleCollectMonitorAccessCommand(int level, int minimumCost, int remember);
    virtual int collectingProfilerData() const;
    virtual void addEnvVariableFromSample(ZEVSample* sample);
    virtual void processEnvVariablesFromSample();
    virtual void processPingFromWAS(ZEVPingRequest* ping);
    virtual unsigned handleSetInflightThreshold(unsigned threshold);
    virtual unsigned handleSetCapturePercent(int workloadPercent, int heapPercent);
    virtual int collectOnDemandOnly(ZEVSample::_SampleType type) const;
    // Whether a background collection of the type's data source brings its anchors a sample,
    // so that an anchor it did not refresh is obsolete: the types it polls, and those made of
    // what it polls (a method's summary: its own on-demand poll asks for nothing a background
    // poll does not).
    bool broughtByBackgroundCollection(ZEVSample::_SampleType type) const;
    virtual unsigned handleRefreshInstrumentationRequest(const char* fileName, const char* text);
    virtual unsigned setupProfiler(int enable, int port, const char* text);
    virtual int collectingHistoricalDataForSampleType(ZEVSample::_SampleType type);
    virtual unsigned getProcessId() const;
    virtual int isPMISupported();
    virtual const char* getServerPMIName() const;

protected:
    // True while the agent ends the collector's connection itself: the server is being shut
    // down with the agent, the agent's stop has ended the collector sessions, or the server's
    // stop was asked for. A connection lost then is no fault.
    bool endingConnectionHere() const {
        return shutDown.load() || collectorSessionEnded.load() || status == StopRequested;
    }
    // True once the server is being shut down, its collector session ended or its settling
    // thread ended: a status change then waits for no exchange on the connection.
    bool changeWaitsForNoExchange() const {
        return shutDown.load() || collectorSessionEnded.load() || settlerEnding.load();
    }
    // Logs the numbered error message of a collector request that failed (ZEV_REQUEST_FAILURE),
    // unless the agent is ending the connection itself: a request cut by the agent's own stop,
    // or by a stop asked for, is no fault, and is only traced.
    void logRequestFailure(const char* file, const char* function, int line, int number, ...) const;
#define ZEV_REQUEST_FAILURE(function, ...) logRequestFailure(__FILE__, function, __LINE__, __VA_ARGS__)
    // Marks the collector's data as not known until the next background poll (true: a
    // collector is admitted and something is collected), or as known (false: polled, nothing
    // collected or polled in the background, or no collector).
    void setAwaitingFirstPoll(bool pending) { firstPollPending.store(pending); }
    // The collection of a data source was switched on (flag 1) or off: the profiler monitor
    // re-reads what it has to poll, with nothing left to collect no first poll is waited for,
    // and a collection switched on is no longer told as disabled.
    void collectionSwitched(ZEVSample::_DataSource source, int flag);
    // Whether the background poll has anything to ask the collector for (the profiler data,
    // workload, garbage collection or heap data is collected).
    int collectingAnyProfilerData() const;
    // The on-demand profiler collection of a query (filled with the profiler monitor).
    virtual unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor* query);
    // Ends the profiler monitor thread (and with `force`, also one that is busy); waits.
    void stopProfilerMonitorThread(int force);
    // Ends an exchange with the data collector that may be blocked on the connection, so that
    // stopping the monitors never waits for a peer that does not answer (shutdown's first step).
    virtual void cutBlockedExchange();
    // Set for good by endCollectorSession: a collector that connects later is refused.
    std::atomic<int> collectorSessionEnded{0};
    // Ends the settling thread once its change is carried out (an exchange it waits for is cut
    // first by the caller), and starts none later; waits. The first steps of shutdown and of
    // the variants' destructors.
    void endStatusChangeSettler();
    // How the change meets an exchange under way on the connection: a status round lets one
    // finish while it moves and cuts only a stalled one; a new collector's hand-over, and the
    // operator's stop, cut it, since the connection it is on is done with.
    enum ExchangeUnderWay { LetItFinish, CutIt };
    // The first step of a status change, taken under the agent lock: publishes the new status
    // before anything else (a hand-over asks it), logs 17 or 18, starts the profiler monitor of
    // a server that runs, and notes what a stop voids; answers as setStatus does. A status that
    // would undo the operator's stop under way (OperatorStop) is not filed: 0, nothing logged.
    int noteStatus(_AppServerStatus newStatus);
    // The operator's stop of the server's process (StopAppSvr, RecycleAppSvr), from the moment
    // its stop runs to the process's end. Made as the command begins, it changes nothing until
    // begin(), which the command calls once the stop runs (its script's process made, or the
    // scripting client's command taken by the command runner): a stop that never ran holds
    // nothing. begin() marks the
    // server StopRequested (a plain assignment: the status change's steps do not run), and the
    // status rounds (pings, discoveries, DiscoverServers) leave that status as it is: while the
    // command is under way whatever they report, and once the command has answered OK a Running
    // of the process being stopped, for StopPatienceSeconds, while it ends; a start asked for
    // meanwhile changes none of this. Another process, another status once the command has
    // answered, a command that failed, the end of the record (endRecord, for a stop script that
    // failed) or the patience's end let them file again. done() ends the command with its code
    // and answers it; a command that ends without it (it raised) counts as failed.
    class OperatorStop {
    public:
        explicit OperatorStop(ZEVApplicationServerBase& server);
        ~OperatorStop();
        OperatorStop(const OperatorStop&) = delete;
        OperatorStop& operator=(const OperatorStop&) = delete;
        void begin();
        unsigned done(unsigned rc);
        // Ends this stop's record (never a later stop's, which has a record of its own), so that
        // the status rounds file what they find: its script failed and may have stopped nothing.
        // endRecordLater is the same for a watcher of a script that goes on after the command: it
        // may run on any thread, also once the server is gone, and ends nothing before begin().
        void endRecord() const;
        std::function<void()> endRecordLater() const;

    private:
        ZEVApplicationServerBase& server;
        // 0 until begin().
        const std::shared_ptr<std::atomic<unsigned>> number = std::make_shared<std::atomic<unsigned>>(0);
        bool ended = false;
    };
    // The operator is told of a script of a command (StartAppSvr, StopAppSvr, RecycleAppSvr)
    // that did not end well (a wait status other than 0): message 72 for `command` and the
    // server named, its cause how `script` ended (ZEVSystemCommand::describeEnd), what it last
    // said when it said something and, after it, `then` when given. It needs nothing of a server
    // object: any thread may tell it.
    static void tellFailedScript(const char* command, const char* server, const char* script,
                                 const ZEVSystemCommand::End& end, const char* then = nullptr);
    // The watcher of such a script that goes on after its command has answered: a script that did
    // not end well runs `failed` (when given) and is told as above. It may be called on any
    // thread, also once the server is gone.
    ZEVSystemCommand::Watcher scriptWatcher(const char* command, const char* script,
                                            std::function<void()> failed = nullptr) const;
    // The first step of a new process id: publishes it. The variants that hold a collector
    // connection also note that the connection and the collections of the old process are void.
    virtual void noteProcessId(unsigned processId);
    // What a noted change voids, carried out by settleStatusChange.
    static const unsigned ProcessReplaced = 1;
    static const unsigned NoLongerRunning = 2;
    std::atomic<unsigned> statusChangeNoted{0};
    // Under statusChangeMutex: carries out the change still noted (carryOutNotedChange). The
    // base holds no connection; the variants that do hold it free for the change, meeting an
    // exchange under way as `underWay` says.
    virtual void carryOutHoldingFreeConnection(ExchangeUnderWay underWay);
    // Carries out the change noted so far (under statusChangeMutex): the collections and the
    // connection of a process that was replaced, then of a server that stopped running.
    void carryOutNotedChange();
    // Ends the PMI monitor thread; waits.
    void stopEPMMonitorThread();
    // Makes and starts the PMI monitor thread. A thread the system refuses is told once
    // (message 3) and made again at the next status round that files the server running
    // (makeRefusedMonitorsAgain), as is a refused profiler monitor.
    void startEPMMonitorThread();
    void makeRefusedMonitorsAgain();
    // Message 3 for a monitor thread of this server that the system refused with `error`.
    void tellMonitorRefused(const char* monitor, int error) const;
    // One request of a Take Action command over the collector connection. `rc` is 21 when
    // there is no connection (nothing sent), else what sendProfilerCollectionRequest answers,
    // a refusal (18) becoming the collector's own code when it gave one; `text` is the
    // collector's text (asked for with `withText`), `cause` the description the failure
    // messages show: the collector's code for a refusal, else the transport's.
    struct CommandOutcome {
        unsigned rc = 0;
        bool refused = false;  // the collector answered and refused
        long long data = 0;    // the response's data
        RWCString text;
        RWCString cause;
    };
    CommandOutcome sendCommandRequest(const ZEVRequest& request, bool withText);
    // Guards the remembered collection settings (workload, exception workload, lock
    // analysis, in-flight threshold, capture percents, GC, heap analysis): the operations
    // that remember them write under it, the replays of a new connection read under it.
    mutable ZEVMutex settingsMutex;

    // Written by the PMI collector's thread (and the stop commands) while table requests
    // read them: atomic, and the cluster name under identityMutex.
    std::atomic<unsigned> processId{0};
    ResourceAnchorTable resourceAnchorTable;
    RWDlistCollectables cachedSampleRequests;
    int profilerSampleInterval = 0;
    int profilerStopAfter = 0;
    std::atomic<_AppServerStatus> status{Unknown};
    ZEVLock serverLock;
    unsigned profilerIntervalId = 0;
    std::atomic<unsigned long long> receivedTextBytesCut{0};
    int profilerMonitorShutdown = 0;
    int excluded = 0;
    int subnodeRegistered = 0;
    int startProfilerMonitorOnRunning = 0;
    unsigned historicalCollection = 0;
    ZEVEvent profilerMonitorWakeEvent;
    ZEVEvent profilerMonitorEndedEvent;
    unsigned long profilerStopTime = 0;  // when the collection ends, on the steady clock; 0: never
    RWCString profilerClasses;
    RWCString profilerIgnoreMethods;
    long long profilerCollectionMask = 0;
    int profilerCpuSampleInterval = 0;
    int minimumSamplingInterval = 0;
    int socketReceiveTimeout = 0;
    ZEVRecoverableThread* profilerMonitorThread = nullptr;
    // Set while the last start of a monitor thread was refused by the system (under serverLock).
    bool profilerMonitorRefused = false;
    bool epmMonitorRefused = false;
    ZEVAppServerConfigParms* configParms = nullptr;
    RWCString subnodeName;
    RWCString profilerCollectionTypes;
    char subnodeAffinity[44];
    RWSlistCollectables profilerRequestQueue;
    RWCString workloadClassType;
    RWCString workloadClassNames;
    int workloadAllCalls = 0;
    int workloadRequested = 0;
    int exceptionWorkloadRequested = 0;
    RWCString exceptionWorkloadName;
    int exceptionWorkloadMax = 0;
    int exceptionWorkloadMinRespTime = 0;
    int workloadCapturePercent = 0;
    int heapCapturePercent = 0;
    int workloadMaxDepth = 0;
    int lockAnalysisLevel = -1;
    int lockAnalysisMinCost = -1;
    // The lock-analysis level and cost the workload replay of the connection being set up sent
    // and announced (-1: none). The lock replay after it sends what is remembered once more;
    // while that is the same, `lockLevelRepeated` is set and it is not announced again.
    int replayedLockLevel = -1;
    int replayedLockMinCost = -1;
    bool lockLevelRepeated = false;
    int inflightThreshold = -1;
    int gcCollectAction = 0;
    int gcCollectRequested = 0;
    int gcPollFrequency = 0;
    _AppServerType serverType = MonitoredServerType;
    RWSlistCollectables heapAnalysisRequests;
    int noHistoryMessageIssued[ResourceAnchorTable::NumSampleTypes] = {};
    int statisticInterval = 0;
    ZEVRecoverableThread* epmMonitorThread = nullptr;
    int epmMonitorShutdown = 0;
    ZEVEvent epmMonitorWakeEvent;
    ZEVLock pmiCollectionLock;
    unsigned pmiIntervalId = 0;
    ZEVEvent epmMonitorEndedEvent;
    std::atomic<long long> startTime{0};
    RWCString logFileName;
    RWCString errLogFileName;
    RWCString verboseGCLogFileName;
    RWCString clusterName;
    mutable std::mutex identityMutex;
    // Written by the PMI collector's thread while requests read them: one atomic per level.
    std::atomic<long long> moduleInstrumentationLevels[NumModules];

private:
    // A new anchor of the sample's resource to find its filed anchor by, or null when the
    // sample names none the table can hold.
    ZEVResourceAnchor* filingProbe(const ZEVSample* sample) const;
    // saveSample's step under the exclusive server lock: the sample goes to the filed anchor
    // equal to the probe, or to the probe, inserted; the probe passes to the call.
    void fileUnderLock(ZEVSample* sample, ZEVResourceAnchor* probe, ZEVResourceAnchor::_SaveSampleType type,
                       unsigned intervalId, SummaryFiling summaries = WithoutSummaries);
    // Files the summaries the sample makes (createSummarizedSamples, then a copy of each
    // summary's sample with its rates reset, as ZEVSample::saveSummarizedSamples files them)
    // as latest samples of the interval. Under the exclusive server lock.
    void fileSummariesUnderLock(ZEVSample& sample, unsigned intervalId);
    // The text bytes an anchor of the sample is charged: its latest sample's texts, and the
    // history's copy where one is kept.
    std::size_t chargedTextBytes(const ZEVSample& sample);
    // The PMI monitor: one collection of all PMI data, the shut-down flag read under the
    // server lock, and the steps that end the thread's body on every way out.
    void collectAllPMIData(ZEVEPMDataCollector* collector);
    int epmMonitorStopping();
    void endEPMMonitor();
    // The interval id of the next PMI collection (never 0); under pmiCollectionLock.
    unsigned nextPMIIntervalId();
    // Rolls the server's resources up into its own sample and adds the process's CPU time.
    void completeServerSample(ZEVAppServerSample* sample);
    // The PMI monitor's thread object once its body has ended, deleted by the next stop.
    ZEVRecoverableThread* epmMonitorEndedThread = nullptr;
    void readConfiguration();
    // The monitor's passes, and its end steps, which run on every way out of them.
    void runProfilerMonitorLoop();
    void endProfilerMonitor();
    // Waits for a thread of the server's own (its profiler monitor, its status-change settler)
    // that has ended, and frees its object; null does nothing.
    static void reapEndedThread(ZEVRecoverableThread* thread);
    // The object of a monitor thread that has run its end steps, until it is reaped.
    ZEVRecoverableThread* endedProfilerMonitorThread = nullptr;
    // Recursive: a status or process change made while the change is carried out, on the same
    // thread, is carried out at once rather than waiting for that thread.
    std::recursive_mutex statusChangeMutex;
    // The settling thread: runs settleStatusChange while a change is noted, then ends. Its
    // object, the busy flag and the end are guarded by settlerMutex, which is held for nothing
    // else; a finished thread's object is freed by the next start or by the end.
    static int launchStatusChangeSettler(void* server, ZEVThread* thread);
    void runStatusChangeSettler();
    std::mutex settlerMutex;
    ZEVRecoverableThread* statusChangeSettler = nullptr;
    bool settlerBusy = false;
    std::atomic<bool> settlerEnding{false};
    std::atomic<int> shutDown{0};
    std::atomic<bool> firstPollPending{false};
    // The record of the operator's stop (OperatorStop), under its mutex, which noteStatus holds
    // from asking it to publishing the status, so that no round files over a stop that has just
    // begun. Its commands are numbered: only the command under way ends it, and a stop script's
    // failure ends only the record of its own stop. Shared with the watch of a script that runs
    // on after its command, which may outlive the server.
    enum OperatorStopPhase { NoOperatorStop, StopCommandUnderWay, StopCommandAnswered };
    struct OperatorStopRecord {
        std::mutex mutex;
        OperatorStopPhase phase = NoOperatorStop;
        unsigned number = 0;
        unsigned process = 0;
        unsigned long patienceEnds = 0;  // on the steady clock
        // Ends the stop numbered `stop` whose script failed, unless a later stop has begun.
        void endFailedStop(unsigned stop) {
            std::lock_guard<std::mutex> hold(mutex);
            if (number == stop) phase = NoOperatorStop;
        }
    };
    // Whether a reported status is left unfiled for the operator's stop. A status that is not
    // shows the stop over: the caller ends it (endOperatorStop). Both under the record's mutex.
    bool withheldForOperatorStop(_AppServerStatus reported) const;
    void endOperatorStop() { operatorStop->phase = NoOperatorStop; }
    const std::shared_ptr<OperatorStopRecord> operatorStop = std::make_shared<OperatorStopRecord>();
    ZEVDataUnavailableNotices dataUnavailableNotices;
};
