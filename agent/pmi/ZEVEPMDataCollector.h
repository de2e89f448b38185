// The agent's one PMI data collector: a background task whose single thread owns the
// in-process JVM and the Java PMI client. Other threads hand it collection requests with
// startProcessing and wait on the request; the thread executes them one at a time in
// submission order, and between them runs discovery, pings and the client's name-cache
// refresh on three timers. A timer's call that fails ends the loop's frame (the recovery
// follows); the new frame makes that call again only after a pause that doubles with every
// failure in a row, up to a minute (a ping's never longer than its interval), so a call that
// keeps failing does not spin the thread. A frame whose start fails (the row delimiter)
// waits such a pause before the next start, completing what is queued meanwhile with 34.
//
// Variants: one subclass per WebSphere family (3.5, 4.0, 5.x, 6.0, 6.1) answers the class
// path, the JVM library and the Java names (getClientNames); the family's names table also
// decides the arguments of each data call. The Java-facing operations (creation, discovery,
// pings, requests, recovery) are virtual so that tests can stand in for them.
//
// Ownership: the collector owns its configuration services and its command runner, never a
// request: a request still queued when the thread ends, or at destruction, is completed
// with 34 ("not active") and left to its submitter. The JVM is made once per process and
// never destroyed; destroyJavaVM only forgets it.
//
// Locking: the task lock guards the request queue, the thread pointer and the start-up
// result; it is taken before a request's lock, never after. Only the collector thread makes
// JNI calls of the PMI channel. Fields that other threads read (versions, host name,
// administrative status) are written before the start-up report or are atomic.
//
// Return codes: 34 refused or not served; 48, 49, 50, 51 and the properties-file codes from
// createJavaVM; 83 when a thread cannot attach.
#pragma once

#include "agent/pmi/EPMAsynchronousCollectionRequest.h"
#include "agent/pmi/ZEVEPMClientNames.h"
#include "agent/pmi/ZEVJavaAsynchProcessHandler.h"
#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectables.h"

#include <jni.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <vector>

// Runs a function's body in a recovery frame of its own, named after its trace block.
#define ZEV_EPM_FRAMED(body) runFramed(TAV6_ThisUnit.component, zevTraceBlock_.traceName, body)

class ZEVEPMConfigServices;
class ZEVPingRequest;
class ZEVSocketConnection;
class ZEVEPMServer;

class ZEVEPMDataCollector : public ZEVAsynchronousTask {
public:
    class EPMCollectionRequest;
    class EPMEJBCollectionRequest;
    class EPMEJBMethodCollectionRequest;
    class EPMApplicationCollectionRequest;
    class EPMServletCollectionRequest;
    class DiscoverServersRequest;
    class EPMSetInstrumentationLevelRequest;
    class EPMConfigurationSetupRequest;
    class RestartAppsRequest;

    enum _ShouldMarkRequestComplete { MarkRequestComplete = 0, DoNotMarkRequestComplete = 1 };

    ZEVEPMDataCollector();
    // Stops the thread when it still runs, completes what is still queued with 34 and
    // deletes the configuration services.
    ~ZEVEPMDataCollector() override;

    RWClassID isA() const override { return 32700; }

    // The collector thread: JVM, client loop, main loop, recovery, shut-down.
    void backgroundProcessing() override;

    // Queues the request (0) or, when the thread does not serve, completes it with 34 and
    // answers 34. Any thread; the caller always waits on the request afterwards.
    unsigned startProcessing(EPMCollectionRequest& request);
    // Whether startProcessing queues requests now. Once the thread no longer takes them it never
    // does again, so a request that ended with 34 while this still holds was queued, and
    // completed unserved (no Java client yet, a recovery, the end of the thread), not refused.
    // Any thread; takes the task lock.
    bool takesRequests();

    // ---- the Java client, on the collector thread only ---------------------------------
    // Every call into Java is followed by the pending-exception rule: the exception is taken
    // and cleared before any other JNI call, reported (printJavaException), judged
    // (isFatalException) and raised as 31 (fatal) or 61 (severity 0) into the caller's
    // recovery frame. Codes 31, 32 and 61 are displayed only with the unit's trace flag 0x10.

