// The configuration services of a WebSphere 5 and later installation. A server's JVM options
// are written by the Java PMI client (its methods "setupJVMConfig" and "processConfigRequest",
// called through JNI); servers are started and stopped with WebSphere's scripts.
//
// Ownership: the Java client's class and object are global references owned by the PMI data
// collector; this object only keeps them. setupWASConfiguration runs on the collector's thread,
// which owns the JNI environment.
//
// Scripts run as child processes with an argument vector, never through a shell; the server
// name is one argument, and each script runs in a session of its own. Start and stop return once
// the script runs: a thread of its own reaps the script (ZEVSystemCommand::runWatched), traces
// how it ended and the end of its standard error, and tells the watcher of the start or stop
// (startAppServerWatchingScript, stopAppServerWatchingScript) how it ended and what it last
// said, when the script itself ends, whatever processes it started do with its output.
//
// Return codes: set-up 109 for a refused server or control-file name, 34 without a client,
// an environment or a Java version, 32 when no local frame can be pushed, 31 when a method is
// missing or a Java call throws (the exception is described and cleared), else the answer of
// "processConfigRequest". Start and stop: 39 or 40 for a refused name, 43 when a script cannot
// be run (nothing runs, the cause is told to the command: ZEVCommandCause), else OK.
#pragma once

#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/websphere/ZEVWASConfigServices.h"

class ZEVWAS5ConfigServices : public ZEVWASConfigServices {
public:
    using ZEVWASConfigServices::ZEVWASConfigServices;
    int getWASVersion() const override { return 5; }

    void setPMIClassAndObject(jclass clientClass, jobject clientObject) override;
    unsigned setupWASConfiguration(JNIEnv* env, const char* node, const char* server, int port,
                                   int enable, int verboseGC, const char* controlFile) override;
    ZEVReturnCode startAppServer(const char* server, const char* node) override;
    ZEVReturnCode stopAppServer(const char* server, const char* node) override;
    ZEVReturnCode startAppServerWatchingScript(const char* server, const char* node,
                                               const ScriptEnded& ended) override;
    ZEVReturnCode stopAppServerWatchingScript(const char* server, const char* node,
                                              const ScriptEnded& ended, const StopRuns& runs) override;
    // The stop and the start as stopAppServer and startAppServer run them (the instance's
    // environment script first, where they run it), the stop to its end: 40 for a refused name,
    // 43 when either server script cannot be run (nothing runs then).
    ZEVReturnCode recycleAppServerWatchingScripts(const char* server, const char* node, const StopRuns& runs,
                                                  const ScriptEnded& stopFailed, const ScriptEnded& ended) override;

    // 1 when the name may be a script's argument: a scripting name (see isScriptingName)
    // that neither starts with "-" nor holds "/".
    static int isArgumentName(const char* name);

private:
    // Runs <bin>/<script> <server>, `runs` (when set) called once it runs: with `waited`, until
    // it ends (how it ended traced, and kept there); else in the background
    // (ZEVSystemCommand::runWatched), watched by a thread of its own, which then tells `ended`
    // (when set) how it ended. 43 when it cannot be run, the cause told.
    static ZEVReturnCode runServerScript(const RWCString& bin, const char* script, const char* server,
                                         ZEVSystemCommand::End* waited, const ScriptEnded& ended = nullptr,
                                         const StopRuns& runs = nullptr);
    // The folder of the server scripts: the instance's for version 6, else the installation's.
    RWCString serverScriptFolder() const;
    // The start or stop of a server by the version and the instance path; `waited` as for
    // runServerScript.
    ZEVReturnCode control(const char* script, const char* server, unsigned refused, const ScriptEnded& ended,
                          const StopRuns& runs, ZEVSystemCommand::End* waited = nullptr);

    jclass clientClass_ = nullptr;
    jobject clientObject_ = nullptr;
};
