// The agent: the one object of zevagent and its process environment (getAgent() and
// ZEVAgentEnvironment::getEnvironment() answer the same object, null before it exists).
//
// Its constructor is the whole start-up: it reads the parameter file and the profiler
// restrictions, tells the framework who the agent is, picks the PMI data collector of the
// installed WebSphere version and starts the background tasks, which it finds through the
// task-creator table (ZEVAgentTasks). isInitializationOK() answers 1 only when all of that
// worked. Process() runs the framework's loop; deleting the agent is the whole shut-down,
// bounded by a watchdog (ZEVShutdownWatchdog).
//
// Ownership: the agent owns the configuration, the registered application servers, the
// four tasks, the component trace and the restriction table.
//
// Locking: the agent lock guards the registry of application servers; it is always taken
// before any server's own lock. Walks of the registry (getAppServerIterator) hold it
// shared; changes hold it exclusively. Table requests copy the list under it and ask the
// servers after releasing it: servers are never removed while the agent runs (only its
// destructor removes them, once the framework serves no more requests). The configuration,
// the identity, the node name and the restriction table are written only by the
// constructor, before any other agent thread exists, and are read without a lock
// afterwards.
//
// The agent lies near the top of the library order (README, "Layout"): above it are only
// the tables, which answer requests through it, and zevagent's main, which calls every
// subsystem's registration function before it makes the agent. At start-up the agent makes
// and wires the rest. The subsystems below reach it only through the seams it
// implements, each declared in the lowest folder that needs it and answered by the process
// environment (which is this object while it lives): ZEVConfigSource (config), the PMI
// data collector's ZEVEPMServerRegistry and ZEVEPMCollectorSource (pmi), ZEVAppServerHost
// (appserver); it installs its listener admission with ZEVProtocol::setAgentAdmission
// (protocol); start-up finds the tasks through the ZEVAgentTasks table (runtime).
//
// The accessors of the log-file collector, the listener and the housekeeper are templates
// over the task's class; getEPMDataCollector is the one checked accessor of the PMI data
// collector (null when the task the creator table made is not one).
//
// Return codes are ZEVReturnCode values (unsigned).
#pragma once

#include "agent/anchors/ZEVSampleCallback.h"
#include "agent/appserver/ZEVAppServerHost.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/pmi/ZEVEPMServerRegistry.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVStringMask.h"
#include "platform/framework/FrameworkState.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class RWBinaryTree;
struct GIR6_FILTERINFO;
class ZEVResourceAnchor;
class VuaxoAutomationCapsule;
class ZEVAgentFrameworkComponentTrace;
class ZEVApplicationServerBase;
class ZEVAgentFrameworkComponentTraceEntry;
class ZEVAgentConfigParms;
class ZEVAppServerConfigParms;
class ZEVConfigParms;
class ZEVEPMDataCollector;
class ZEVHouseKeeper;
class ZEVLogFileCollector;
class ZEVProfilerSocketMonitor;
class ZEVQuotedStringParser;
class ZEVApplicationServer;
class vuaxo;