    // Makes the client object: 0, 31 (no client, a Java exception, or a factory answering
    // null) or 32. The global reference is stored only once the client answered its host
    // name, so a failed attempt keeps nothing.
    virtual unsigned createCollectorObject();
    // Raises 31 into the caller's frame on a Java exception.
    virtual void setDelimiter(char delimiter);
    // The client's message number of the exception (0 when none); reports nothing.
    virtual int getJavaExceptionCode(jthrowable exception);
    // Reports the exception (trace, and the numbered message it names when the message table
    // has that number); answers its message number, 0 for a foreign exception or none, 1
    // when reporting is off.
    virtual int printJavaException(jthrowable exception, const char* function);
    // 1 for a client exception whose getErrStatus is 0, else 0.
    virtual int isFatalException(jthrowable exception);
    // After a fatal exception: server statuses from the administrative status when the cell
    // reported it (not the Stopped the collector takes after a failure of its own), then the
    // client's getRemoteReferences until it answers or shut-down is asked, each failed call
    // followed by a wait of up to a minute that a submission ends; requests waiting meanwhile
    // complete with 34. Once the references answer, the administrative status is asked once,
    // and the recovery ends whatever that answers.
    virtual void handleFatalEPMException();
    // Asks the client for the administrative server's row: 0, 31, 61, 32, or 5.
    virtual unsigned determineAdminServerStatus();

    // Discovery (every server's status), pings (null or "" for all) and the client's
    // name-cache refresh: 0, or the code of the exception that ended them.
    virtual unsigned enumerateApplicationServers();
    virtual unsigned pingApplicationServers(const char* serverName);
    virtual unsigned refreshNameCache(const char* serverName);
    // Every status row of the set defines a new server or updates a known one. Answers 0 or
    // the result of the last name refresh it made; Java failures are raised.
    virtual unsigned processAppServerStatusSample(jobject sampleSet);
    // The status rows' text, in order, into the agent's servers (fileStatusRows' answer):
    // each row under the server list held exclusively, and what its change voids at the
    // server's collector connection handed to the server once the list is let go
    // (startSettlingStatusChange), which carries it out apart from this thread, since that
    // waits on the server's collector. A row that readers of the list turn away is asked
    // again within the pass, which waits for them at most BusyListPatience in all; a row still
    // turned away then waits for the next round.
    unsigned fileStatusRows(const std::vector<RWCString>& rows);
    static constexpr std::chrono::milliseconds BusyListPatience{2000};
    // One status row into the fields whose keywords it holds; the type becomes 1 first and
    // an empty verbose-GC name takes the standard-error name. Numbers out of range give the
    // field's "not known" value (process id 0, status and start time -1, type 1).
    static void parseAppServerSample(const char* row, RWCString& name, unsigned& processId,
                                     int& status, RWCString& stdoutFile, RWCString& stderrFile,
                                     RWCString& verboseGCFile, long long& startTime, int& type,
                                     RWCString& clusterName);
    // Files the current module levels of the named server, or of every server for null or
    // "", in the agent's servers: 0, or the code of the exception that ended it. Only the
    // 5.x family asks its client; 3.5 and 4.0 answer 0.
    virtual unsigned getPMIInstrumentationLevels(const char* serverName);
    // Hands a SETIL request's PMI path and level to the client: 0 (then the server's names
    // and levels are read again), 114, 148 or 160 for the client's messages 110, 127 and 101,
    // else the code of the exception that ended it (31, 32, 59, 60, 61).
    virtual unsigned setInstrumentationLevel(jstring server, EPMCollectionRequest* request,
                                             const char* serverName);

