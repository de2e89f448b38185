// Version detection, the factory, the security files, the login properties file and the
// bootstrap port.
#include "agent/websphere/ZEVWASConfigServices.h"

#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVJavaPropertySet.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/websphere/ZEVWAS35ConfigServices.h"
#include "agent/websphere/ZEVWAS4ConfigServices.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"
#include "agent/websphere/ZEVWSCP.h"
#include "agent/websphere/ZEVWSCPCommandRunner.h"
#include "platform/rw/RWIterator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Picks and builds the configuration-services object for a WebSphere installation from the version
// read out of the installation's files, and provides what all versions share: the Java version
// from the running JVM, the admin-server bootstrap port, the security property files and the login
// properties file built from them, name checks, and running wscp scripts. getFullWASVersionStatic
// keeps its last answer under a mutex, so repeated creation for one path reads the files once.
// configure changes settings in two script runs: a show command whose output feeds a per-version
// builder, then the modify command that builder returns. Derived classes supply the
// version-specific commands; the base ones here return empty commands.
ZEV_TRACE_UNIT("ZEVCWSCS");

namespace {
// Returned when no path is given or no version file opens; its first letter is neither '3' nor
// '4', so createWASConfigServices builds the version 5 object for it.
const char* const Unknown = "Unknown";
const char* const PathDelimiter = "/";
const char* const SystemClassName = "java/lang/System";
const char* const GetPropertyMethodName = "getProperty";
const char* const GetPropertyMethodSignature = "(Ljava/lang/String;)Ljava/lang/String;";
const char* const JavaVersionPropertyName = "java.vm.version";
const char* const ConfigURLKey = "com.ibm.CORBA.ConfigURL";
const char* const BootstrapPortKey = "com.ibm.ejs.sm.adminServer.bootstrapPort";

// The version files, tried in order; the first that opens is read.
struct VersionFile {
    const char* name;  // null: the product file
    const char* description;
    bool supported;
};
const VersionFile VersionFiles[] = {
    {nullptr, "WAS V3.5 or WAS V4 configuration", true},
    {"BASE.product", "Base configuration", true},
    {"Express.product", "Express configuration", false},
    {"embeddedEXPRESS.product", "Embedded Express configuration", false},
    {"ND.product", "Network Deployment configuration", false},
    {"WAS.product", "WAS 6.0 Base version configuration", true},
};

// The last answer of getFullWASVersionStatic.
std::mutex cacheMutex;
// Allocated together each time an answer is cached, the previous pair deleted first; both are only
// touched under cacheMutex.
RWCString* pLastWASPath_ = nullptr;
RWCString* pLastWASVersion_ = nullptr;

// Any successful stat counts, directories included.
bool exists(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0;
}

// Example: "/opt/was" becomes "/opt/was/", "/opt/was/" stays as it is, and "" becomes "/".
RWCString withSlash(const char* directory) {
    RWCString path(directory);
    if (path.length() == 0 || path[path.length() - 1] != '/') path += PathDelimiter;
    return path;
}

// The text between "<version>" and a later "</version>" of the line, without the blanks
// around it; false when the line holds no such pair.
bool versionOfLine(const char* line, RWCString& version) {
    // Example: "  <version> 5.1.1 </version>" gives "5.1.1"; a version split across lines is not
    // found, since each line is looked at alone.
    const char* open = std::strstr(line, "<version>");
    if (!open) return false;
    const char* start = open + std::strlen("<version>");
    const char* close = std::strstr(start, "</version>");
    if (!close) return false;
    RWCString text(start, static_cast<std::size_t>(close - start));
    version = RWCString(text.strip(RWCString::both));
    return true;
}

// Every property of an existing file; the file's code when it cannot be read. A missing file
// is not opened, so it logs nothing.
unsigned readProperties(const char* path, ZEVJavaPropertySet& set) {
    if (!exists(path)) return ZEVReturnCode::UnableOpenInputPropertiesFile;
    ZEVReturnCode rc;
    ZEVPropertiesFile file(path, rc, ZEVFile::OpenInput);
    if (rc.bad()) return rc;
    // The set's own parse code is returned; callers test for 0 as success.
    return set.createFrom(file);
}

// Gives the client set the server's value of key (replacing or adding it).
void takeServerValue(ZEVJavaPropertySet& client, ZEVJavaPropertySet& server, const char* key) {
    // Nothing changes when the server file lacks the key, so any client value stays as it was.
    ZEVJavaProperty* from = server.findProp(key);
    if (!from) return;
    if (ZEVJavaProperty* to = client.findProp(key))
        to->setValue(from->getValue());
    else
        client.insert(new ZEVJavaProperty(key, from->getValue()));
}

// Unlike takeServerValue, the value is a given literal, added when the key is absent.
void setValue(ZEVJavaPropertySet& set, const char* key, const char* value) {
    if (ZEVJavaProperty* property = set.findProp(key))
        property->setValue(value);
    else
        set.insert(new ZEVJavaProperty(key, value));
}

// Writes the set into a file that must not exist yet (never through a link), owner-only.
unsigned writeNewFile(const RWCString& path, ZEVJavaPropertySet& set) {
    // O_EXCL fails when the path exists and O_NOFOLLOW when its last part is a symbolic link; both
    // end in the open-output code.
    int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ZEVReturnCode::UnableOpenOutputPropertiesFile;
    RWCString text;
    RWIterator* next = set.getIterator();
    // The iterator yields null after the last property; each property becomes one record line.
    while (auto* property = static_cast<ZEVJavaProperty*>((*next)())) {
        text += property->createPropertyRecord();
        text += "\n";
    }
    delete next;
    // A short write counts as a failure just like an error; the partly written file is then
    // removed.
    bool written = ::write(fd, text.data(), text.length()) == static_cast<ssize_t>(text.length());
    bool closed = ::close(fd) == 0;
    if (written && closed) return ZEVReturnCode::Success;
    ::unlink(path.data());
    return ZEVReturnCode::UnableCopyPropertiesFileIOError;
}

// Adapts the static factory to the plain function pointer registerServices takes.
ZEVEPMConfigServices* create(const char* wasPath, const char* home, const char* binPath,
                             const char* parmFilePath, unsigned port) {
    return ZEVWASConfigServices::createWASConfigServices(wasPath, home, binPath, parmFilePath, port);
}
}  // namespace

