/*
 * Replaces the agent's WebSphere configuration services in tests, backed by one process-wide
 * Settings under a single mutex. install() clears Settings and registers a creator and a version
 * reader; uninstall() unregisters both and then clears Settings. Every service call appends a text
 * line to the journal and returns the code last set by answer(). Stop calls also keep the caller's
 * script watcher, so a test can end that stop later through endStopScript. restartApplications
 * reports the names set by restartable().
 */
#include "StandInConfigServices.h"

#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWCollection.h"

#include <mutex>
#include <utility>

namespace {

struct Settings {
    std::mutex mutex;
    std::string version;
    unsigned rc = 0;
    std::vector<std::string> restartable;
    std::function<void()> whileStopRuns;
    std::vector<std::string> journal;
    std::vector<ZEVEPMConfigServices::ScriptEnded> stopWatchers;
};
Settings settings;

// The arguments are ignored; every instance reads and writes the same Settings.
ZEVEPMConfigServices* create(const char*, const char*, const char*, const char*, unsigned) {
    return new StandInConfigServices;
}
// The argument is ignored; the result is whatever version install() last stored.
RWCString version(const char*) {
    std::lock_guard<std::mutex> hold(settings.mutex);
    return RWCString(settings.version.c_str());
}

unsigned record(const std::string& line) {
    std::lock_guard<std::mutex> hold(settings.mutex);
    settings.journal.push_back(line);
    // The code returned is the one set by answer() at the moment the line is appended.
    return settings.rc;
}

std::string setupLine(const char* kind, JNIEnv* env, const char* host, const char* server, int port, int wla,
                      int gc, const char* file) {
    // For example, setupLine("setup", env, "h", "s", 9080, 1, 0, "f") gives "setup env h s 9080 1
    // 0 f" when env is non-null; a null env drops the " env" part.
    return std::string(kind) + (env ? " env" : "") + " " + host + " " + server + " " + std::to_string(port) + " " +
           std::to_string(wla) + " " + std::to_string(gc) + " " + file;
}

}  // namespace

namespace {
void clearSettings(const char* installed) {
    std::lock_guard<std::mutex> hold(settings.mutex);
    settings.version = installed;
    settings.rc = 0;
    settings.restartable.clear();
    settings.whileStopRuns = nullptr;
    settings.journal.clear();
    settings.stopWatchers.clear();
}
}  // namespace

void StandInConfigServices::install(const char* installed) {
    clearSettings(installed);
    registerServices(&create, &version);
}

void StandInConfigServices::uninstall() {
    registerServices(nullptr, nullptr);
    clearSettings("");
}

void StandInConfigServices::answer(unsigned rc) {
    std::lock_guard<std::mutex> hold(settings.mutex);
    settings.rc = rc;
}

void StandInConfigServices::restartable(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> hold(settings.mutex);
    settings.restartable = names;
}

void StandInConfigServices::whileStopRuns(std::function<void()> meanwhile) {
    std::lock_guard<std::mutex> hold(settings.mutex);
    settings.whileStopRuns = std::move(meanwhile);
}

std::vector<std::string> StandInConfigServices::journal() {
    std::lock_guard<std::mutex> hold(settings.mutex);
    return settings.journal;
}

bool StandInConfigServices::endStopScript(std::size_t stop, int waitStatus) {
    ScriptEnded watcher;
    {
        std::lock_guard<std::mutex> hold(settings.mutex);
        // stop indexes the stop calls in the order they were made, including those made through
        // stopAppServer.
        if (stop >= settings.stopWatchers.size()) return false;
        watcher = settings.stopWatchers[stop];
    }
    // The watcher is copied and called outside the lock, so it may call back into these services;
    // the result is false when the index is past the stops made or the watcher tests false.
    if (!watcher) return false;
    watcher(ZEVSystemCommand::End{waitStatus, RWCString()});
    return true;
}

std::size_t StandInConfigServices::stopsAskedFor() {
    std::lock_guard<std::mutex> hold(settings.mutex);
    return settings.stopWatchers.size();
}

const char* StandInConfigServices::getFullWASVersion() const {
    std::lock_guard<std::mutex> hold(settings.mutex);
    return settings.version.c_str();
}

unsigned StandInConfigServices::setupWASConfiguration(JNIEnv* env, const char* host, const char* server, int port,
                                                      int wla, int gc, const char* file) {
    return record(setupLine("setup", env, host, server, port, wla, gc, file));
}

unsigned StandInConfigServices::setupWASCloneConfiguration(JNIEnv* env, const char* host, const char* server,
                                                           int port, int wla, int gc, const char* file) {
    return record(setupLine("clone", env, host, server, port, wla, gc, file));
}

ZEVReturnCode StandInConfigServices::startAppServer(const char* server, const char* node) {
    return ZEVReturnCode(record(std::string("start ") + server + " " + node));
}

ZEVReturnCode StandInConfigServices::stopAppServer(const char* server, const char* node) {
    return stopAppServerWatchingScript(server, node, nullptr, nullptr);
}

ZEVReturnCode StandInConfigServices::stopAppServerWatchingScript(const char* server, const char* node,
                                                                 const ScriptEnded& ended, const StopRuns& runs) {
    std::function<void()> meanwhile;
    bool ran;
    {
        std::lock_guard<std::mutex> hold(settings.mutex);
        // Every stop records its watcher, even one that tests false, so stopsAskedFor counts all
        // stops.
        settings.stopWatchers.push_back(ended);
        meanwhile = settings.whileStopRuns;
        // The StopRuns callback runs only when the configured code is 0; the whileStopRuns hook
        // runs in either case, after that callback and before the stop line is journaled.
        ran = settings.rc == 0;
    }
    if (ran && runs) runs();
    if (meanwhile) meanwhile();
    return ZEVReturnCode(record(std::string("stop ") + server + " " + node));
}

ZEVReturnCode StandInConfigServices::restartApplications(const char* masks, const char* server, const char* node,
                                                         RWCollection* restarted) {
    const unsigned rc = record(std::string("restart ") + masks + " " + server + " " + node);
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> hold(settings.mutex);
        names = settings.restartable;
    }
    // Names are inserted only on success, each as a newly allocated RWCollectableString, so
    // restarted must be non-null whenever the code is 0.
    if (rc == 0)
        for (const std::string& name : names) restarted->insert(new RWCollectableString(name.c_str()));
    return ZEVReturnCode(rc);
}
