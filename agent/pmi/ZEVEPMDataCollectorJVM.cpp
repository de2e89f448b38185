// The in-process JVM: options, library, creation, the client classes and method
// identifiers, the version properties, attaching other threads and forgetting the JVM.
#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCTokenizer.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

ZEV_TRACE_UNIT("ZEVEPMJV");

namespace {
// The signature of JNI_CreateJavaVM, which is looked up by name in the library loaded at run time,
// so the JVM library is not linked in.
typedef jint (*CreateJavaVMFunction)(JavaVM**, void**, void*);

// One JVM per process: once made it stays, and a later collector joins it.
std::atomic<JavaVM*> processJavaVM{nullptr};

// The name of the security properties file under the agent's logs directory; createJavaVM unlinks
// this same name before it makes the file.
const char* const SecurityPropertiesName = "zevclient.sas.props";

// Clears a pending Java exception; true when there was one.
bool exceptionCleared(JNIEnv* env) {
    // ExceptionCheck only asks, without fetching the throwable, so no local reference is made just
    // to test and clear.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// Only the first character is compared: "4" and "4.0.1" both match '4', and a null version matches
// nothing.
bool startsWithVersion(const char* version, char major) { return version && version[0] == major; }

// The trace form of an option: the value of any option whose name mentions a password is
// masked, since operators put credentials into the extra options.
RWCString traceableOption(const RWCString& option) {
    // The option splits at its first '=': "-Dx.Password=abc" has the name "-Dx.Password", which
    // contains "password" with case ignored, so it traces as "-Dx.Password=******"; an option
    // without '=' such as "-Xrs" comes back unchanged.
    std::size_t eq = option.index("=");
    if (eq == RW_NPOS) return option;
    RWCString name(option.data(), eq);
    if (!name.contains("password", RWCString::ignoreCase)) return option;
    return name + "=******";
}

// A text system property, read through java.lang.System; empty when there is none.
RWCString systemProperty(JNIEnv* env, jclass system, jmethodID getProperty, const char* key,
                         bool* found) {
    *found = false;
    // Each step that fails (making the name, the call, taking the characters) clears its pending
    // exception and answers empty with *found still false, so a caller can tell a missing property
    // from an empty one only through found.
    jstring name = env->NewStringUTF(key);
    if (exceptionCleared(env) || !name) return RWCString();
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, name));
    if (exceptionCleared(env) || !value) return RWCString();
    const char* chars = env->GetStringUTFChars(value, nullptr);
    // A null answer comes with a pending exception, which is cleared so that later JNI calls stay
    // valid.
    if (!chars) {
        exceptionCleared(env);
        return RWCString();
    }
    // The text is copied into the RWCString before the characters are released, since they must
    // not be used after release.
    RWCString text(chars);
    env->ReleaseStringUTFChars(value, chars);
    *found = true;
    return text;
}
}  // namespace

