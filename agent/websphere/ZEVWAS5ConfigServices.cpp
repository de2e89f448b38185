// Version 5 and later: the JNI set-up through the Java PMI client, and the start and stop
// scripts.
#include "agent/websphere/ZEVWAS5ConfigServices.h"

#include "agent/runtime/ZEVSystemCommand.h"
#include "agent/runtime/ZEVTrace.h"

#include <unistd.h>

#include <cstring>
#include <vector>

// Writes a version 5 and later server's JVM settings by handing the agent's paths and jars to the
// Java PMI client through JNI, then asking it to apply the enable and verbose-GC flags to the
// named server. It also starts, stops and recycles servers by running WebSphere's scripts from the
// folder serverScriptFolder picks. Every script run goes through control, which refuses names
// isArgumentName rejects and, below version 6 with an instance path, first runs the instance's
// setupCmdLine.sh to its end. runServerScript then either waits for the script or leaves it to a
// watching thread. The client class and object must be set through setPMIClassAndObject before a
// set-up, which otherwise answers 34.
ZEV_TRACE_UNIT("ZEVCWSCS");

namespace {
// The Java method and signature looked up on the client class: six strings in, an int back.
const char* const SetupMethod = "setupJVMConfig";
const char* const SetupSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;)I";
const char* const ConfigMethod = "processConfigRequest";
// processConfigRequest takes the server name and two booleans (enable, verbose GC) and returns the
// int the set-up passes on as its return code.
const char* const ConfigSignature = "(Ljava/lang/String;ZZ)I";

// Describes and clears a pending exception; true when there was one.
bool javaFailed(JNIEnv* env) {
    // The exception is described before it is cleared, since a cleared exception can no longer be
    // described; its local reference is released here rather than left to the enclosing frame.
    if (!env->ExceptionCheck()) return false;
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionDescribe();
    env->ExceptionClear();
    if (thrown) env->DeleteLocalRef(thrown);
    return true;
}

// Only the low byte counts: 1 gives JNI_TRUE, 256 gives JNI_FALSE.
jboolean javaBoolean(int flag) { return (flag & 0xFF) != 0 ? JNI_TRUE : JNI_FALSE; }

}  // namespace

// Only the handles are stored and no new JNI references are made, so they stay usable only as long
// as the collector keeps them.
void ZEVWAS5ConfigServices::setPMIClassAndObject(jclass clientClass, jobject clientObject) {
    clientClass_ = clientClass;
    clientObject_ = clientObject;
}