void ZEVWASConfigServices::registerServices() {
    // Registers the factory and the version reader with the base layer, and the wscp runner that
    // ZEVWSCP uses.
    ZEVEPMConfigServices::registerServices(&create, &ZEVWASConfigServices::getFullWASVersionStatic);
    ZEVWSCP::setRunner(&ZEVWSCPCommandRunner::run);
}

ZEVWASConfigServices* ZEVWASConfigServices::createWASConfigServices(const char* wasPath,
                                                                    const char* home,
                                                                    const char* binPath,
                                                                    const char* parmFilePath,
                                                                    unsigned port) {
    ZEV_ENTRY("ZEVWASConfigServices::createWASConfigServices", ZEV_PUBLIC);
    // Example: "4.0.1" builds the version 4 object and "3.5.6" the 3.5 one; "5.1", "6.0" and
    // "Unknown" all build the version 5 object.
    RWCString version = getFullWASVersionStatic(wasPath);
    char first = version.length() > 0 ? version[0] : '\0';
    ZEVWASConfigServices* services;
    if (first == '3')
        services = new ZEVWAS35ConfigServices(wasPath, home, binPath, parmFilePath, port, version);
    else if (first == '4')
        services = new ZEVWAS4ConfigServices(wasPath, home, binPath, parmFilePath, port, version);
    else
        services = new ZEVWAS5ConfigServices(wasPath, home, binPath, parmFilePath, port, version);
    ZEV_RETURN(services);
}

