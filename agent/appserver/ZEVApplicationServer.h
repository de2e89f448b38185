// The application server of WebSphere 3 and 4, and the class that carries nearly all of the
// concrete behaviour of every monitored server: the connection to its in-JVM data collector,
// its log-file scanner, the filing of its own samples (type 1) with the roll-up of its
// containers, transactions, connection pools and web applications, process control and the
// server-side collection commands. ZEVApplicationServerV5 changes only what differs on
// WebSphere 5 and later.
//
// Making one: only through buildNew, which picks the class by the PMI data collector's
// WebSphere version (3.x and 4.x: this class; anything else, an empty version or no
// collector included: the V5 class) and calls init(). The caller owns the server until it
// hands it to the agent's registry.
//
// Ownership: the server owns its log-file scanner (logFile) and its abbreviation table; it
// borrows the collector connection from the collector listener, which deletes it once the
// server hands it back (shutdownSocket).
//
// Destruction: the most-derived destructor first stops the PMI monitor and the profiler
// monitor (stopMonitors), before any destructor changes the object's class under a monitor
// calling its virtual operations; then the profiler collection and the connection are
// stopped, and the log file and the abbreviation table freed last. A class derived from
// either server class calls stopMonitors first in its own destructor.
//
// Locking: logFileLock guards logFile (replacement, deletion and the walk over its events);
// profilerLock guards profilerConnection and serialises every exchange with the data
// collector and may be re-entered by its holder. serverLock (the base's) may be taken while
// profilerLock is held, never the other way round, and no operation waits for logFileLock
// while holding serverLock. noteProcessId takes no lock of its own.
//
// Results named rc, and the unsigned results of the operations, are ZEVReturnCode values
// (0 = OK).
#pragma once

#include "agent/appserver/ZEVApplicationServerBase.h"

#include <atomic>

class ZEVEPMDataCollector;
class ZEVLogFile;
class ZEVStringAbbreviationTable;

class ZEVApplicationServer : public ZEVApplicationServerBase {
public:
    // Buckets of the abbreviation table.
    static const unsigned AbbreviationTableBuckets = 4751;
    // Log-scan settings: valid ranges and what replaces a value outside them.
    static const int MinLogScanInterval = 1;
    static const int MaxLogScanInterval = 3600;
    static const int DefaultLogScanInterval = 60;
    static const int MinRetainLogFileEvents = 1;
    static const int MaxRetainLogFileEvents = 1000;
    static const int DefaultRetainLogFileEvents = 10;
    // Subnode identity of WebSphere 3 and 4 servers: 43 characters, all "0" but the 23rd.
    static const char SubnodeNameSuffix[];
    static const char SubnodeAffinity[];

    // The server of the installed WebSphere version, initialised.
    static ZEVApplicationServer* buildNew(const char* name, _AppServerStatus status, _AppServerType type,
                                          unsigned processId, const char* logFileName, const char* errLogFileName,
                                          long long startTime);

    ZEVApplicationServer(const char* name, _AppServerStatus status, _AppServerType type, unsigned processId,
                         const char* logFileName, const char* errLogFileName, long long startTime);
    // A server carrying only a name: no configuration, no scanner, no abbreviation table.
    explicit ZEVApplicationServer(const char* name);
    ~ZEVApplicationServer() override;