// Builds the option list, loads the JVM library, creates the process's JVM or joins it, then
// resolves the client classes and method ids and reads the version properties; each early failure
// deletes the properties file object and returns its own code.
unsigned ZEVEPMDataCollector::createJavaVM() {
    ZEV_ENTRY("ZEVEPMDataCollector::createJavaVM", ZEV_PUBLIC);
    ZEVReturnCode rc;
    RWCString wasPath(getDefaultWASPath());
    RWCString instancePath(getWASInstancePath());
    // Message 25 came out when the path was first read.
    if (wasPath.length() == 0) ZEV_RETURN(ZEVReturnCode::CannotLocateWebSphereInstallationPath);

    const ZEVAgentConfigParms* parms = ZEVEPMAgentLink::getConfigParms();
    // Cleared first so that a repeated call does not carry options from an earlier attempt; "-Xrs"
    // asks the JVM to reduce its use of operating-system signals, leaving them to the host
    // process.
    jvmOptions.clear();
    jvmOptions.push_back("-Xrs");
    RWCString classPath = createClassPath();
    ZEV_TRACE_DETAIL("ClassPath for JVM is %s", classPath.data());

    // Cleared when no properties file was made, or when the operator's extra options already name
    // a ConfigURL.
    int addConfigURL = 1;
    RWCString configURL;
    ZEVFile* propertiesFile = nullptr;
    ZEVEPMConfigServices* services = getConfigServices();
    const char* version = services ? services->getFullWASVersion() : "";
    // Only a version that starts with 3 or 4 gets the security properties file and the CORBA
    // ConfigURL; other versions, and no services at all, leave configURL empty.
    if (services && (startsWithVersion(version, '3') || startsWithVersion(version, '4'))) {
        configURL = "-Dcom.ibm.CORBA.ConfigURL=file://";
        RWCString directory = getTelvorPath() + "logs" + "/";
        // The file holds a login password: a leftover of an earlier run goes first, so the
        // new one is made fresh and never written through a link someone left there.
        ::unlink((directory + SecurityPropertiesName).data());
        propertiesFile = services->createPropertiesFile(rc, addConfigURL, ZEVFile::CloseWhenWritten,
                                                        directory.data(), SecurityPropertiesName,
                                                        ZEVFile::KeepFile);
        // On failure the message carries rc's description and rc itself is returned.
        if (rc.bad()) {
            delete propertiesFile;
            ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::createJavaVM", __LINE__, 58,
                                  rc.getDescription());
            ZEV_RETURN(static_cast<unsigned>(rc));
        }
        if (propertiesFile) {
            securityPropertiesPath = propertiesFile->getFileName();
            ZEV_TRACE_DETAIL("Temporary properties file is %s", securityPropertiesPath.data());
            configURL += securityPropertiesPath;
        } else {
            // No file to point at: the JVM gets no ConfigURL, as with security off.
            addConfigURL = 0;
        }
    }

    jvmOptions.push_back(classPath);
    jvmOptions.push_back(RWCString("-Dcom.telvor.zev.washome=") + wasPath);
    if (instancePath.length() > 0)
        jvmOptions.push_back(RWCString("-Dcom.telvor.zev.wasinstance=") + instancePath);

    // Extra options are split at single spaces, so a value cannot itself hold a space; a token
    // that names a CORBA or SOAP ConfigURL, case ignored, keeps the generated URL out, so the
    // operator's own URL is the one the JVM sees.
    RWCString extraOptions(parms->getJVMExtraOptions());
    if (extraOptions.length() > 0) {
        RWCTokenizer next(extraOptions);
        RWCString token;
        while (!(token = next(" ")).isNull()) {
            jvmOptions.push_back(token);
            if (token.contains("-Dcom.ibm.CORBA.ConfigURL", RWCString::ignoreCase) ||
                token.contains("-Dcom.ibm.SOAP.ConfigURL", RWCString::ignoreCase))
                addConfigURL = 0;
        }
    }
    jvmOptions.push_back(RWCString("-Dtelvor.home=") + getTelvorPath());
    jvmOptions.push_back(RWCString("-Dtelvor.zevagent.config.file=") +
                         ZEVEPMAgentLink::getAgentParmFilePath());
    // A library path containing "/client/" adds "-client" and "-Xusealtsigs".
    if (std::strstr(getJavaLibraryPathName(), "/client/")) {
        jvmOptions.push_back("-client");
        jvmOptions.push_back("-Xusealtsigs");
    }
    // The generated URL goes in when it exists and is still wanted; with addConfigURL cleared an
    // empty option string is pushed instead; with neither, nothing is added.
    if (addConfigURL && configURL.length() > 0)
        jvmOptions.push_back(configURL);
    else if (!addConfigURL)
        jvmOptions.push_back("");

    // Each optionString points into jvmOptions' own buffers, which stay unchanged until creation
    // returns; the const_cast only fits JNI's char* field, and tracing goes through
    // traceableOption so that masked values never reach the trace.
    std::vector<JavaVMOption> options(jvmOptions.size());
    for (std::size_t i = 0; i < jvmOptions.size(); ++i) {
        options[i].optionString = const_cast<char*>(jvmOptions[i].data());
        options[i].extraInfo = nullptr;
        ZEV_TRACE_DETAIL("Options[%i] = %s", static_cast<int>(i), traceableOption(jvmOptions[i]).data());
    }
    JavaVMInitArgs initArgs;
    initArgs.version = 0x00010002;
    initArgs.nOptions = static_cast<jint>(options.size());
    initArgs.options = options.data();
    // With JNI_TRUE the JVM ignores unrecognized options that start with "-X" or "_", while other
    // unknown options still fail creation.
    initArgs.ignoreUnrecognized = JNI_TRUE;

    RWCString libraryPath = wasPath + getJavaLibraryPathName();
    RWCString linkPath = wasPath + "/java/jre/lib/sparc/libjvm.so";
    struct stat linkStatus;
    // The check only logs: when the file is missing or is not a symbolic link, a message is logged
    // and loading goes on from libraryPath all the same.
    if (::lstat(linkPath.data(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode)) {
        RWCString text = RWCString("File ") + linkPath + " should be a symbolic link to client/libjvm.so";
        ZEVLogNumberedMessage(0, __FILE__, "ZEVEPMDataCollector::createJavaVM", __LINE__, 30, "lstat",
                              text.data());
    }

    ZEV_TRACE_DETAIL("\nLibraryName = %s", libraryPath.data());
    // The library stays loaded for the life of the process, like the JVM it holds.
    void* library = ::dlopen(libraryPath.data(), RTLD_LAZY);
    if (!library) {
        // dlerror is read right after the failure, because a later dl call would replace its text.
        const char* reason = ::dlerror();
        ZEV_TRACE_ERROR("dlopen of %s failed: %s", libraryPath.data(), reason ? reason : "");
        ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::createJavaVM", __LINE__, 19);
        delete propertiesFile;
        ZEV_RETURN(ZEVReturnCode::CannotFindJavaSharedLibrary);
    }
    ZEV_TRACE_DETAIL("%s has been loaded", libraryPath.data());
    auto create = reinterpret_cast<CreateJavaVMFunction>(::dlsym(library, "JNI_CreateJavaVM"));
    if (!create) {
        ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::createJavaVM", __LINE__, 20,
                              libraryPath.data());
        delete propertiesFile;
        ZEV_RETURN(ZEVReturnCode::CannotLocateJNICreateJavaVMFunction);
    }
    ZEV_TRACE_DETAIL("CreateJavaVM has been located");

    // -1 means "not tried", so if createOrJoin never runs, the check below still treats the
    // attempt as a failure.
    jvmCreationResult = -1;
    JavaVM* madeJvm = nullptr;
    JNIEnv* madeEnv = nullptr;
    auto createOrJoin = [&] {
        // The acquire load pairs with the release store below, so a collector that sees the
        // pointer also sees a fully made JVM.
        JavaVM* existing = processJavaVM.load(std::memory_order_acquire);
        if (existing) {
            // Never a second JVM: this collector's thread joins the one the process has.
            JavaVMAttachArgs attachArgs{0x00010002, const_cast<char*>("ZEVEPMDataCollector"), nullptr};
            jvmCreationResult = existing->AttachCurrentThread(reinterpret_cast<void**>(&madeEnv), &attachArgs);
            madeJvm = existing;
        } else {
            jvmCreationResult = create(&madeJvm, reinterpret_cast<void**>(&madeEnv), &initArgs);
            // Stored only on success, so a failed creation leaves the slot empty and a later
            // collector tries again.
            if (jvmCreationResult == 0) processJavaVM.store(madeJvm, std::memory_order_release);
        }
    };
    ZEV_PROTECT(createOrJoin);
    if (jvmCreationResult != 0) {
        ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::createJavaVM", __LINE__, 21,
                              jvmCreationResult);
        delete propertiesFile;
        ZEV_RETURN(ZEVReturnCode::CannotLocateEPMClientJavaClass);
    }
    ZEV_TRACE_DETAIL("Java virtual machine has been created");
    // The release store publishes jvm to attachThread, which loads it with acquire on other
    // threads; env belongs to this thread alone.
    jvm.store(madeJvm, std::memory_order_release);
    env = madeEnv;

    // A failed FindClass leaves an exception pending, which is cleared at once so the next JNI
    // call is valid; the nulls are judged below.
    jclass client = env->FindClass(getClientClassName());
    exceptionCleared(env);
    jclass exception = env->FindClass(getExceptionClassName());
    exceptionCleared(env);
    if (!client || !exception) {
        if (!client)
            ZEV_TRACE_ALWAYS("ERROR: The Java PMI Client class %s cannot be loaded.", getClientClassName());
        if (!exception)
            ZEV_TRACE_ALWAYS("ERROR: The Java PMI Client Exception class %s cannot be loaded.",
                             getExceptionClassName());
        ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::createJavaVM", __LINE__, 22);
        rc = ZEVReturnCode::CannotLocateEPMClientJavaClass;
    } else {
        // Kept for the life of the process: global, so no thread's frames can free them.
        clientClass = static_cast<jclass>(env->NewGlobalRef(client));
        exceptionClass = static_cast<jclass>(env->NewGlobalRef(exception));
        // The version properties are read only once every required method id has been resolved.
        rc = resolveMethodIds();
        if (rc.OK()) readVersionProperties();
    }
    if (client) env->DeleteLocalRef(client);
    if (exception) env->DeleteLocalRef(exception);
    delete propertiesFile;
    ZEV_RETURN(static_cast<unsigned>(rc));
}

