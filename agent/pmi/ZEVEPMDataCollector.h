// The agent's one PMI data collector: a background task whose single thread owns the
// in-process JVM and the Java PMI client. Other threads hand it collection requests with
// startProcessing and wait on the request; the thread executes them one at a time in
// submission order, and between them runs discovery, pings and the client's name-cache
// refresh on three timers.
//
// Variants: one subclass per WebSphere family (3.5, 4.0, 5.x, 6.0, 6.1) answers the class
// path, the JVM library and the Java names (getClientNames). The Java-facing operations of
// the client (creation, discovery, pings, requests, recovery) are virtual slots; until the
// client is built they behave as a client that cannot be created (31).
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
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectables.h"

#include <jni.h>

#include <atomic>
#include <mutex>
#include <vector>

class ZEVEPMConfigServices;
class ZEVPingRequest;
class ZEVSocketConnection;
class ZEVApplicationServer;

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

    // Java-facing slots of the client, run on the collector thread only.
    virtual unsigned enumerateApplicationServers();
    virtual unsigned pingApplicationServers(const char* serverName);
    virtual unsigned refreshNameCache(const char* serverName);
    virtual unsigned getPMIInstrumentationLevels(const char* serverName);
    // Executes one request and, with mark 0, completes it.
    virtual unsigned process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark);
    virtual unsigned createCollectorObject();
    virtual void setDelimiter(char delimiter);
    virtual void handleFatalEPMException();
    virtual unsigned determineAdminServerStatus();
    // Makes and starts the Java command runner on the collector thread once the JVM exists:
    // 1 when it runs, 0 when its start failed (then there is no runner).
    virtual unsigned startAsyncProcessHandler();
    // Queues a command with the runner (0), or 84 when there is none. Any thread; the
    // caller waits on the request only after 0.
    unsigned startProcessingAsynchRequest(ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest& request);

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

    // WebSphere and product paths, version and configuration services.
    static const char* getDefaultWASPath();
    static const char* getWASInstancePath();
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
    virtual unsigned setupProfiler(ZEVApplicationServer* server, int wla, int verboseGC, const char* instrFileName);
    // The 5.x set-up and restart run on the collector thread; 3.5 and 4.0 do nothing (0).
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
    int isAdminServerOffline() const { return adminServerOffline.load(std::memory_order_acquire); }

    // The options createJavaVM hands the JVM, as last built (tests and traces).
    const std::vector<RWCString>& getJavaVMOptions() const { return jvmOptions; }
    // The full path of the client security properties file while one exists; written by
    // the collector thread, read once it has ended.
    const RWCString& getSecurityPropertiesPath() const { return securityPropertiesPath; }

protected:
    // The clock and the sleep of the main loop, replaceable by tests: whole seconds since
    // 1901, and a wait on the work event that a submission or shut-down ends early
    // (1 posted, 0 timed out).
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

    // Completes every queued request with 34, releasing the task lock around each
    // completion. The caller holds the task lock and keeps it.
    void drainQueueWithNotActive();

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
    RWCString javaErrorMessage;
    int debugJavaException;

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
    std::vector<RWCString> jvmOptions;
    RWCString securityPropertiesPath;
    std::once_flag configServicesOnce;
    std::atomic<ZEVEPMConfigServices*> configServices;
    // The command runner, guarded by the task lock: set and cleared by the collector thread,
    // read by submitters while they queue.
    ZEVJavaAsynchProcessHandler* asyncProcessHandler = nullptr;
};