    // ---- overrides of the base, in slot order -------------------------------------------
    unsigned stopProfilerCollection() override;
    void shutdownSocket() override;
    unsigned obtainSamplesFromProfiler(ZEVPollRequest& request, const ZEVResourceAnchor* query) override;
    const char* getSubnodeNameSuffix() const override;
    const char* getSubnodeAffinity() const override;
    unsigned sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest& request, long long* data) override;
    unsigned sendProfilerCollectionRequest(const ZEVRequest& request, long long* data, RWCString* text) override;
    void startedCollectingProfilerData(int flag) override;
    void startedCollectingWorkloadData(int flag) override;
    RWCString lookupAbbreviatedString(const char* abbreviation, int processId) const override;
    void saveStringAbbreviationSample(const ZEVStringAbbreviationSample& sample) override;
    int collectingGCData() const override;
    void startedCollectingGCData(int flag) override;
    int collectingHeapData() const override;
    int collectingLockAnalysisData() const override;
    int collectingPMIData() const override;
    int collectingLogData() const override;
    // 1 while the log file has not been scanned yet (or there is none yet): whether its
    // collection works is not known, so it is not disabled.
    int awaitingFirstLogScan() const;
    void startedCollectingHeapData(int flag) override;
    void startedCollectingLockAnalysisData(int flag) override;
    // Posts the collector's message as a product event: severity from the first letter of
    // its severity text (I 0, W 1, E 2, S 3, else 0), its time from key 1123 (Java ms) in
    // local time, its text followed by " Server: " and the server name.
    void processMessageSample(const ZEVMessageSample& sample) const override;
    // Keeps the scanner of the same file, replaces it for another name; null changes nothing.
    void setLogFile(const char* name) override;
    // A new process id is noted as one that voids the collector's connection: once it is
    // carried out (setProcessId, settleStatusChange) the profiler collection is stopped (when a
    // mask is set), the collection flags cleared, the connection dropped and the anchors of
    // the old process marked.
    void noteProcessId(unsigned processId) override;
    // Sums the latest samples of containers, transactions, connection pools and web
    // applications into the server sample (serverLock shared).
    void rollupTo(ZEVAppServerSample* sample) override;
    // Type 1 is filed as the server's own sample with keys 4 and 61; everything else under
    // its anchor (serverLock exclusive).
    void saveSample(ZEVSample* sample, ZEVResourceAnchor::_SaveSampleType type, unsigned intervalId) override;
    int collectingWorkloadData() const override;
    using ZEVApplicationServerBase::returnSamples;
    // The server table gets the server's own sample (a placeholder row while the server
    // does not run, or while its latest sample is of an earlier process: then with the
    // current process id); every other table the base's answer. 35, 149, 41 and 9 as the
    // base.
    unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms, const ZEVResourceAnchor* query,
                           ZEVResourceAnchor::_SaveSampleType type) override;
    // Takes a data collector's connection (1), called with no agent lock held: first cuts an
    // exchange blocked on the connection it replaces, then, under profilerLock, refuses (0)
    // a PING that no longer names the server's running process, and a session that the
    // agent has ended, this last asked once the connection is stored.
    int foundProfiler(ZEVSocketConnection* connection, const ZEVPingRequest* ping) override;
    unsigned processGCCollectData(int action, unsigned frequency, int discard, unsigned maxRecords) override;
    int isConnectedWithProfiler() const override;
    // Each admission's connection has an identity of its own: the count of admissions when it
    // was stored.
    unsigned long long getProfilerConnectionIdentity() const override { return connectionIdentity.load(); }
    int isThisYourPing(const ZEVPingRequest* ping) const override;
    // The base's init (subnode, monitor threads), then the log-file scanner.
    void init() override;
    unsigned handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType type, const char* text) override;
    unsigned handleCollectHeapDataCommand(const char* classes, const char* level, int remember) override;
    unsigned handleCollectMonitorAccessCommand(int level, int minimumCost, int remember) override;
    int collectingProfilerData() const override;
    unsigned handleSetInflightThreshold(unsigned threshold) override;
    unsigned handleSetCapturePercent(int workloadPercent, int heapPercent) override;
    unsigned handleRefreshInstrumentationRequest(const char* fileName, const char* text) override;
    // The data collector's set-up (workload analysis and verbose GC on or off, the
    // instrumentation control file or null for the default) by the PMI data collector, on
    // this thread: its code, 34 without a collector.
    unsigned setupProfiler(int wla, int verboseGC, const char* instrFileName) override;
    int isPMISupported() override;

    // ---- operations this class adds ----------------------------------------------------
    using ZEVApplicationServerBase::modifyProfilerCollection;
    // Changes a running profiler collection to a 32-bit mask; 21 when none runs.
    virtual unsigned modifyProfilerCollection(unsigned mask, const char* classes, const char* ignoredMethods);
    // Reaction to a transport failure of the collector connection.
    virtual void socketError(const ZEVReturnCode& rc);
    // Process control. Start and stop go through the configuration services of the
    // installed WebSphere (34 without a PMI data collector or services, nothing else done);
    // once its stop runs (OperatorStop::begin), stop marks the server StopRequested, which the
    // status rounds leave while its process ends, and drops its collector connection, cutting
    // an exchange under way at once: a stop that could not run holds nothing. A stop script
    // that goes on after the answer and then fails ends that and logs 72; start leaves the
    // data collection and a stop asked for as they are (a new process voids the old one's
    // collection once its id is filed), and a start script that goes on after the answer and
    // then fails logs 72. The recycle stops, then waits for
    // status Stopped (at most RecycleWaits sleeps of RecycleWaitSeconds, each followed by a PMI
    // ping) and starts; 53 when the server did not stop, the stop's code when it failed.
    virtual unsigned startAppServer();
    virtual unsigned stopAppServer();
    virtual unsigned recycleAppServer();
    // Restarts the applications matching the masks through the configuration services:
    // message 97 per application restarted; 161 with message 131 when none was.
    virtual unsigned restartApps(const char* applications, const char* serverName, const char* hostName);
    static const int RecycleWaits = 10;
    static const int RecycleWaitSeconds = 5;
    static_assert(RecycleWaits * RecycleWaitSeconds == StopPatienceSeconds,
                  "a stop asked for is given as long as the recycle waits for one");
    // Where the recycle sleeps (MOK6_Sleep unless replaced; null restores it). Answers the
    // sleeper it replaces. For tests.
    typedef void (*Sleeper)(int seconds);
    static Sleeper setRecycleSleeper(Sleeper sleeper);

    // Process control through the collector session, under profilerLock for the whole
    // exchange: 21 without a connection (nothing sent); a refusal gives the collector's own
    // code and the message of that code; a transport failure its code, and the connection
    // is dropped.
    unsigned killThread(unsigned threadId);
    unsigned dumpJVM();

    // ---- log events ------------------------------------------------------------------
    // Calls the callback with every retained event of the log file, oldest first: 0, or 9
    // when there is no log file or it holds no event (logFileLock, then the file's lock).
    unsigned returnLogFileSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms);

    // ---- short operations ------------------------------------------------------------
    int isPmiEnabled() const { return pmiEnabled; }
    void setPmiEnabled() { pmiEnabled = 1; }
    void setPmiDisabled() { pmiEnabled = 0; }
    int isEPMEnabled() const override { return isPmiEnabled(); }
    void setEPMEnabled() override { setPmiEnabled(); }
    void setEPMDisabled() override { setPmiDisabled(); }
    // The verbose-GC log file, null when none is known.
    const char* getVerboseGCLogFile() const;
    int getLogScanInterval() const { return logScanInterval; }
    int getRetainLogFileEvents() const { return retainLogFileEvents; }
    // The log file being scanned (tests); valid while logFileLock is held or nothing
    // replaces it.
    const ZEVLogFile* getLogFile() const { return logFile; }
    const ZEVStringAbbreviationTable* getAbbreviationTable() const { return abbreviationTable; }