// Works from a table: each row tells which class owns the method, whether the method is static,
// where its id is stored and whether a miss fails the step.
unsigned ZEVEPMDataCollector::resolveMethodIds() {
    ZEV_ENTRY("ZEVEPMDataCollector::resolveMethodIds", ZEV_RESTRICTED);
    enum Owner { ExceptionClass, ClientStatic, Client };
    struct Row {
        Owner owner;
        const ZEVEPMMethodName* method;
        jmethodID* target;
        bool required;
    };
    const ZEVEPMClientNames& names = getClientNames();
    std::vector<Row> rows = {
        {ExceptionClass, &GetErrMessageIdMethod, &getErrMessageIdMethodId, true},
        {ExceptionClass, &GetErrVarsMethod, &getErrVarsMethodId, true},
        {ClientStatic, &names.epmClient, &epmClientMethodId, true},
        {Client, &names.wasInstances, &getWASInstancesMethodId, true},
        {Client, &StatSampleMethod, &statSampleMethodId, true},
        {Client, &RemoteReferencesMethod, &remoteReferencesMethodId, true},
    };
    // At most 18 data-collection methods are resolved; any past 18 are never looked up.
    for (int i = 0; i < names.numDataCollectionMethods && i < 18; ++i)
        rows.push_back({Client, &names.dataCollection[i], &dataCollectionMethodIds[i], true});
    const Row tail[] = {
        {Client, &SetDelimeterMethod, &setDelimeterMethodId, true},
        {Client, &GetLocalHostMethod, &getLocalHostMethodId, true},
        // Never called: a client without it serves all the same.
        {Client, &CleanupMethod, &cleanupMethodId, false},
        {Client, &names.pingWASInstances, &pingWASInstancesMethodId, true},
        {Client, &names.epmNameSpaces, &getEpmNameSpacesMethodId, true},
        {Client, &SetInstruLevelMethod, &setInstruLevelMethodId, true},
        {Client, &names.adminServer, &getAdminServerMethodId, true},
        {Client, &GetInstruLevelMethod, &getInstruLevelMethodId,
         names.instrumentationLevelsRequired != 0},
    };
    rows.insert(rows.end(), std::begin(tail), std::end(tail));

    bool missing = false;
    // Every row is tried even after a miss, so a single run traces each method that cannot be
    // resolved.
    for (const Row& row : rows) {
        jclass owner = row.owner == ExceptionClass ? exceptionClass : clientClass;
        *row.target = row.owner == ClientStatic
                          ? env->GetStaticMethodID(owner, row.method->name, row.method->signature)
                          : env->GetMethodID(owner, row.method->name, row.method->signature);
        // A failed lookup stores null so no stale id stays behind; only required rows fail the
        // step, so a client without CleanupMethod gets a WARNING line and 0, and
        // GetInstruLevelMethod counts only when instrumentationLevelsRequired is nonzero.
        if (exceptionCleared(env) || !*row.target) {
            *row.target = nullptr;
            ZEV_TRACE_ALWAYS("%s: the Java method %s %s cannot be resolved",
                             row.required ? "ERROR" : "WARNING", row.method->name,
                             row.method->signature);
            if (row.required) missing = true;
        }
    }
    if (missing) {
        ZEVLogNumberedMessage(1, __FILE__, "ZEVEPMDataCollector::resolveMethodIds", __LINE__, 22);
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::CannotLocateEPMClientJavaClass));
    }
    ZEV_TRACE_DETAIL("ZEVEPMClient class has been resolved");
    ZEV_RETURN(0u);
}