class ZEVAgent : public ZEVAgentEnvironment,
                 public ZEVConfigSource,
                 public ZEVEPMServerRegistry,
                 public ZEVEPMCollectorSource,
                 public ZEVAppServerHost {
public:
    // Defined by the table-request road.
    class ExtendedFilter;
    class SortedSample;

    // One line of the profiler restrictions file: a JVM version mask (case-sensitive)
    // and the collection letters it forbids.
    class ProfilerRestrictionTableEntry : public ZEVStringMask {
    public:
        ProfilerRestrictionTableEntry(const char* mask, const char* letters);
        ~ProfilerRestrictionTableEntry() override;

        // One line of the file to one entry, or null when the line gives none (not a
        // "SOLARIS" line, or no mask).
        static ProfilerRestrictionTableEntry* buildProfilerRestrictionTableEntry(const char* line);
        // The requested letters that this entry does not forbid (letters compared without
        // case); the forbidden ones go to `removed` when it is given (emptied first).
        RWCString filterCollectionType(const char* requested, RWCString* removed) const;
        const char* getRestrictedTypes() const { return restrictedTypes.data(); }

    private:
        RWCString restrictedTypes;
    };

    typedef ZEVSampleCallbackParms _sampleCallbackParms;
    // Kind of a table request.
    enum _SampleType { CurrentSamples = 0, HistoricalSamples = 1 };
    // Whether the road may take a fresh sample before it answers from the stored ones.
    enum _GetNewSample { GetNewSampleAllowed = 0, StoredSamplesOnly = 1 };

    // The Take Action prefix, and the build level the listener gives in its PING answer.
    static const char CommandPrefix[];
    static const int ProductBuildLevel = 1304232;
    // The product code and version the agent registers with the framework and its subnodes.
    static const char ProductCode[];
    static const char ProductVersion[];

    // The whole start-up; the path of the parameter file may be null (then ZEV_PARM_FILE,
    // else "zev.xml").
    explicit ZEVAgent(const char* parmFilePath);
    // The whole shut-down.
    ~ZEVAgent() override;
    ZEVAgent(const ZEVAgent&) = delete;
    ZEVAgent& operator=(const ZEVAgent&) = delete;

    // Logs message 1 and runs the framework's loop; answers what it answers, or 1 when an
    // exception ended it: the loop did not end by a stop, so the process fails.
    int Process(int argc, char** argv);
    // The stop was asked for: every server ends its data collector's session and takes no
    // new one. The framework's loop waits for the commands and queries in flight before it
    // returns, and one of them may wait on a collector that does not answer (for up to the
    // socket receive timeout); so that the stop does not, this runs as soon as the stop is
    // asked for, under the agent lock (shared).
    void endCollectorSessions();
    int isInitializationOK() const { return initializationOK; }

    // Null when the process environment is not an agent (a tool or test that hosts servers
    // on a bare environment); callers treat that as "no agent".
    static ZEVAgent* getAgent() { return dynamic_cast<ZEVAgent*>(getEnvironment()); }

    // ---- identity ----------------------------------------------------------------------
    const char* getProductCode() const override { return ProductCode; }
    const char* getVersion() const override { return ProductVersion; }
    const char* getProductAffinity() const { return ProductAffinity; }
    static int getBuildLevel() { return ProductBuildLevel; }
    const char* getAgentParmFilePath() const override { return parmFilePath.data(); }
    // The variable "BinPath", empty when unset.
    static const char* getBinPath();
    static const char ProductAffinity[];

    // ---- framework identity and the table loader ----------------------------------------
    // The framework's loader callback: calls the registered table inits in table order,
    // then releases the product events raised before the tables existed. Answers 0.
    static long LoadAgents();
    // The managed-system name: [AgentId ":"] system name ":ZEVA", at most 32 characters.
    // The argument (the framework's own host name) is not used.
    RWCString getHostName(const RWCString& frameworkHostName);
    // The host's node name from uname ("$UNKNOWN$" when it fails), read on first use.
    RWCString getCurrentSystemName() override;
    const char* getNodeName() const { return managedSystemName.data(); }
    // The managed-system name rule on its own: the system name is cut to
    // max(0, 27 - prefix) characters when the whole would pass 32, and the whole to 32.
    static RWCString buildManagedSystemName(const char* agentId, const char* systemName);
    // Where the node name comes from (uname unless a test replaces it); answers false when
    // the query fails. Returns the source it replaces.
    typedef bool (*NodeNameSource)(std::string& nodeName);
    static NodeNameSource setNodeNameSource(NodeNameSource source);

    // ---- Take Action commands -----------------------------------------------------------
    // The framework's command callback. Strips the prefix ("ZV" and the one character after
    // it), finds the server of the command's subnode (7 without one; "DiscoverServers" runs
    // without a server), checks the whole user name, trimmed, against the server's users or
    // the default parameter set's (47, or 46 from the server), and runs the command word's
    // handler (52 for an unknown word). A handler that raises gives 5. The command is always
    // completed: SetResults, SetMessage with the result text, FinishedAutomationCommand; then
    // message 71 (result 0) or 72 names the command, the result (the cause the operation told,
    // ZEVCommandCause, else the result's text) and the server ("unknown" without one). Answers
    // the result. Runs on the framework's thread; takes no lock itself.
    static long handleVUCommand(VuaxoAutomationCapsule* capsule);
    // The subnode a command is aimed at, without blanks at either end: the first 32
    // characters of the data row's ORIGINNODE column (up to a zero byte), or for the table
    // "CLACTRMT" the request's destination node, else its first subnode. Empty when none.
    static RWCString DetermineName(vuaxo& request, int dataRow);
    // The result text of a command: "TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=<rc>;~".
    static RWCString formatCommandResult(unsigned rc);
    // Every command word with its parameters and an example, from the command-word table, in
    // its order: what the console's HELP ACTIONS lists.
    static std::vector<ConsoleActionHelp> commandHelp();

    // ---- component trace ----------------------------------------------------------------
    int isComponentTraceActive() const { return componentTrace != nullptr ? 1 : 0; }
    // With a component trace the ring takes the entry and this answers 1; without one it
    // answers 0 and the caller keeps (and deletes) the entry.
    int saveComponentTraceEntry(ZEVAgentFrameworkComponentTraceEntry* entry);
    ZEVAgentFrameworkComponentTrace* getComponentTrace() const { return componentTrace; }

    // ---- configuration and tasks --------------------------------------------------------
    // The agent-wide parameters (waits until the file is read); null without configuration.
    ZEVAgentConfigParms* getConfigParms() const override;
    // The named server's parameter set, or the default set for a name the file does not
    // list; null without configuration.
    ZEVAppServerConfigParms* getConfigParms(const char* serverName) const override;
    // 1 when the file excludes the server ("@Exclude" is "Yes" in any case); 0 without
    // configuration.
    int isExcludedFromMonitoring(const char* serverName) const override;
    // The whole parameter store; null without configuration.
    ZEVConfigParms* getConfigStore() const { return configParms; }
    // The PMI data collector, checked: null when there is none or the task is another class.
    ZEVEPMDataCollector* getEPMDataCollector() const override { return asCollector(epmDataCollector); }
    template <class Task = ZEVLogFileCollector>
    Task* getLogFileCollector() const { return static_cast<Task*>(logFileCollector); }
    template <class Task = ZEVProfilerSocketMonitor>
    Task* getProfilerSocketMonitor() const { return static_cast<Task*>(profilerSocketMonitor); }
    template <class Task = ZEVHouseKeeper>
    Task* getHouseKeeper() const { return static_cast<Task*>(houseKeeper); }
    // The collector port the listener was given (65535 for a configured 0); 0 before.
    int getCollectorPort() const { return collectorPort; }
    // The collector variant the start-up chose for a WebSphere version text (and whether
    // the version needs WASInstanceRoot).
    static int collectorKindForVersion(const char* wasVersion);

    // ---- the registry of application servers -------------------------------------------
    // The agent lock: 0 granted, 4 not granted (no-wait), 1 not usable.
    int lock(_LockRequestType type, _WaitRequestType wait = ZEVWait) override;
    void release(_LockRequestType type) override;
    // A new iterator over the registered servers (ZEVApplicationServerBase*) in the order
    // they were defined; the caller holds the agent lock while it walks and deletes it.
    RWSlistCollectablesIterator* getAppServerIterator();
    // Appends a discovered server (the agent owns it from now on) and logs message 7.
    // Answers 0. It does not look for a server of the same name: the caller does.
    unsigned defineNewAppServer(ZEVApplicationServerBase* server);
    // The server of exactly this resource name, or null. Finds by name and by subnode go
    // through an index beside the list (the first defined of equal names wins), so they cost
    // the same however many servers there are.
    ZEVApplicationServerBase* findAppServer(const char* name) const;
    // The first defined server whose subnode name equals the text exactly, or null.
    ZEVApplicationServerBase* findAppServerMatchingSubnode(const char* subnodeName) const;
    // Logs message 33 for each per-server parameter set whose name no server has.
    void testUndefinedAppServerDefinitions() override;
    // The PMI data collector's view of the registry (ZEVEPMServerRegistry).
    ZEVEPMServer* findEPMServer(const char* name) const override;
    void forEachEPMServer(const std::function<void(ZEVEPMServer&)>& visit) override;
    ZEVEPMServer* defineEPMServer(const ZEVEPMServer::StatusRow& row) override;
    std::size_t appServerCount() const { return appServers.entries(); }

    // ---- table requests: the road to the servers' samples ------------------------------
    // Contract shared by every entry point below:
    // - The callback gets each sample borrowed (valid only during the call, owned by its
    //   anchor, log file or the product-event collector): a const ZEVSample* for anchored
    //   samples, the log file's event for log events, a const ZEVProductEventSample* for
    //   product events. It keeps a clone when it keeps anything (SortedSample::collect
    //   does). The record is handed on unread. The server is the sample's owner, null for
    //   product events; servers live as long as the agent.
    // - Locks held while the callback runs: for anchored samples the server lock (shared for
    //   a current, exclusive for a history request) and, when all servers are walked, the
    //   agent lock shared; for log events the server's log-file locks; for product events
    //   the collector's samples lock. A callback only builds rows or sorted samples: it must
    //   not ask for the agent lock (a request by subnode holds the server lock without it,
    //   and the agent lock comes first) nor ask another server for samples; its own server
    //   may be asked again (a nested query), as the road's hold admits it.
    // - A raising callback leaves no lock held.
    // - Return codes: 0 samples were handed out; 7 no server of the subnode (or none at all);
    //   9 nothing to hand out (no matching anchor, no retained log event, no product-event
    //   collector); 35 excluded server; 41 current request on a server that is not Running;
    //   149 history request of a type the server keeps no history for; any other code of a
    //   failed fresh sample passes through.
    //
    // Which servers a request's answer can keep rows of (a request that names one server by
    // name keeps none of the others'); null or empty: every server.
    using ServerTest = std::function<bool(const ZEVApplicationServerBase&)>;
    // The samples matching `query` of the server whose subnode name is `subnode`, or of every
    // server in registry order when `subnode` is null or empty. The agent lock is not held
    // while a server answers: a walk copies the list under it (shared) and answers 0 when one
    // server did, else the last server's failure, else 7. A walk that cannot have the lock
    // asks no server, answers 7 and tells the record's request it lost rows
    // (vuaxo::RowsEndedEarly). `query` must not be null.
    // A server that `keeps` refuses is not asked at all, so a request for one server's rows
    // waits on no other server's data collector: by subnode it answers 0 with nothing handed
    // out, and a walk passes it over as if it were not registered.
    unsigned getSamples(ZEVSampleCallback callback, _sampleCallbackParms* parms, const char* subnode,
                        const ZEVResourceAnchor* query, _SampleType kind, _GetNewSample newSample,
                        const ServerTest* keeps = nullptr);
    // The same for one server. A fresh sample is taken first when the server does not collect
    // the type in the background, `newSample` allows it and, for a history request, the
    // server keeps history of the type. A fresh sample from the data collector waits on the
    // server's subnode as the framework counts waits (AXO_Subnode_BeginWait); when that
    // subnode has no room for another wait it fails at once with 21. A failed fresh sample
    // ends a current request with its code; a history request still hands out the historical
    // samples. When the server is still Running and its data collector was there to ask (the
    // exchange timed out, failed or was cut while the request waited, also when the collector
    // dropped and was admitted again meanwhile, or the collector would have been polled but the
    // subnode had no room), or its on-demand PMI collection failed (the call failed, or the PMI
    // collector took the request and completed it unserved), the record's request is told it
    // lost that server's rows (vuaxo::RowsNotAnswered, vuaxo::RowsSourceBusy,
    // vuaxo::RowsNotCollected), naming the server; the return code stays the failure's. Without
    // a connected collector or a PMI collector that takes requests, for a type the server does
    // not collect, with the server's PMI not enabled, or once the server no longer runs, there
    // are no rows to lose.
    unsigned getSamplesFromAppServer(ZEVApplicationServerBase* server, ZEVSampleCallback callback,
                                     _sampleCallbackParms* parms, const ZEVResourceAnchor* query, _SampleType kind,
                                     _GetNewSample newSample);
    // The retained log events of the subnode's server, oldest first (its
    // ZEVApplicationServer::returnLogFileSamples): 7 without such a server, else 0 when at
    // least one event was handed out, else 9.
    unsigned getLogFileSamples(ZEVSampleCallback callback, _sampleCallbackParms* parms, const char* subnode);
    // The retained product events, oldest first, with a null server, under the collector's
    // samples lock: 0 (also when none is retained), 9 without an environment (no collector)
    // or when the samples lock cannot be had.
    // The subnode is not used.
    static unsigned getProductEventSamples(ZEVSampleCallback callback, _sampleCallbackParms* parms,
                                           const char* subnode);
    // Logs message 28 when a failed retrieval has a reason in the server's state ("the
    // server is <status>", or "the collector for <source> data is disabled" on a Running
    // server); nothing for an unknown subnode or an excluded server. The request and the
    // code are not used.
    static void errorGettingSamples(vuaxo& request, const ZEVReturnCode& rc, const char* subnode,
                                    ZEVSample::_SampleType type);
    // Asks every server that does not collect the data collector's messages (type 62) in the
    // background for them, over a copy of the registry taken under the agent lock (shared),
    // each waiting on its server's subnode as a fresh sample does; results are not examined.
    void getWorkloadAnalysisMessages();

    // ---- table requests: the request's filter -------------------------------------------
    // One row of a table agent's filter table: the predicate on `column` (the framework's
    // column name, compared exactly) fills `target`. The value of a `sensitive` column (one
    // that holds a secret, as a session id does) is masked wherever it is traced.
    struct _FilterTableDef {
        RWCString* target;
        const char* column;
        bool sensitive = false;
    };
    // One row of a table's keyword table for the PARMA COLUMN keyword: the column name, the
    // numeric key of the sample value and how it is read (ExtendedFilter::_SortValueType:
    // 0 value, 1 rate, 2 percent). A row with a null column ends the table.
    struct _KeywordTable {
        const char* column;
        int sortKey;
        int sortValueType;
    };
    // Reads the request's predicates (vuaxo::GetFilterInfo) into the filter table's targets:
    // - a predicate on "PARMA" (any case) becomes the extended filter, when `extendedFilter`
    //   is given and still null (the caller sets it null and owns what is put there), read by
    //   createExtendedFilterFromParmA. What that reading passes over, or a second PARMA
    //   predicate, becomes the argument "PARMA ignored" of `traceEntry`;
    // - a predicate on a listed column (exact name, first matching row): a character value
    //   (452, 460) as its bytes with their length, an integer (496, at least 4 bytes, host
    //   order) as its decimal text. Only a sole EQ predicate narrows: any other operator, or
    //   a second predicate on the column, leaves the target empty (open) and the framework's
    //   filter decides. Each such predicate also becomes an argument of `traceEntry` (when
    //   given) named after the column; an integer shorter than 4 bytes is ignored;
    // - predicates on other columns change nothing.
    // With `traceSwitch` nonzero every predicate's value is dumped in hex to the trace. The
    // value of a sensitive row's column shows as '*' over its length, in the dump and in the
    // trace entry; its target gets it whole. Targets of columns without a predicate keep
    // their value. Nothing fails; nothing locks.
    static void extractFilterInfo(vuaxo& request, const _FilterTableDef* filterTable, int rows, int traceSwitch,
                                  ZEVAgentFrameworkComponentTraceEntry* traceEntry, const _KeywordTable* keywordTable,
                                  ExtendedFilter** extendedFilter);
    // The extended filter of a PARMA predicate's text, or null when the text does not begin
    // with the token "TOP" (any case). Tokens are the runs between ";" (not trimmed); then
    // keyword/value pairs in order, the later pair winning: NEW_SAMP "1" (exactly) takes
    // stored samples only; COLUMN a keyword-table column (any case), else sort key 0; ROWS a
    // decimal limit read like atoi but clamped (negative, or beyond the unsigned range: no
    // limit); ORDER "ASC" (any case) ascending, anything else descending. A new filter owned
    // by the caller. `keywordTable` may be null. Where `passedOver` is given it receives what
    // the reading passed over, "" for nothing: each pair a later one replaced (named as
    // replaced, whatever its value), and of the pairs in effect a COLUMN not in the table and
    // a ROWS value read only in part; an unknown keyword, a keyword without a value, or the
    // whole text when it does not begin with TOP. extractFilterInfo reads a request's PARMA
    // with it.
    static ExtendedFilter* createExtendedFilterFromParmA(const GIR6_FILTERINFO* info, const _KeywordTable* keywordTable,
                                                         RWCString* passedOver = nullptr);

    // ---- housekeeping and utilities ----------------------------------------------------
    // Where getTruncatedString cuts: TruncateFront keeps the end of the text. A fixed
    // underlying type: any other number a caller passes is a valid value (cut at the end).
    enum _StringTruncationType : int { TruncateEnd = 0, TruncateFront = 1 };
    // One housekeeping sweep of a data source over every server: the list is copied under the
    // agent lock (shared) and each server swept after it is released, so that freeing a large
    // server's anchors keeps neither a status pass nor the shut-down from the list. The agent
    // stops the housekeeper before its servers go.
    void removeObsoleteResourceAnchorsByTime(ZEVSample::_DataSource source);
    // The text cut to `maximum` characters with "..." where it was cut (at its end, or for
    // TruncateFront at its front; any other type cuts at the end); 3 gives "..." alone. A
    // maximum below 3 keeps that many characters without "..."; 0 or less gives "".
    static RWCString getTruncatedString(const char* text, int maximum, _StringTruncationType type);
    // 0 when the name is a simple file name of a regular file in the product home's
    // "config" folder; otherwise the code of checkZEVIUSERFileName, or 158 when there is
    // no such regular file.
    static unsigned verifyZEVIUSERFile(const RWCString name);
    // The name alone: 0 for a simple file name; 158 for a name that would be one but is
    // longer than NAME_MAX (no such file can be opened); 157 for a name with a directory
    // part, ".", ".." or control characters.
    static unsigned checkZEVIUSERFileName(const RWCString& name);
    // 1 for a simple file name: not empty, at most NAME_MAX bytes, no "/", not "." or "..",
    // no control characters (a zero byte included).
    static int isSimpleFileName(const RWCString& name);

    // ---- application trace file names ---------------------------------------------------
    // The path of the trace file "zev<id>.trc" in the AppTraceDirectory ("/tmp/" when the
    // directory is empty, or without an agent).
    static RWCString getAppTraceFilePath(long long id);
    // Reserves the name of a new trace file and answers its path. Under the name mutex the
    // numbers n = time % 3600 + 1, then n + rand() % 3600 + 1, ... are tried; a name is free
    // only when nothing exists under it, and is taken by creating the empty file exclusively,
    // never through a link, mode 0660 (the server's JVM, which may run under another account
    // of the group, writes it). After 10 names that are taken (or cannot be created) rc
    // becomes 102 and the path is empty; otherwise rc is left as it was. The caller removes
    // the file when the trace does not start.
    RWCString obtainAppTraceFileName(ZEVReturnCode& rc) override;
    // Where the names read the time (seconds since 1970); null restores time(). Answers the
    // clock it replaces. For tests.
    typedef long long (*TraceNameClock)();
    static TraceNameClock setTraceNameClock(TraceNameClock clock);

    // ---- profiler restrictions ----------------------------------------------------------
    // Reads the file into the restriction table: 0, or 42 with message 82 when it cannot
    // be opened.
    unsigned buildProfilerRestrictionTable(const char* path);
    // The requested letters less those the first restriction matching `jvmVersion`
    // forbids; those go to `removed` when given. Without a match the letters come back
    // unchanged and `removed` is not touched.
    RWCString filterProfilerCollectionTypes(const char* jvmVersion, const char* requested,
                                            RWCString* removed) const override;
    std::size_t restrictionCount() const { return profilerRestrictionTable.entries(); }

private:
    // ---- the Take Action handlers: each reads its parameters from the parser (positioned
    // after the command word), stops at the first invalid one with its own code, and
    // otherwise answers what the one server or collector operation it calls answers.
    static unsigned handleJVMSTATCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleCollectWorkloadCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleSetExceptionWorkloadCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleWADetailedTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server,
                                                 int traceRequestType);
    static unsigned handleCollectHeapDataCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleCollectMonitorAccessCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleGCCollectCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleSetInflightThresholdCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleSetCapturePercentCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleRefreshInstrumentationRequest(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleStartAppTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleStopAppTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleDeleteAppTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleAppServerStartCommand(ZEVQuotedStringParser& parser, ZEVApplicationServer* server);
    static unsigned handleAppServerStopCommand(ZEVQuotedStringParser& parser, ZEVApplicationServer* server);
    static unsigned handleAppServerRecycleCommand(ZEVQuotedStringParser& parser, ZEVApplicationServer* server);
    static unsigned handleKillThreadCommand(ZEVQuotedStringParser& parser, ZEVApplicationServer* server);
    static unsigned handleDumpJVMCommand(ZEVQuotedStringParser& parser, ZEVApplicationServer* server);
    static unsigned handleSetILCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleConfigurationSetupCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    static unsigned handleDiscoverServersCommand(ZEVQuotedStringParser& parser);
    // The command-word table walks these.
    struct CommandRow;
    static const CommandRow CommandTable[];
    static const int CommandTableSize;
    // Finds and runs the handler of a command word; 52 for none.
    static unsigned dispatchCommand(const RWCString& word, ZEVQuotedStringParser& parser,
                                    ZEVApplicationServerBase* server);

    void startUp(const char* path);
    // Start-up steps 12 to 14; answers 1 when the agent is initialised: every task runs.
    int startTasks();
    // Makes and starts the task of the kind; null when none could be made. A task whose thread
    // the system refused is named (message 3, and 26 for the PMI data collector) and counted in
    // `missing`; it is answered all the same, for the shut-down to delete.
    ZEVAsynchronousTask* startTask(int kind, int port, int& missing);
    static int exceptionWorkloadHistoricalMax();

    ZEVLock agentLock;
    // The listener's admission (installed with ZEVProtocol::setAgentAdmission at start-up).
    ZEVAgentCollectorAdmission collectorAdmission;
    // Serves only obtainAppTraceFileName: two traces started at once never share a name.
    ZEVMutex nameMutex;
    RWSlistCollectables appServers;
    ZEVAsynchronousTask* epmDataCollector = nullptr;
    ZEVAsynchronousTask* logFileCollector = nullptr;
    ZEVAsynchronousTask* profilerSocketMonitor = nullptr;
    ZEVAsynchronousTask* houseKeeper = nullptr;
    RWCString systemName;
    RWCString managedSystemName;
    RWCString parmFilePath;
    ZEVAgentFrameworkComponentTrace* componentTrace = nullptr;
    ZEVConfigParms* configParms = nullptr;
    int initializationOK = 0;
    RWSlistCollectables profilerRestrictionTable;
    int collectorPort = 0;
    // The registry's indexes, under the agent lock like the list.
    std::unordered_map<std::string, ZEVApplicationServerBase*> serversByName;
    std::unordered_map<std::string, ZEVApplicationServerBase*> serversBySubnode;
    // Ends the collector sessions, then stops and deletes every server with the collector
    // hand-overs closed and under the exclusive agent lock.
    void destroyAppServers();
    // The registered servers, copied under the agent lock (shared); false when the lock cannot
    // be had. The servers stay valid while the agent runs (only its destructor removes them).
    bool copyOfAppServers(std::vector<ZEVApplicationServerBase*>& servers);
};