    // Executes one request and, with mark 0, completes it (and then raises 31 again when it
    // ended with 31, which starts the collector's recovery).
    virtual unsigned process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark);
    // One sample per row of the set into the request; type 0 asks the set. Answers 0; Java
    // failures are raised.
    virtual unsigned processSampleSet(EPMCollectionRequest* request, jobject sampleSet, int type);

    // The data calls of the client: each answers the sample set (a local reference) or
    // null. No exception test, no local frame: the caller does both. The family's method
    // table decides the arguments (no virtual host from 4.0 on) and whether there is a call
    // at all (the 5.x categories answer null on 3.5 and 4.0).
    jobject getAppServerSample(jstring server);
    jobject getContainerSample(jstring server, jstring name);
    jobject getTransactionSample(jstring server, jstring name);
    jobject getObjectPoolSample(jstring server, jstring name);
    jobject getEJBSample(jstring server, jstring container, jstring bean);
    jobject getEJBMethodSample(jstring server, jstring container, jstring bean, jstring method);
    jobject getDBConnectionPoolSample(jstring server, jstring name);
    jobject getWebApplicationSample(jstring server, jstring virtualHost, jstring application);
    jobject getServletSample(jstring server, jstring virtualHost, jstring application, jstring servlet);
    jobject getCacheSample(jstring server);
    jobject getCacheTemplateSample(jstring server, jstring name);
    jobject getJ2CPoolSample(jstring server, jstring name);
    jobject getORBSample(jstring server);
    jobject getORBInterceptorSample(jstring server, jstring name);
    jobject getServletSessionsSample(jstring server, jstring name);
    jobject getThreadPoolSample(jstring server, jstring name);
    jobject getWLMServerSample(jstring server);
    jobject getWLMClientSample(jstring server);
    // "takeSamples": a list of sample sets.
    jobject getAllSamples(jstring server);

    // Makes and starts the Java command runner on the collector thread once the JVM exists:
    // 1 when it runs, 0 when its start failed (then there is no runner).
    virtual unsigned startAsyncProcessHandler();
    // Queues a command with the runner (0), or 84 when there is none. Any thread; the
    // caller waits on the request only after 0.
    unsigned startProcessingAsynchRequest(ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest& request);

    // The results of a Java exception met while collecting: fatal (the collector's Java side
    // is not usable) and recoverable (this request failed, the next may work).
    static constexpr unsigned FatalJava = ZEVReturnCode::UnableCollectPMIDataFatalJavaException;
    static constexpr unsigned RecoverableJava = ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData;

    // Raises code 31, 32 or 61 as the collector builds them (not recoverable, severity 0 for
    // 61, displayed only with the collector's trace flag 0x10) into the caller's frame.
    [[noreturn]] static void raiseJavaFailure(unsigned code);
    // Runs the body in a recovery frame of its own: 0, or the code of the exception that
    // ended it (5 for a program fault).
    template <class Body>
    static unsigned runFramed(const char* unit, const char* function, Body&& body) {
        ZEVException copy;
        int hadElement = 0;
        if (zev_detail::runProtected(unit, function, std::forward<Body>(body), &copy, &hadElement, __FILE__,
                                     __LINE__))
            return 0;
        return hadElement ? static_cast<unsigned>(copy.getReturnCode()) : 5u;
    }

    // The in-process JVM.
    virtual unsigned createJavaVM();
    virtual unsigned destroyJavaVM();
    virtual RWCString createClassPath() = 0;
    virtual const char* getJavaLibraryPathName() = 0;
    // The calling thread's JNI environment: null with 34 when the collector thread does not
    // run, null with 83 when the JVM refuses the thread.
    JNIEnv* attachThread(ZEVReturnCode& rc, const char* threadName);

    // The Java names of the variant, and the getters over them.
    virtual const ZEVEPMClientNames& getClientNames() const = 0;
    const char* getClientClassName() const { return getClientNames().clientClass; }
    const char* getExceptionClassName() const { return getClientNames().exceptionClass; }
    const char* getEPMClientMethodName() const { return getClientNames().epmClient.name; }
    const char* getEPMClientMethodSignature() const { return getClientNames().epmClient.signature; }
    const char* getWASInstancesMethodName() const { return getClientNames().wasInstances.name; }
    const char* getWASInstancesMethodSignature() const { return getClientNames().wasInstances.signature; }
    const char* getPingWASInstancesMethodName() const { return getClientNames().pingWASInstances.name; }
    const char* getPingWASInstancesMethodSignature() const { return getClientNames().pingWASInstances.signature; }
    const char* getGetEpmNameSpacesMethodName() const { return getClientNames().epmNameSpaces.name; }
    const char* getGetEpmNameSpacesMethodSignature() const { return getClientNames().epmNameSpaces.signature; }
    const char* getGetAdminServerMethodName() const { return getClientNames().adminServer.name; }
    const char* getGetAdminServerMethodSignature() const { return getClientNames().adminServer.signature; }
    int getNumDataCollectionMethods() const { return getClientNames().numDataCollectionMethods; }
    const char* getDataCollectionMethodName(int i) const { return getClientNames().dataCollection[i].name; }
    const char* getDataCollectionMethodSignature(int i) const { return getClientNames().dataCollection[i].signature; }
    int getDataCollectionMethodNumParms(int i) const { return getClientNames().dataCollection[i].numParms; }
    int getMaxSetInstrumentationLevelType() const { return getClientNames().maxSetInstrumentationLevelType; }
    // The rows that every family shares.
    static const ZEVEPMMethodName StatSampleMethod;        // "takeSamples"
    static const ZEVEPMMethodName RemoteReferencesMethod;
    static const ZEVEPMMethodName SetDelimeterMethod;
    static const ZEVEPMMethodName GetLocalHostMethod;
    static const ZEVEPMMethodName CleanupMethod;
    static const ZEVEPMMethodName SetInstruLevelMethod;
    static const ZEVEPMMethodName GetInstruLevelMethod;
    static const ZEVEPMMethodName GetErrMessageIdMethod;
    static const ZEVEPMMethodName GetErrVarsMethod;
    static const ZEVEPMMethodName GetSamplesNumMethod;
    static const ZEVEPMMethodName GetASampleMethod;
    static const ZEVEPMMethodName GetTypeMethod;

    // WebSphere and product paths, version and configuration services. Each path is read
    // from the agent's parameters (or the environment) on this collector's first use and
    // kept by the collector; an empty installation path is reported once per collector.
    const char* getDefaultWASPath();
    const char* getWASInstancePath();
    // The installed version as the parameters name the installation now, for the start-up
    // before any collector exists; it reports nothing.
    static RWCString getWASVersionStatic();
    virtual RWCString getTelvorPath();
    virtual RWCString getTelvorHome();
    virtual RWCString createLogFileName();
    // Made once, on first use, also when several threads ask at once; null only when no
    // configuration services are registered.
    virtual ZEVEPMConfigServices* getConfigServices();
    virtual const char* getWASVersion();

    // Fixed answers.
    int isThisPingExpected(ZEVPingRequest*) { return 0; }
    void takeRemotePMISocket(ZEVSocketConnection*) {}
    unsigned createPMIClient(const char*, const char*, const char*, const char*, const char*) {
        return 0;
    }

    // ---- SETIL, profiler set-up, application restart ------------------------------------
    // A new SETIL request of the family (the level and resource type as their enumerators'
    // values), owned by the caller; null with rc set when the family refuses the level (63)
    // or the type (64). rc is written only on a refusal.
    virtual EPMSetInstrumentationLevelRequest* makeSetInstrumentationLevelRequest(const char* serverName, int level,
                                                                                  int resourceType,
                                                                                  ZEVReturnCode& rc) = 0;
    // The most words (level, type and names) a SETIL command of the type may have; 0 for a
    // type the family does not know.
    virtual int getMaxSetInstrumentationLevelParms(int resourceType) = 0;
    // A new profiler set-up request with exactly these arguments, owned by the caller.
    virtual EPMConfigurationSetupRequest* makeConfigurationSetupRequest(const char* serverName, int wla,
                                                                        int verboseGC, const char* instrFileName);
    // The profiler set-up of a 3.5 or 4.0 server, on the caller's thread through the
    // configuration services (the clone set-up for a 4.0 server of a cluster): their code,
    // or 34 without services.
    virtual unsigned setupProfiler(ZEVEPMServer* server, int wla, int verboseGC, const char* instrFileName);
    // The 5.x set-up and restart run on the collector thread (ZEVEPM50DataCollector); 3.5
    // and 4.0 do nothing (0).
    virtual unsigned setupV5Profiler(const char*, int, int, const char*) { return 0; }
    virtual unsigned restartApps(jstring, const char*, const char*) { return 0; }
    // The security property files, as the configuration services find them ("" without
    // services; the client lookup asks the agent's collector).
    virtual RWCString findSasServerPropsFileName();
    static RWCString findSasClientPropsFileName();

    // The JVM's versions, "" until the collector thread has read them; other threads (the
    // profiler restrictions) read them only once that thread has published them.
    const char* getJavaVersion() const {
        return versionsRead.load(std::memory_order_acquire) ? javaVersion.data() : "";
    }
    const char* getJavaFullVersion() const {
        return versionsRead.load(std::memory_order_acquire) ? javaFullVersion.data() : "";
    }
    const char* getOSVersion() const { return osVersion.data(); }
    const char* getEPMHostName() const { return epmHostName.data(); }
    const char* getJavaErrorMessage() const { return javaErrorMessage.data(); }
    void setJavaErrorMessage(const char* text) { javaErrorMessage = text ? text : ""; }
    int getDebugJavaException() const { return debugJavaException; }
    void setDebugJavaException(int value) { debugJavaException = value; }
    int getAdminServerStatus() const { return adminServerStatus.load(std::memory_order_acquire); }
    unsigned getAdminServerProcessId() const { return adminServerProcessId.load(std::memory_order_acquire); }
    long long getAdminServerStartTime() const { return adminServerStartTime.load(std::memory_order_acquire); }
    virtual void clearAdminServerOffline() { adminServerOffline.store(0, std::memory_order_release); }
    virtual void setAdminServerOffline() { adminServerOffline.store(1, std::memory_order_release); }
    int isAdminServerOffline() const { return adminServerOffline.load(std::memory_order_acquire); }

    // The options createJavaVM hands the JVM, as last built (tests and traces).
    const std::vector<RWCString>& getJavaVMOptions() const { return jvmOptions; }
    // The full path of the client security properties file while one exists; written by
    // the collector thread, read once it has ended.
    const RWCString& getSecurityPropertiesPath() const { return securityPropertiesPath; }