void ZEVEPMDataCollector::readVersionProperties() {
    ZEV_ENTRY("ZEVEPMDataCollector::readVersionProperties", ZEV_RESTRICTED);
    // A frame of 8 bounds the local references made here; if it cannot be pushed nothing is read
    // and versionsRead is left unchanged.
    if (env->PushLocalFrame(8) != 0) {
        exceptionCleared(env);
        return;
    }
    ZEVEPMConfigServices* services = getConfigServices();
    jclass system = env->FindClass("java/lang/System");
    exceptionCleared(env);
    jmethodID getProperty = nullptr;
    if (system) {
        getProperty = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
        if (exceptionCleared(env)) getProperty = nullptr;
    }
    bool found = false;
    // The services' answer wins for javaVersion; java.vm.version is read only when there are no
    // services.
    if (services)
        javaVersion = services->getJavaVersion(env);
    else if (getProperty)
        javaVersion = systemProperty(env, system, getProperty, "java.vm.version", &found);
    if (getProperty) {
        RWCString fullVersion = systemProperty(env, system, getProperty, "java.fullversion", &found);
        // Without java.fullversion, javaFullVersion falls back to javaVersion; osVersion changes
        // only when os.version is found.
        javaFullVersion = found ? fullVersion : javaVersion;
        RWCString os = systemProperty(env, system, getProperty, "os.version", &found);
        if (found) osVersion = os;
    }
    // The pop frees every local reference made since the push; versionsRead is then stored with
    // release order, so a reader that sees it with acquire also sees the strings.
    env->PopLocalFrame(nullptr);
    versionsRead.store(true, std::memory_order_release);
}