RWCString ZEVWASConfigServices::getFullWASVersionStatic(const char* wasPath) {
    ZEV_ENTRY("ZEVWASConfigServices::getFullWASVersionStatic", ZEV_PUBLIC);
    // A null path and "" share one cache entry.
    const char* path = wasPath ? wasPath : "";
    // The mutex is held through the file reading, so a concurrent caller for another path waits
    // for this one.
    std::lock_guard<std::mutex> hold(cacheMutex);
    // A hit needs both pointers set and the same path string.
    if (pLastWASPath_ && pLastWASVersion_ && *pLastWASPath_ == path) ZEV_RETURN(*pLastWASVersion_);

    RWCString result(Unknown);
    if (*path) {
        RWCString base(path);
        RWCString adminConfig = base + "/bin/admin.config";
        RWCString productFile = base + "/properties/com/ibm/websphere/product.xml";
        RWCString versionDir = base + "/properties/version/";
        const VersionFile* row = nullptr;
        FILE* file = nullptr;
        for (const VersionFile& candidate : VersionFiles) {
            RWCString name = candidate.name ? versionDir + candidate.name : productFile;
            // "re" opens read-only with close-on-exec, so scripts started later do not inherit the
            // handle.
            file = std::fopen(name.data(), "re");
            if (file) {
                row = &candidate;
                ZEV_TRACE_DETAIL("Reading the version file %s", name.data());
                break;
            }
        }
        if (!row) {
            // Message 51 names the product file when none of the files opens; the result stays
            // "Unknown".
            ZEVLogNumberedMessage(1, __FILE__, "ZEVWASConfigServices::getFullWASVersionStatic", __LINE__, 51,
                                  productFile.data());
        } else {
            char line[1000];
            RWCString found;
            // Lines longer than the buffer are read in pieces of up to 999 characters, each piece
            // checked by itself.
            while (std::fgets(line, sizeof line, file)) {
                if (versionOfLine(line, found)) {
                    result = found;
                    ZEVLogNumberedMessage(1, __FILE__, "ZEVWASConfigServices::getFullWASVersionStatic",
                                          __LINE__, 57, result.data(), path);
                    break;
                }
            }
            std::fclose(file);

            bool supported = row->supported;
            // An empty version text such as "<version></version>" makes any row unsupported.
            if (result.length() == 0) {
                supported = false;
            } else if (row == &VersionFiles[0]) {
                supported = exists(adminConfig.data());
            } else {
                // Example: "6.0.2" scans major 6 and keeps the row's flag; "7.0" and text without
                // a leading number (major stays 99) are unsupported.
                int major = 99;
                if (std::sscanf(result.data(), "%d.", &major) != 1) major = 99;
                if (major == 7 || major == 8 || major == 9 || major == 99) supported = false;
            }
            // An unsupported version is only logged, with message 30; the version is still
            // returned and cached.
            if (!supported) {
                RWCString directory = RWCString("Directory ") + path;
                RWCString reason = RWCString("Unsupported WebSphere ") + row->description;
                ZEVLogNumberedMessage(0, __FILE__, "ZEVWASConfigServices::getFullWASVersionStatic", __LINE__,
                                      30, directory.data(), reason.data());
            }
        }
    }
    // An empty result is not cached; "Unknown" is, even for an empty path.
    if (result.length() > 0) {
        delete pLastWASPath_;
        delete pLastWASVersion_;
        pLastWASPath_ = new RWCString(path);
        pLastWASVersion_ = new RWCString(result);
    }
    ZEV_RETURN(result);
}

// installPath_ always ends in "/" so getZEVProfLibPath can append a relative path; a port of 0
// becomes 900, and the instance root comes from the agent's configuration parameters.
ZEVWASConfigServices::ZEVWASConfigServices(const char* wasPath, const char* home,
                                           const char* binPath, const char* parmFilePath,
                                           unsigned port, const char* fullVersion)
    : installPath_(withSlash(home ? home : "")),
      wasPath_(wasPath ? wasPath : ""),
      instancePath_(ZEVEPMAgentLink::getConfigParms()->getWASInstanceRoot()),
      parmFile_(parmFilePath ? parmFilePath : ""),
      binPath_(binPath ? binPath : ""),
      fullVersion_(fullVersion ? fullVersion : ""),
      namingPort_(port == 0 ? 900 : port) {}

ZEVWASConfigServices::~ZEVWASConfigServices() = default;

RWCString ZEVWASConfigServices::getZEVProfLibPath() const {
    // Example: installPath_ "/opt/agent/" gives "/opt/agent/sol273/zv/lib/".
    return installPath_ + "sol273/zv/lib/";
}

int ZEVWASConfigServices::getAdminServerBootstrapPort() {
    ZEV_ENTRY("ZEVWASConfigServices::getAdminServerBootstrapPort", ZEV_PUBLIC);
    // 0 means not yet known; once a port is set, later calls do not reread admin.config.
    if (bootstrapPort_ == 0) {
        ZEVJavaPropertySet set;
        if (readProperties((withSlash(wasPath_) + "bin/admin.config").data(), set) == 0) {
            if (ZEVJavaProperty* port = set.findProp(BootstrapPortKey))
                bootstrapPort_ = static_cast<unsigned>(std::atoi(port->getValue()));
        }
        // A missing file, a missing key or a value atoi reads as 0 all fall back to the naming
        // port, 900 by default.
        if (bootstrapPort_ == 0) bootstrapPort_ = namingPort_;
    }
    ZEV_RETURN(static_cast<int>(bootstrapPort_));
}