unsigned ZEVWAS5ConfigServices::setupWASConfiguration(JNIEnv* env, const char*, const char* server, int,
                                                      int enable, int verboseGC, const char* controlFile) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::setupWASConfiguration", ZEV_PUBLIC);
    if (!isScriptingName(server) || !isControlFileName(controlFile))
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidSetupProfilerCommand));
    // The jar's name carries the Java version: without it the client would be told of a jar
    // that does not exist.
    if (!env || !clientClass_ || !clientObject_ || getJavaVersion(nullptr).length() == 0)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    // A frame of 8 local references holds the six argument strings and the server name;
    // PopLocalFrame at the end frees all of them on every path that gets past here.
    if (env->PushLocalFrame(8) != 0) {
        javaFailed(env);
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::UnableCollectPMIDataPushLocalFrameError));
    }
    RWCString control, jars, agentLib, wasLib;
    // Fills the jar list and the agent library path handed to the client; the control and WAS
    // library values are not used here.
    getSetupProfilerData(control, jars, agentLib, wasLib, 1);
    // The code stays this fatal-exception value unless processConfigRequest returns without
    // throwing: a missing method, a string that cannot be made or a thrown exception all end with
    // it.
    unsigned rc = ZEVReturnCode::UnableCollectPMIDataFatalJavaException;
    jmethodID setup = env->GetMethodID(clientClass_, SetupMethod, SetupSignature);
    if (!javaFailed(env) && setup) {
        const char* values[] = {getDefaultWASPath(), getInstallationPath(), getParmFilePath(),
                                controlFile,         agentLib.data(),       jars.data()};
        jstring strings[6] = {};
        bool made = true;
        // Stops at the first string that cannot be made (NewStringUTF returns null, for instance
        // when out of memory); setupJVMConfig is then not called at all.
        for (int i = 0; i < 6 && made; ++i) made = (strings[i] = env->NewStringUTF(values[i])) != nullptr;
        if (made) env->CallIntMethod(clientObject_, setup, strings[0], strings[1], strings[2], strings[3],
                                     strings[4], strings[5]);
        // processConfigRequest is called only after setupJVMConfig returned without an exception;
        // setupJVMConfig's own int is ignored.
        if (!javaFailed(env) && made) {
            jmethodID config = env->GetMethodID(clientClass_, ConfigMethod, ConfigSignature);
            // The name is made only if the method was found and the lookup threw nothing;
            // otherwise the else branch clears whatever is pending.
            jstring name = !javaFailed(env) && config ? env->NewStringUTF(server) : nullptr;
            if (name) {
                jint answer = env->CallIntMethod(clientObject_, config, name, javaBoolean(enable),
                                                 javaBoolean(verboseGC));
                // The client's answer becomes the set-up's code unchanged.
                if (!javaFailed(env)) rc = static_cast<unsigned>(answer);
            } else {
                javaFailed(env);
            }
        }
    }
    env->PopLocalFrame(nullptr);
    ZEV_RETURN(rc);
}

int ZEVWAS5ConfigServices::isArgumentName(const char* name) {
    // Example: "server1" passes, while "-verbose" and "cells/server1" do not.
    return isScriptingName(name) && name[0] != '-' && !std::strchr(name, '/');
}

ZEVReturnCode ZEVWAS5ConfigServices::runServerScript(const RWCString& bin, const char* script, const char* server,
                                                     ZEVSystemCommand::End* waited, const ScriptEnded& ended,
                                                     const StopRuns& runs) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::runServerScript", ZEV_RESTRICTED);
    // The argument vector starts with the script's own name, followed by the server when one is
    // given; setupCmdLine.sh gets no server.
    std::vector<RWCString> arguments{RWCString(script)};
    if (server) arguments.push_back(RWCString(server));
    // Without `waited` the script is left to runWatched, whose code is returned at once.
    if (!waited)
        ZEV_RETURN(ZEVReturnCode(ZEVSystemCommand::runWatched(bin.data(), script, arguments, ended, runs)));
    ZEVSystemCommand command(bin.data(), script, arguments);
    if (command.start() != 0) ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::UnableStartNewProcess));
    ZEV_TRACE_DETAIL("Started %s, process %i", command.getPath().data(), command.getProcessId());
    // `runs` is called after the process has started and before waiting, so the caller learns of
    // the stop while it still runs.
    if (runs) runs();
    // finish blocks until the script exits; its wait status and last output are kept for the
    // caller, and the return code stays OK whatever that status is.
    waited->waitStatus = command.finish();
    waited->lastWords = command.lastWords();
    ZEV_RETURN(ZEVReturnCode());
}

RWCString ZEVWAS5ConfigServices::serverScriptFolder() const {
    return RWCString(getFullWASVersion()[0] == '6' ? getWASInstancePath() : getDefaultWASPath()) + "/bin";
}

