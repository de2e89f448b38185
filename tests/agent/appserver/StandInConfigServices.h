// Configuration services that a test stands in for, registered as the factory of every services
// object the PMI data collector makes. Each start, stop, restart and set-up is journalled with
// its arguments and answered with the code the test sets; the stop runs what the test gives
// while it is under way (the cell's status rounds go on meanwhile) and answers as a script that
// goes on in the background does: at once, its watcher kept, so that the test says when and how
// that script ended (endStopScript). A restart that succeeds restarts the names the test gives.
//
// The settings and the journal are shared by every object (the collector makes its own) and
// guarded: the command's thread and the test's thread may use them together. install() clears
// them; uninstall() takes the registration back and clears them too, so that the next test of
// the process starts with none.
#pragma once

#include "agent/pmi/ZEVEPMConfigServices.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class StandInConfigServices : public ZEVEPMConfigServices {
public:
    // Registers the factory with the installed WebSphere version text.
    static void install(const char* version);
    static void uninstall();
    // The code every call answers (0 at install).
    static void answer(unsigned rc);
    // The application names a successful restart reports.
    static void restartable(const std::vector<std::string>& names);
    // Run on the stop's thread while the stop is under way.
    static void whileStopRuns(std::function<void()> meanwhile);
    // "start <server> <node>", "stop <server> <node>", "restart <masks> <server> <node>",
    // "setup|clone[ env] <host> <server> <port> <wla> <gc> <file>".
    static std::vector<std::string> journal();
    // Tells the watcher of the stop numbered `stop` (0 = the first since install) that its
    // script ended with the wait status `waitStatus` (ZEVEPMConfigServices::ScriptEnded), having
    // said nothing;
    // false when that stop had none.
    static bool endStopScript(std::size_t stop, int waitStatus);
    // The stops asked for since install: the number the next one gets.
    static std::size_t stopsAskedFor();

    const char* getFullWASVersion() const override;
    int getAdminServerBootstrapPort() override { return 900; }
    RWCString getJavaVersion(JNIEnv*) override { return RWCString("1.3.1"); }
    ZEVFile* createPropertiesFile(ZEVReturnCode&, int&, ZEVFile::_OpenStatus, const char*, const char*,
                                  ZEVFile::_Disposition) override {
        return nullptr;
    }
    void setPMIClassAndObject(jclass, jobject) override {}
    unsigned setupWASConfiguration(JNIEnv* env, const char* host, const char* server, int port, int wla, int gc,
                                   const char* file) override;
    unsigned setupWASCloneConfiguration(JNIEnv* env, const char* host, const char* server, int port, int wla,
                                        int gc, const char* file) override;
    ZEVReturnCode startAppServer(const char* server, const char* node) override;
    ZEVReturnCode stopAppServer(const char* server, const char* node) override;
    // A stop answered 0 runs: `runs` is called before it records itself; one answered with
    // another code never ran.
    ZEVReturnCode stopAppServerWatchingScript(const char* server, const char* node, const ScriptEnded& ended,
                                              const StopRuns& runs) override;
    ZEVReturnCode restartApplications(const char* masks, const char* server, const char* node,
                                      RWCollection* restarted) override;
};