RWCString ZEVWASConfigServices::getJavaVersion(JNIEnv* env) {
    ZEV_ENTRY("ZEVWASConfigServices::getJavaVersion", ZEV_PUBLIC);
    // Looked up once per object; without an env before the first lookup the answer stays empty.
    if (javaVersion_.length() == 0 && env) {
        jclass system = env->FindClass(SystemClassName);
        jmethodID getProperty =
            system ? env->GetStaticMethodID(system, GetPropertyMethodName, GetPropertyMethodSignature)
                   : nullptr;
        jstring key = getProperty ? env->NewStringUTF(JavaVersionPropertyName) : nullptr;
        // Each step runs only if the one before gave a value; a failing FindClass leaves an
        // exception pending, which the single check below catches.
        auto value = key ? static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, key))
                         : nullptr;
        if (env->ExceptionCheck()) {
            // A failed step leaves the version empty; the exception must not reach the caller.
            env->ExceptionClear();
        } else if (value) {
            if (const char* chars = env->GetStringUTFChars(value, nullptr)) {
                javaVersion_ = chars;
                env->ReleaseStringUTFChars(value, chars);
            }
        }
        // Local references are released here because no local frame is pushed around these calls.
        if (value) env->DeleteLocalRef(value);
        if (key) env->DeleteLocalRef(key);
        if (system) env->DeleteLocalRef(system);
    }
    ZEV_RETURN(javaVersion_);
}

RWCString ZEVWASConfigServices::configURLPath(const char* url) {
    RWCString value(url ? url : "");
    if (value.length() < 6 || std::strncmp(value.data(), "file:/", 6) != 0) return RWCString();
    // Adding 5 keeps the slash after "file:", so the path stays absolute; the loop drops extra
    // leading slashes.
    const char* path = value.data() + 5;
    while (path[0] == '/' && path[1] == '/') ++path;
    return RWCString(path);
}

RWCString ZEVWASConfigServices::propertiesBase() const {
    // The instance root, when configured, takes the place of the installation for the sas files.
    return instancePath_.length() > 0 ? instancePath_ : wasPath_;
}

RWCString ZEVWASConfigServices::findSasServerPropsFileName() const {
    ZEV_ENTRY("ZEVWASConfigServices::findSasServerPropsFileName", ZEV_PUBLIC);
    RWCString parameter(ZEVEPMAgentLink::getConfigParms()->getSasServerProps());
    // An explicit parameter wins for every version.
    if (parameter.length() > 0) ZEV_RETURN(parameter);
    RWCString answer;
    // Other versions get an empty name, which makes createPropertiesFile return null without
    // touching rc.
    if (fullVersion_.length() > 0 && (fullVersion_[0] == '3' || fullVersion_[0] == '4')) {
        ZEVJavaPropertySet set;
        if (readProperties((wasPath_ + "/bin/admin.config").data(), set) == 0) {
            if (ZEVJavaProperty* url = set.findProp(ConfigURLKey)) answer = configURLPath(url->getValue());
        }
        // Also used when admin.config has a ConfigURL that is not a file URL.
        if (answer.length() == 0) answer = propertiesBase() + "/properties/sas.server.props";
    }
    ZEV_RETURN(answer);
}

RWCString ZEVWASConfigServices::findSasClientPropsFileName() const {
    ZEV_ENTRY("ZEVWASConfigServices::findSasClientPropsFileName", ZEV_PUBLIC);
    RWCString parameter(ZEVEPMAgentLink::getConfigParms()->getSasClientProps());
    if (parameter.length() > 0) ZEV_RETURN(parameter);
    ZEV_RETURN(propertiesBase() + "/properties/sas.client.props");
}