protected:
    // The clock and the sleep of the main loop, replaceable by tests: whole seconds on the
    // steady clock (ZEVSteadyClock), so that a step of the time of day neither holds the rounds
    // back nor runs them all at once, and a wait on the work event that a submission or
    // shut-down ends early (1 posted, 0 timed out).
    virtual unsigned long currentSeconds();
    virtual int waitForWork(long seconds);

    // The intervals of the main loop, in seconds, as the thread reads them at each entry.
    struct LoopIntervals {
        long discover;
        long ping;
        long refresh;
    };
    static LoopIntervals readIntervals();

    // The class-path option: "-Djava.class.path=" and the entries joined by ":", headed by
    // the agent's own directory (never the working directory).
    static RWCString joinClassPath(const std::vector<RWCString>& entries);
    // The entries joined by ":".
    static RWCString joinEntries(const std::vector<RWCString>& entries);
    // Appends prefix + name for each name of a null-ended list.
    static void appendEach(std::vector<RWCString>& entries, const RWCString& prefix,
                           const char* const* names);

    // The class path of the 3.5 and 4.0 families: the client jar from the product home,
    // WebSphere's jars from its lib folder, then its properties folder.
    RWCString createPre5ClassPath(const char* clientJar, const char* const* webSphereJars);

    // The pending-exception rule's first step: the pending exception, taken and cleared
    // (a local reference), or null when none is pending.
    jthrowable takePendingException();
    // Takes a pending exception, reports it for `function`, judges it and raises 31 or 61;
    // returns when none is pending.
    void checkJavaException(const char* function);
    // Reports and judges a taken exception and raises 31 or 61.
    [[noreturn]] void raiseJavaException(jthrowable exception, const char* function);
    // The set's size, row and type methods, resolved once on the family's sample class; 61
    // is raised when they cannot be.
    void resolveSampleSetMethods();
    // As resolveSampleSetMethods, and 61 for an object that is not a sample set.
    void requireSampleSet(jobject sampleSet);
    // Row `index` of a set as text (false for a null row); Java failures are raised.
    bool sampleRow(jobject sampleSet, int index, RWCString& row, const char* function);
    // The sample count of a set; Java failures are raised.
    int sampleCount(jobject sampleSet, const char* function);
    // One data call of the family's table: null without a call when the family has no such
    // method or it takes another number of arguments.
    jobject callDataMethod(int index, std::initializer_list<jstring> arguments);
    // The status rows of a discovery or ping: the call, its exception rule and the rows.
    unsigned statusCall(jmethodID method, const char* serverName, int capacity, bool ping);

    // Completes every queued request with 34, releasing the task lock around each
    // completion. The caller holds the task lock and keeps it.
    void drainQueueWithNotActive();
    // Waits on the work event at most `seconds` (a submission or shut-down ends it early), then,
    // unless shut-down is asked, completes what is queued with 34. Collector thread only.
    void waitServingNone(long seconds);
    // The same until `seconds` have passed on the loop's clock or shut-down is asked: what is
    // submitted meanwhile is completed with 34 at once, and the pause goes on.
    void pauseServingNone(long seconds);

    // JNI state of the collector thread (null before the JVM and after destroyJavaVM). The
    // JVM pointer is atomic: attaching threads read it, and the thread publishes it before
    // its start-up report, while the starter still holds the task lock.
    JNIEnv* env;
    std::atomic<JavaVM*> jvm;
    int jvmCreationResult;
    jclass clientClass;       // global reference
    jclass exceptionClass;    // global reference
    jobject clientObject;     // global reference, null until the client is made
    // Method identifiers in the order the JVM set-up resolves them.
    jmethodID getErrMessageIdMethodId;
    jmethodID getErrVarsMethodId;
    jmethodID epmClientMethodId;
    jmethodID getWASInstancesMethodId;
    jmethodID statSampleMethodId;
    jmethodID remoteReferencesMethodId;
    jmethodID dataCollectionMethodIds[18];
    jmethodID setDelimeterMethodId;
    jmethodID getLocalHostMethodId;
    jmethodID cleanupMethodId;
    jmethodID pingWASInstancesMethodId;
    jmethodID getEpmNameSpacesMethodId;
    jmethodID setInstruLevelMethodId;
    jmethodID getAdminServerMethodId;
    jmethodID getInstruLevelMethodId;

    // The family's sample class and its methods, resolved on first use (global reference).
    jclass sampleClass;
    jmethodID sampleSizeMethodId;
    jmethodID sampleRowMethodId;
    jmethodID sampleTypeMethodId;

    RWSlistCollectables requestQueue;
    RWCString javaVersion;
    RWCString javaFullVersion;
    std::atomic<bool> versionsRead{false};
    RWCString osVersion;
    RWCString epmHostName;
    int undefinedServersReported;
    std::atomic<int> adminServerStatus;
    std::atomic<unsigned> adminServerProcessId;
    std::atomic<long long> adminServerStartTime;
    std::atomic<int> adminServerOffline;
    // Whether adminServerStatus is what the cell said (the client's row, or a ping's own fatal
    // exception) and not what the collector took after a failure of its own: only a status the
    // cell said is news of the servers. Collector thread only.
    bool adminServerStatusReported = false;
    RWCString javaErrorMessage;
    int debugJavaException;

    // The administrative server's status, and whether the cell said it (see
    // adminServerStatusReported). Collector thread only.
    void setAdminServerStatus(int status, bool reported) {
        adminServerStatusReported = reported;
        adminServerStatus.store(status, std::memory_order_release);
    }

    // The periodic jobs of the main loop and the start of its frame, and how long each waits
    // at the start of a frame because its call ended an earlier one: 0 while it works, then 1 s
    // doubling with every failure in a row, up to MaxFailureBackoff (a ping's up to its own
    // interval). Collector thread only.
    enum PeriodicJob { DiscoveryJob, PingJob, RefreshJob, FrameStartJob, PeriodicJobCount };
    static constexpr long MaxFailureBackoff = 60;
    long failureBackoff[PeriodicJobCount] = {0, 0, 0, 0};
    // The pause after one more failure in a row, at most `longest` seconds (and at most
    // MaxFailureBackoff).
    static long nextFailureBackoff(long backoff, long longest);

