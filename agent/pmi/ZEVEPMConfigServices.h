// What the PMI data collector asks of the WebSphere configuration services, as an abstract
// interface: the configuration-services subsystem implements it and registers its factory
// and its installed-version reader here, so that this folder never includes that one.
//
// Ownership: createWASConfigServices hands the caller a new object (the collector keeps at
// most one and deletes it when it is destroyed). createPropertiesFile hands the caller the
// file object, which the caller deletes; the file itself stays unless its disposition says
// otherwise.
//
// Registration: registerServices is called once at start-up, before any collector exists,
// and may be called again by tests; the functions are read atomically. Without a
// registration createWASConfigServices answers null and getFullWASVersionStatic "".
#pragma once

#include "agent/runtime/ZEVFile.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "platform/rw/RWCString.h"

#include <jni.h>

#include <functional>

class RWCollection;

class ZEVEPMConfigServices {
public:
    // (WebSphere installation path, product home, bin path, agent parameter-file path,
    // naming-server port): a new services object of the installed version, never null.
    typedef ZEVEPMConfigServices* (*Creator)(const char*, const char*, const char*, const char*,
                                             unsigned);
    // The full version text of the WebSphere installation in that directory.
    typedef RWCString (*VersionReader)(const char*);

    static void registerServices(Creator creator, VersionReader reader);
    static ZEVEPMConfigServices* createWASConfigServices(const char* wasPath, const char* home,
                                                         const char* binPath,
                                                         const char* parmFilePath, unsigned port);
    static RWCString getFullWASVersionStatic(const char* wasPath);

    virtual ~ZEVEPMConfigServices();

    // The full WebSphere version text stored at construction.
    virtual const char* getFullWASVersion() const = 0;
    // The administrative server's bootstrap port, read once.
    virtual int getAdminServerBootstrapPort() = 0;
    // The JVM's "java.vm.version", read once through `env` on the collector thread and kept;
    // with a null `env` the stored (or empty) text.
    virtual RWCString getJavaVersion(JNIEnv* env) = 0;
    // Writes the client security properties for the in-process JVM into directory/name.
    // `addConfigURL` becomes 1, or 0 when WebSphere's security is off. Null with rc set when
    // a file cannot be read or written; null with rc unchanged when there is no server file.
    virtual ZEVFile* createPropertiesFile(ZEVReturnCode& rc, int& addConfigURL,
                                          ZEVFile::_OpenStatus status, const char* directory,
                                          const char* name, ZEVFile::_Disposition disposition) = 0;
    // The security property files: the parameter when set, else WebSphere's own (the server
    // file only for 3.5 and 4.0: "" for later versions). Services that know no WebSphere
    // tree answer "".
    virtual RWCString findSasServerPropsFileName() const { return RWCString(); }
    virtual RWCString findSasClientPropsFileName() const { return RWCString(); }
    // The Java PMI client's class and object, for the services that call it.
    virtual void setPMIClassAndObject(jclass clientClass, jobject clientObject) = 0;
    // (JNI environment, host, server, port, workload-analysis flag, verbose-GC flag,
    // instrumentation control file): writes the data collector's JVM options into the server's
    // configuration; 0 or a return code.
    virtual unsigned setupWASConfiguration(JNIEnv* env, const char* host, const char* server,
                                           int port, int wla, int verboseGC,
                                           const char* controlFile) = 0;
    virtual unsigned setupWASCloneConfiguration(JNIEnv* env, const char* host, const char* server,
                                                int port, int wla, int verboseGC,
                                                const char* controlFile) = 0;
    // Process control for the application servers (server name, host name): WebSphere's own
    // tools of the installed version start or stop the server; 0 or a return code.
    virtual ZEVReturnCode startAppServer(const char* server, const char* node) = 0;
    virtual ZEVReturnCode stopAppServer(const char* server, const char* node) = 0;
    // Told, on a thread of the services' own, how a start or stop script that goes on after
    // its call has answered ended: its wait status as the system gives it (0: exit status 0;
    // ZEVSystemCommand::describeEnd words it) and what it last said.
    typedef ZEVSystemCommand::Watcher ScriptEnded;
    // Runs on the caller's thread once a stop runs (its script's process is made, or the
    // command runner has taken the scripting client's command, its files written whole), before
    // the services wait for it or answer; never for a stop that could not run.
    typedef std::function<void()> StopRuns;
    // The start of startAppServer and the stop of stopAppServer; when the script goes on after
    // the answer (0), `ended` is told how it ended. Services that wait for their tools, or start
    // none, answer as startAppServer and stopAppServer and never call it: their answer says how
    // the start or stop went.
    virtual ZEVReturnCode startAppServerWatchingScript(const char* server, const char* node,
                                                       const ScriptEnded& ended) {
        (void)ended;
        return startAppServer(server, node);
    }
    virtual ZEVReturnCode stopAppServerWatchingScript(const char* server, const char* node,
                                                      const ScriptEnded& ended, const StopRuns& runs) {
        (void)ended;
        if (runs) runs();
        return stopAppServer(server, node);
    }
    // The recycle of a server by its start and stop tools: the stop, `runs` called once it runs;
    // when it ran, the start, `ended` told as by startAppServerWatchingScript. Services whose
    // tools are scripts the agent starts look at both scripts before anything runs (43, nothing
    // run, when either cannot be), run the stop to its end and, when it failed, tell `stopFailed`
    // how it ended before they start the server all the same. Services that wait for their tools
    // answer the stop's failure instead, and never call `stopFailed`.
    virtual ZEVReturnCode recycleAppServerWatchingScripts(const char* server, const char* node, const StopRuns& runs,
                                                          const ScriptEnded& stopFailed, const ScriptEnded& ended) {
        (void)stopFailed;
        const ZEVReturnCode rc = stopAppServerWatchingScript(server, node, nullptr, runs);
        if (rc.bad()) return rc;
        return startAppServerWatchingScript(server, node, ended);
    }
    // Restarts the applications matching the comma-separated masks and adds the name of each
    // restarted one to `restarted` (elements owned by the caller); 0 or a return code.
    virtual ZEVReturnCode restartApplications(const char* masks, const char* server, const char* node,
                                              RWCollection* restarted) = 0;
};