ZEVReturnCode ZEVWAS5ConfigServices::control(const char* script, const char* server, unsigned refused,
                                             const ScriptEnded& ended, const StopRuns& runs,
                                             ZEVSystemCommand::End* waited) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::control", ZEV_RESTRICTED);
    // `refused` lets the start and the stop each report their own code for a bad name.
    if (!isArgumentName(server)) ZEV_RETURN(ZEVReturnCode(refused));
    const RWCString bin = serverScriptFolder();
    const RWCString instance(getWASInstancePath());
    if (getFullWASVersion()[0] != '6' && instance.length() != 0) {
        // The instance's environment script runs to its end first, then the server script of the
        // installation; a server script that cannot be run runs neither.
        if (ZEVSystemCommand::checkRunnable(bin.data(), script) != 0)
            ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::UnableStartNewProcess));
        // The status stays -1 until finish sets it; the environment script's exit status is never
        // checked, only a failure to start it stops the server script.
        ZEVSystemCommand::End environment{-1, RWCString()};
        const ZEVReturnCode rc = runServerScript(instance + "/bin", "setupCmdLine.sh", nullptr, &environment);
        if (rc.bad()) ZEV_RETURN(rc);
    }
    ZEV_RETURN(runServerScript(bin, script, server, waited, ended, runs));
}

ZEVReturnCode ZEVWAS5ConfigServices::recycleAppServerWatchingScripts(const char* server, const char*,
                                                                     const StopRuns& runs,
                                                                     const ScriptEnded& stopFailed,
                                                                     const ScriptEnded& ended) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::recycleAppServerWatchingScripts", ZEV_PUBLIC);
    const unsigned refused = ZEVReturnCode::InvalidApplicationServerNamePassedStopAppServerCommand;
    if (!isArgumentName(server)) ZEV_RETURN(ZEVReturnCode(refused));
    // Both scripts are looked at before anything runs: a recycle that could not start its server
    // does not stop it.
    const RWCString bin = serverScriptFolder();
    for (const char* script : {"stopServer.sh", "startServer.sh"})
        if (ZEVSystemCommand::checkRunnable(bin.data(), script) != 0)
            ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::UnableStartNewProcess));
    // The stop runs to its end before the start, as the two steps of one recycle; its end is the
    // script's own, whatever it leaves running on its output.
    ZEVSystemCommand::End stopEnd{-1, RWCString()};
    // `runs` goes to the stop only; the start below gets none.
    const ZEVReturnCode rc = control("stopServer.sh", server, refused, nullptr, runs, &stopEnd);
    if (rc.bad()) ZEV_RETURN(rc);
    // A stop that exits non-zero is only reported to stopFailed; the start still runs.
    if (stopEnd.waitStatus != 0 && stopFailed) stopFailed(stopEnd);
    // The start is not waited for: the next PMI status rows report the new process.
    ZEV_RETURN(control("startServer.sh", server, refused, ended, nullptr));
}

ZEVReturnCode ZEVWAS5ConfigServices::startAppServer(const char* server, const char*) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::startAppServer", ZEV_PUBLIC);
    // The node is ignored; the start runs in the background with no watcher told how it ended.
    ZEV_RETURN(startAppServerWatchingScript(server, nullptr, nullptr));
}

ZEVReturnCode ZEVWAS5ConfigServices::startAppServerWatchingScript(const char* server, const char*,
                                                                  const ScriptEnded& ended) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::startAppServerWatchingScript", ZEV_PUBLIC);
    // The node is not passed to the script; only the server name is.
    ZEV_RETURN(control("startServer.sh", server,
                       ZEVReturnCode::InvalidApplicationServerNamePassedStartAppServerCommand, ended, nullptr));
}

ZEVReturnCode ZEVWAS5ConfigServices::stopAppServer(const char* server, const char*) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::stopAppServer", ZEV_PUBLIC);
    // Same as the start: node ignored, no watcher and no `runs` callback.
    ZEV_RETURN(stopAppServerWatchingScript(server, nullptr, nullptr, nullptr));
}

ZEVReturnCode ZEVWAS5ConfigServices::stopAppServerWatchingScript(const char* server, const char*,
                                                                 const ScriptEnded& ended, const StopRuns& runs) {
    ZEV_ENTRY("ZEVWAS5ConfigServices::stopAppServerWatchingScript", ZEV_PUBLIC);
    ZEV_RETURN(control("stopServer.sh", server, ZEVReturnCode::InvalidApplicationServerNamePassedStopAppServerCommand,
                       ended, runs));
}