unsigned ZEVEPMDataCollector::destroyJavaVM() {
    ZEV_ENTRY("ZEVEPMDataCollector::destroyJavaVM", ZEV_PUBLIC);
    // The JVM stays in the process; this thread leaves it so no stale thread remains in it.
    JavaVM* vm = jvm.exchange(nullptr, std::memory_order_acq_rel);
    if (vm && env) vm->DetachCurrentThread();
    env = nullptr;
    ZEV_RETURN(0u);
}

JNIEnv* ZEVEPMDataCollector::attachThread(ZEVReturnCode& rc, const char* threadName) {
    ZEV_ENTRY("ZEVEPMDataCollector::attachThread", ZEV_PUBLIC);
    rc = 0u;
    // thread, startupResult and jvm are read under the collector's exclusive lock; the attach
    // itself happens after release, so a slow attach never holds the lock.
    lock(ZEVExclusive, ZEVWait);
    JavaVM* vm = (thread && startupResult) ? jvm.load(std::memory_order_acquire) : nullptr;
    release(ZEVExclusive);
    if (!vm) {
        rc = ZEVReturnCode::ThePMICollectorNotActive;
        ZEV_RETURN(static_cast<JNIEnv*>(nullptr));
    }
    JavaVMAttachArgs attachArgs{0x00010002, const_cast<char*>(threadName), nullptr};
    JNIEnv* attached = nullptr;
    // A success code that still leaves the environment null counts as a failure.
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), &attachArgs) != 0 || !attached) {
        rc = ZEVReturnCode::JavaAttachCurrentThreadFunctionFailed;
        attached = nullptr;
    }
    ZEV_RETURN(attached);
}

void ZEVEPMDataCollector::removeSecurityPropertiesFile() {
    // An empty path means no file was made or it is already gone, so a second call does nothing.
    if (securityPropertiesPath.length() == 0) return;
    ::unlink(securityPropertiesPath.data());
    securityPropertiesPath = "";
}

RWCString ZEVEPMDataCollector::joinClassPath(const std::vector<RWCString>& entries) {
    // The class path once began with "."; classes are never to come from wherever the agent
    // happens to be started, so that entry is the agent's own directory.
    RWCString directory = ZEVEPMAgentLink::getBinPath();
    // Without a bin path, the directory of the running executable, read from /proc/self/exe, is
    // used; "." is used only when that link cannot be read.
    if (directory.length() == 0) {
        char self[4096];
        // readlink does not add a terminator, so one byte is kept for it; "/a/bin/agent" becomes
        // "/a/bin", and a slash at the very start is left so the result is never empty.
        ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length > 0) {
            self[length] = '\0';
            char* slash = std::strrchr(self, '/');
            if (slash && slash != self) *slash = '\0';
            directory = self;
        } else {
            directory = ".";
        }
    }
    // The agent's directory is always the first class path entry, ahead of the entries given.
    std::vector<RWCString> all{directory};
    all.insert(all.end(), entries.begin(), entries.end());
    return RWCString("-Djava.class.path=") + joinEntries(all);
}

RWCString ZEVEPMDataCollector::joinEntries(const std::vector<RWCString>& entries) {
    RWCString joined;
    for (const RWCString& entry : entries) {
        // Entries are joined with ':', with none at either end: ["a","b"] gives "a:b" and no
        // entries give "".
        if (joined.length() > 0) joined += ":";
        joined += entry;
    }
    return joined;
}

void ZEVEPMDataCollector::appendEach(std::vector<RWCString>& entries, const RWCString& prefix,
                                     const char* const* names) {
    // names ends with a null pointer; each name before it becomes prefix plus name.
    for (; *names; ++names) entries.push_back(prefix + *names);
}

RWCString ZEVEPMDataCollector::createPre5ClassPath(const char* clientJar, const char* const* webSphereJars) {
    RWCString was(getDefaultWASPath());
    // The client jar comes first, then each listed jar from lib, then the properties directory,
    // all after the agent's directory that joinClassPath puts in front.
    std::vector<RWCString> entries{getTelvorPath() + "classes/" + clientJar};
    appendEach(entries, was + "/lib/", webSphereJars);
    entries.push_back(was + "/properties");
    return joinClassPath(entries);
}