// The record a table agent hands the table-request road, passed unread to every call of
// its sample callback.
struct ZEVSampleCallbackParms {
    vuaxo* tableAgent = nullptr;
    ZEVAgent::ExtendedFilter* extendedFilter = nullptr;
    RWBinaryTree* sortedSamples = nullptr;
    // Under a row limit, the sample that ranks first among those the sorted collection could
    // not keep (no room for its clone): its sort value and how many samples rank before it.
    // SortedSample::collect keeps it, the replay tells the request of the loss when that
    // sample would have been among the rows answered.
    struct Unkept {
        bool any = false;
        long long sortValue = 0;
        unsigned ahead = 0;
    } unkept;
};

// An option as the first argument: "--help" prints the usage and "--version" the product
// version on standard output (status 0); any other word beginning with "-" is refused with
// the usage on standard error (status 2), and so is any argument after a parameter file. True,
// with the status, when the process is to end without an agent; false for one parameter file
// or no argument.
bool ZEVAgentAnswerOptions(int argc, char** argv, int& status);
// Makes a write to a pipe or socket whose reader is gone fail with EPIPE instead of ending the
// process (SIGPIPE is caught and dropped). The first thing main does, before anything writes.
void ZEVAgentKeepOnWithoutReader();
// The process: answers the options, opens the console, blocks the stop signals, builds the
// agent, runs it and takes it down. Answers the exit status: 0 after a normal shut-down, 1
// after a failed start (also a console that another agent serves), 2 for a refused option.
int ZEVAgentMain(int argc, char** argv);
// Called by the signal thread with each stop signal: traces it and stops the framework.
void ZEVShutdownSignalHandler(int signalNumber);