protected:
    // Cuts a blocked exchange, then stops the PMI monitor and the profiler monitor and waits
    // for both; calling it again does nothing more.
    void stopMonitors();

    int logScanInterval = DefaultLogScanInterval;
    int retainLogFileEvents = DefaultRetainLogFileEvents;
    ZEVLogFile* logFile = nullptr;
    // Taken also by the constant question collectingLogData: a lock is not state.
    mutable ZEVLock logFileLock;
    ZEVLock profilerLock;
    // The flags, the connection pointer and pmiEnabled are read by monitors, table requests
    // and the collector listener without profilerLock: atomic.
    std::atomic<int> profilerDataFlag{0};
    std::atomic<int> workloadDataFlag{0};
    std::atomic<int> gcDataFlag{0};
    std::atomic<int> heapDataFlag{0};
    std::atomic<int> lockAnalysisDataFlag{0};
    std::atomic<ZEVSocketConnection*> profilerConnection{nullptr};
    // The identity of the stored connection (0: none), changed with it under profilerLock;
    // admissions counts the connections ever stored, under profilerLock.
    std::atomic<unsigned long long> connectionIdentity{0};
    unsigned long long admissions = 0;
    ZEVStringAbbreviationTable* abbreviationTable = nullptr;
    std::atomic<int> pmiEnabled{1};

    // Cuts an exchange with the data collector that may be blocked on the connection, so
    // that stopping the monitors does not wait for a peer that never answers. The first
    // step of stopMonitors and of shutdown.
    void cutBlockedExchange() override;
    // Carries out the noted change holding profilerLock, so that no exchange runs beside it.
    // An exchange that holds the lock is cut at once (CutIt), or waited for while it moves
    // (LetItFinish) and cut once it has waited on its collector with nothing coming for the
    // bounds' stalledExchangeMillis, or once their exchangeWaitMillis have passed.
    void carryOutHoldingFreeConnection(ExchangeUnderWay underWay) override;
    // Drops the collector connection for a stop or recycle the operator asked for, cutting an
    // exchange under way at once (CutIt), whatever SocketReceiveTimeout says.
    void dropConnectionForStop();

public:
    // The bounds of a status change's waits on the collector. An exchange under way that has
    // waited for its collector this long with nothing coming is stalled, and cut; one that
    // moves is waited for at most ExchangeWaitMillis; the answer to the change's stop request
    // at most StopAnswerSeconds, or SocketReceiveTimeout when that is shorter (and not 0).
    struct ChangeBounds {
        long long stalledExchangeMillis;
        long long exchangeWaitMillis;
        int stopAnswerSeconds;
    };
    static constexpr ChangeBounds DefaultChangeBounds{10000, 60000, 30};
    // Replaces the bounds for every server; answers the ones replaced. For tests.
    static ChangeBounds setChangeBounds(const ChangeBounds& bounds);

private:
    unsigned sendProcessRequest(const ZEVRequest& request);
    // Takes profilerLock for a status change or the operator's stop, meeting an exchange under
    // way as `underWay` says;
    // false when the lock refused the wait (nothing is held then).
    bool holdConnectionForChange(ExchangeUnderWay underWay);
    // How long the exchange under way on the connection has waited for its collector with
    // nothing coming (0 while none waits, or without a connection).
    long long millisCollectorSilent() const;
    // The time limit of the stop request's answer: SocketReceiveTimeout, bounded while a status
    // change is carried out (changeUnderWay, read and written under profilerLock).
    int stopAnswerTimeout() const;
    // Stores the connection the server holds from now on (null: none) with its identity, under
    // profilerLock; answers the one it held.
    ZEVSocketConnection* holdConnection(ZEVSocketConnection* connection);
    std::atomic<bool> changeUnderWay{false};
    // Set while an exchange that kept the connection past the change's ExchangeWaitMillis is
    // being cut: a poll ended so has run past its time bound (30), which is what failed, not the
    // connection the cut ends.
    std::atomic<bool> cutPastChangesPatience{false};
};