ZEVPropertiesFile* ZEVWASConfigServices::createPropertiesFile(ZEVReturnCode& rc, int& securityEnabled,
                                                              ZEVFile::_OpenStatus status,
                                                              const char* directory, const char* name,
                                                              ZEVFile::_Disposition disposition) {
    ZEV_ENTRY("ZEVWASConfigServices::createPropertiesFile", ZEV_PUBLIC);
    RWCString serverName = findSasServerPropsFileName();
    if (serverName.length() == 0) ZEV_RETURN(static_cast<ZEVPropertiesFile*>(nullptr));
    RWCString clientName = findSasClientPropsFileName();
    ZEV_TRACE_DETAIL("Security files %s and %s", serverName.data(), clientName.data());

    ZEVJavaPropertySet server;
    ZEVJavaPropertySet client;
    // Both files must be read; the rc set by the failing open or parse is left for the caller.
    for (auto source : {std::make_pair(&serverName, &server), std::make_pair(&clientName, &client)}) {
        ZEVPropertiesFile file(source.first->data(), rc, ZEVFile::OpenInput);
        if (rc.bad()) ZEV_RETURN(static_cast<ZEVPropertiesFile*>(nullptr));
        rc = source.second->createFrom(file);
        if (rc.bad()) ZEV_RETURN(static_cast<ZEVPropertiesFile*>(nullptr));
    }

    // Security counts as enabled unless the server file says "false" in any letter case; a missing
    // key keeps it enabled.
    securityEnabled = 1;
    ZEVJavaProperty* enabled = server.findProp("com.ibm.CORBA.securityEnabled");
    if (enabled && RWCString(enabled->getValue()).compareTo("false", RWCString::ignoreCase) == 0)
        securityEnabled = 0;
    if (securityEnabled) {
        takeServerValue(client, server, "com.ibm.CORBA.loginUserid");
        takeServerValue(client, server, "com.ibm.CORBA.loginPassword");
        // loginSource is set even when the server file holds no user ID or password.
        setValue(client, "com.ibm.CORBA.loginSource", "properties");
        takeServerValue(client, server, "com.ibm.CORBA.principalName");
    }

    ZEVPropertiesFile* file = nullptr;
    // Only a kept file with a name is written by writeNewFile; every other case hands the set to
    // ZEVPropertiesFile.
    if (disposition == ZEVFile::KeepFile && name && *name) {
        // A kept file outlives its object, so it is written here: created new, owner-only and
        // never through a link someone left in its place.
        RWCString path = withSlash(directory && *directory ? directory : "/tmp/") + name;
        rc = writeNewFile(path, client);
        if (rc.bad()) ZEV_RETURN(file);
        file = new ZEVPropertiesFile(path.data(), rc, ZEVFile::OpenInput);
        // The file is reopened for input from the written path; CloseWhenWritten closes that
        // handle at once.
        if (status == ZEVFile::CloseWhenWritten) file->CloseFile();
    } else {
        file = new ZEVPropertiesFile(client, rc, directory, name, status);
    }
    // Either branch failing deletes the object and returns null.
    if (rc.bad()) {
        delete file;
        ZEV_RETURN(static_cast<ZEVPropertiesFile*>(nullptr));
    }
    // The disposition is set on the returned file in both branches.
    file->setDisposition(disposition);
    ZEV_RETURN(file);
}

int ZEVWASConfigServices::isScriptingName(const char* name) {
    if (!name || !*name) return 0;
    for (const char* c = name; *c; ++c) {
        auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7f || std::strchr("{}[]$\\\"", *c)) return 0;
    }
    return 1;
}

int ZEVWASConfigServices::isControlFileName(const char* name) {
    // Adds to isScriptingName's rules: no blank, no "/", and neither "." nor "..", so the name is
    // one plain file name; "ctl.cfg" passes, "my ctl" and "../x" do not.
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return 0;
    for (const char* c = name; *c; ++c) {
        auto byte = static_cast<unsigned char>(*c);
        if (byte <= 0x20 || byte == 0x7f || *c == '/') return 0;
    }
    return isScriptingName(name);
}

ZEVReturnCode ZEVWASConfigServices::runScript(const RWCString& commands, RWCString* output, const StopRuns& runs) {
    ZEV_ENTRY("ZEVWASConfigServices::runScript", ZEV_RESTRICTED);
    ZEVWSCP client(this);
    // The port is set before start, so the wscp client uses the bootstrap port from admin.config
    // or the naming port.
    client.setAdminServerPortNumber(getAdminServerBootstrapPort());
    ZEVReturnCode rc = client.start();
    // Each step runs only while the previous one succeeded; the output is copied even after a
    // failure, so callers see what wscp printed.
    if (rc.OK()) rc = client.execute(commands.data());
    if (rc.OK()) rc = client.stop(runs);
    if (output) *output = client.getStdOut(0);
    ZEV_RETURN(rc);
}

RWCString ZEVWASConfigServices::getStartupParmsWSCPCommand(const char*, const char*) {
    return RWCString();
}

RWCString ZEVWASConfigServices::setProfilerParmsWSCPCommand(const char*, const char*, const char*,
                                                            int, int, ZEVReturnCode&) {
    return RWCString();
}

RWCString ZEVWASConfigServices::setCloneProfilerParmsWSCPCommand(const char*, const char*,
                                                                 const char*, int, int,
                                                                 ZEVReturnCode&) {
    return RWCString();
}

