// The agent's knowledge of the installed WebSphere: its version, its configuration and
// security property files, the administrative server's bootstrap port, the in-process JVM's
// version and the data collector's JVM options. Base of the three version variants.
//
// Ownership: createWASConfigServices hands the caller a new variant object;
// createPropertiesFile hands the caller the file object. The object itself takes no lock:
// its owner (the PMI data collector) and the Take Action thread use it one at a time.
// getFullWASVersionStatic keeps the last answer per process behind a mutex, so any thread
// may call it.
//
// Return codes: createPropertiesFile answers the property-file classes' codes through rc
// (42, 78, 79, 77) and null; the option functions always answer OK.
#pragma once

#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

class RWCollection;

class ZEVWASConfigServices : public ZEVEPMConfigServices {
public:
    // Registers the factory and the version reader with the PMI data collector, and the
    // scripting client's road to the collector's command runner. Called once
    // by the start-up (and by tests) before any collector exists.
    static void registerServices();

    // A new variant chosen by the first character of the installed version: "3" 3.5, "4"
    // 4.0, anything else (also "Unknown") version 5 and later.
    static ZEVWASConfigServices* createWASConfigServices(const char* wasPath, const char* home,
                                                         const char* binPath,
                                                         const char* parmFilePath, unsigned port);
    // The full version text of the installation in wasPath, or "Unknown"; logs 57 when found,
    // 51 when no version file opens, 30 when the installation is not supported. The last
    // answer is kept: a second call for the same path reads no file.
    static RWCString getFullWASVersionStatic(const char* wasPath);

    ZEVWASConfigServices(const char* wasPath, const char* home, const char* binPath,
                         const char* parmFilePath, unsigned port, const char* fullVersion);
    ~ZEVWASConfigServices() override;
    ZEVWASConfigServices(const ZEVWASConfigServices&) = delete;
    ZEVWASConfigServices& operator=(const ZEVWASConfigServices&) = delete;

    // 3, 4 or 5 by variant.
    virtual int getWASVersion() const = 0;

    const char* getFullWASVersion() const override { return fullVersion_.data(); }
    const char* getDefaultWASPath() const { return wasPath_.data(); }
    // The WASInstanceRoot of the agent's parameters when these services were made ("" when
    // not set): the services keep the instance they were made for.
    const char* getWASInstancePath() const { return instancePath_.data(); }
    const char* getInstallationPath() const { return installPath_.data(); }
    const char* getParmFilePath() const { return parmFile_.data(); }
    // Directory of the data collector's native library, inside the installation.
    RWCString getZEVProfLibPath() const;

    int getAdminServerBootstrapPort() override;
    RWCString getJavaVersion(JNIEnv* env) override;

    // The server security properties: the SasServerProps parameter, else (3.5 and 4.0 only)
    // the ConfigURL of admin.config or the default under the instance or WebSphere path.
    RWCString findSasServerPropsFileName() const override;
    // The client security properties: the SasClientProps parameter, else the default.
    RWCString findSasClientPropsFileName() const override;

    // The client security properties, completed with the server's login values when
    // security is on, written into directory/name (null: "/tmp/" and a generated name). The
    // file receives a password: it is created new, owner-only, never through a link. A
    // temporary file (disposition 1) is removed with its object whatever the trace flags;
    // a kept file stays after its object is deleted.
    ZEVPropertiesFile* createPropertiesFile(ZEVReturnCode& rc, int& securityEnabled,
                                            ZEVFile::_OpenStatus status, const char* directory,
                                            const char* name,
                                            ZEVFile::_Disposition disposition) override;

    void setPMIClassAndObject(jclass, jobject) override {}
    unsigned setupWASConfiguration(JNIEnv* env, const char* host, const char* server, int port,
                                   int wla, int verboseGC, const char* controlFile) override;
    unsigned setupWASCloneConfiguration(JNIEnv* env, const char* host, const char* server,
                                        int port, int wla, int verboseGC,
                                        const char* controlFile) override;