private:
    // The main loop of one recovery frame: true when it ended for shut-down, false when a
    // periodic job failed and nothing could raise the failure.
    bool mainLoop();
    // Resolves the method identifiers of the client and exception classes; 0, or 51 with
    // message 22 when a required method is missing.
    unsigned resolveMethodIds();
    void readVersionProperties();
    // Stops and deletes the command runner, when there is one.
    void deleteAsyncProcessHandler();
    // Removes the client security properties file, when one was made.
    void removeSecurityPropertiesFile();

    // 1 while the thread takes requests; cleared under the task lock when it stops taking
    // them, so nothing queued afterwards waits for a thread that has left.
    int acceptingRequests;
    // What takesRequests answers, for a caller that holds the task lock.
    bool takingRequests() const { return thread && startupResult && acceptingRequests; }
    std::vector<RWCString> jvmOptions;
    RWCString securityPropertiesPath;
    std::once_flag configServicesOnce;
    std::atomic<ZEVEPMConfigServices*> configServices;
    std::once_flag wasPathOnce;
    std::once_flag instancePathOnce;
    std::once_flag telvorHomeOnce;
    RWCString wasPath;
    RWCString instancePath;
    RWCString telvorHome;
    // The command runner, guarded by the task lock: set and cleared by the collector thread,
    // read by submitters while they queue.
    ZEVJavaAsynchProcessHandler* asyncProcessHandler = nullptr;
};