unsigned ZEVWASConfigServices::configure(Builder builder, bool jarsNamed, JNIEnv* env, const char* node,
                                         const char* server, int enable, int verboseGC,
                                         const char* controlFile) {
    ZEV_ENTRY("ZEVWASConfigServices::configure", ZEV_RESTRICTED);
    // All three names are checked before anything runs; the control file is recorded before the
    // Java version lookup.
    if (!isScriptingName(node) || !isScriptingName(server) || !isControlFileName(controlFile))
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidSetupProfilerCommand));
    setUserControlFile(controlFile);
    getJavaVersion(env);
    // When jars are named, their file names need the Java version, so without it nothing runs.
    if (jarsNamed && javaVersion_.length() == 0)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    RWCString current;
    // The show command's output is what the builder parses; with the base builders both commands
    // are empty.
    ZEVReturnCode rc = runScript(getStartupParmsWSCPCommand(node, server), &current);
    if (rc.bad()) ZEV_RETURN(static_cast<unsigned>(rc));
    // The builder is called through a member pointer, so the actual version's override runs; it
    // may set rc to refuse, as version 4's clone builder does with 57, 130 or 80.
    RWCString modify = (this->*builder)(node, server, current.data(), enable, verboseGC, rc);
    // An empty modify command means nothing to change, and rc is returned as the builder left it.
    if (rc.OK() && modify.length() > 0) rc = runScript(modify, nullptr);
    ZEV_RETURN(static_cast<unsigned>(rc));
}

unsigned ZEVWASConfigServices::setupWASConfiguration(JNIEnv* env, const char* node,
                                                     const char* server, int, int enable,
                                                     int verboseGC, const char* controlFile) {
    // The jars are named only when profiling is enabled.
    return configure(&ZEVWASConfigServices::setProfilerParmsWSCPCommand, enable != 0, env, node, server,
                     enable, verboseGC, controlFile);
}

unsigned ZEVWASConfigServices::setupWASCloneConfiguration(JNIEnv* env, const char* node,
                                                          const char* server, int, int enable,
                                                          int verboseGC, const char* controlFile) {
    // Only 4.0 has server groups whose clones take their settings this way.
    if (getWASVersion() != 4)
        return ZEVReturnCode::CanNotPerformRequestedOperationCurrentVersion;
    // A clone's set-up names the jars also when only verbose garbage collection is asked.
    return configure(&ZEVWASConfigServices::setCloneProfilerParmsWSCPCommand, enable || verboseGC, env,
                     node, server, enable, verboseGC, controlFile);
}

ZEVReturnCode ZEVWASConfigServices::startAppServer(const char* server, const char* node) {
    ZEV_ENTRY("ZEVWASConfigServices::startAppServer", ZEV_PUBLIC);
    if (!isScriptingName(server) || !isScriptingName(node))
        ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::InvalidApplicationServerNamePassedStartAppServerCommand));
    // Example: node "n1" and server "s1" give "ApplicationServer start
    // {/Node:n1/ApplicationServer:s1/}"; the name checks keep braces out of it.
    RWCString command = RWCString("ApplicationServer start {/Node:") + node + "/ApplicationServer:" + server + "/}";
    ZEV_RETURN(runScript(command, nullptr));
}

ZEVReturnCode ZEVWASConfigServices::stopAppServer(const char* server, const char* node) {
    ZEV_ENTRY("ZEVWASConfigServices::stopAppServer", ZEV_PUBLIC);
    // Delegates with no watcher and no `runs` callback.
    ZEV_RETURN(stopAppServerWatchingScript(server, node, nullptr, nullptr));
}

ZEVReturnCode ZEVWASConfigServices::stopAppServerWatchingScript(const char* server, const char* node,
                                                                const ScriptEnded&, const StopRuns& runs) {
    ZEV_ENTRY("ZEVWASConfigServices::stopAppServerWatchingScript", ZEV_PUBLIC);
    if (!isScriptingName(server) || !isScriptingName(node))
        ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::InvalidApplicationServerNamePassedStopAppServerCommand));
    RWCString command = RWCString("ApplicationServer stop {/Node:") + node + "/ApplicationServer:" + server + "/}";
    ZEV_RETURN(runScript(command, nullptr, runs));
}

ZEVReturnCode ZEVWASConfigServices::restartApplications(const char*, const char*, const char*,
                                                        RWCollection*) {
    // Does nothing, leaves `restarted` untouched and returns a default-constructed code.
    return ZEVReturnCode();
}