    // The data collector's JVM options (always OK). The control file and the jar list are
    // set only when enable is not 0; the two library directories always.
    virtual ZEVReturnCode getSetupProfilerData(RWCString& controlFile, RWCString& jarList,
                                               RWCString& agentLibDir, RWCString& wasJavaLibDir,
                                               int enable);
    // Takes a server's option string apart: the agent's own options are dropped, the boot
    // class path and boot library path values set aside, every other word kept in order.
    virtual ZEVReturnCode extractCommandLineArgs(const RWCString& options, RWCString& otherWords,
                                                 RWCString& bootClassPath,
                                                 RWCString& bootLibraryPath, int unused);
    // Appends prefix + the jar list (enable) and the foreign entries of the old boot class
    // path; 1 when a boot class path was written.
    virtual int setNewXbootclasspath(RWCString& command, const RWCString& prefix,
                                     const RWCString& jarList, const RWCString& oldBootClassPath,
                                     int enable);
    // Appends the control-file and parameter-file options (enable), the foreign entries of the
    // old boot library path and the other words; 1 when anything was written.
    virtual int setNewCommandLineArgs(RWCString& command, const RWCString& otherWords,
                                      const RWCString& controlFile,
                                      const RWCString& oldBootLibraryPath,
                                      const RWCString& agentLibDir,
                                      const RWCString& wasJavaLibDir, int enable);

    // The scripting client's commands of a variant (empty for version 5 and later): the show
    // command of a server's JVM settings, and the modify command computed from the current
    // settings (rc 57: off and nothing of the agent's there; 80: the settings are missing).
    virtual RWCString getStartupParmsWSCPCommand(const char* node, const char* server);
    virtual RWCString setProfilerParmsWSCPCommand(const char* node, const char* server,
                                                  const char* current, int enable, int verboseGC,
                                                  ZEVReturnCode& rc);
    virtual RWCString setCloneProfilerParmsWSCPCommand(const char* node, const char* server,
                                                       const char* current, int enable,
                                                       int verboseGC, ZEVReturnCode& rc);
    // Start and stop a server through the scripting client: 39 or 40 for a name refused,
    // else the run's code.
    ZEVReturnCode startAppServer(const char* server, const char* node) override;
    ZEVReturnCode stopAppServer(const char* server, const char* node) override;
    // The stop, `runs` called once the client's files are written and the command runner has
    // taken its command, just before it runs; never when the client does not run.
    ZEVReturnCode stopAppServerWatchingScript(const char* server, const char* node, const ScriptEnded& ended,
                                              const StopRuns& runs) override;
    // Restarts the applications whose names match the comma-separated masks; the base
    // restarts nothing and answers OK.
    ZEVReturnCode restartApplications(const char* masks, const char* server, const char* other,
                                      RWCollection* restarted) override;

    // 1 when the text may stand inside a scripting-client command: not empty, no control
    // character and none of { } [ ] $ \ " (blanks are allowed).
    static int isScriptingName(const char* name);
    // 1 for a user control file name: a simple file name without blanks.
    static int isControlFileName(const char* name);

    void setUserControlFile(const char* name) { userControlFile_ = name ? name : ""; }
    // The path a "com.ibm.CORBA.ConfigURL" value names: "file:" removed, the leading "/"
    // kept ("file:/x" and "file:///x" give "/x"); empty for any other value.
    static RWCString configURLPath(const char* url);

protected:
    typedef RWCString (ZEVWASConfigServices::*Builder)(const char* node, const char* server,
                                                       const char* current, int enable,
                                                       int verboseGC, ZEVReturnCode& rc);
    // The scripting-client set-up: names checked (109), the control file stored, the Java
    // version read (34 without one when the command names the jars), the show run, the
    // modify command of `builder` and its run. The first failing run's code, 57 or OK.
    unsigned configure(Builder builder, bool jarsNamed, JNIEnv* env, const char* node,
                       const char* server, int enable, int verboseGC, const char* controlFile);
    // One scripting-client run of the commands (one per line) at the bootstrap port; its
    // standard output into `output` when given. The run's code (ZEVWSCP): a run whose files
    // could not be written whole is not made; `runs`, when set, is called just before the
    // client runs (ZEVWSCP::stop).
    ZEVReturnCode runScript(const RWCString& commands, RWCString* output, const StopRuns& runs = nullptr);
    // Stores the JVM version as getJavaVersion would (for callers that know it already).
    void storeJavaVersion(const char* version) { javaVersion_ = version ? version : ""; }
    // The directory holding the "properties" folder: the instance path, else WebSphere's.
    RWCString propertiesBase() const;

private:
    RWCString installPath_;
    RWCString userControlFile_;
    RWCString javaVersion_;
    RWCString wasPath_;
    RWCString instancePath_;
    RWCString parmFile_;
    RWCString binPath_;
    RWCString fullVersion_;
    unsigned bootstrapPort_ = 0;
    unsigned namingPort_ = 0;
};
