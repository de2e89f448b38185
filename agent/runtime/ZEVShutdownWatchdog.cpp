/*
 * Runs a watcher thread that waits on a condition variable for the shut-down to end. step()
 * records the current step under the same mutex, so the watcher can trace it on a timeout. The
 * destructor sets done under the lock, wakes the watcher and joins it. On a timeout the watcher
 * ends the process at once.
 */
#include "agent/runtime/ZEVShutdownWatchdog.h"

#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/MOK6.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <system_error>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCSHUT");

ZEVShutdownWatchdog::ZEVShutdownWatchdog(int limitSeconds) {
    ZEV_ENTRY("ZEVShutdownWatchdog::ZEVShutdownWatchdog", ZEV_PRIVATE);
    // Made in a destructor (the agent's): a refusal that left it would end the process by abort.
    int refused = 0;
    try {
        watcher = std::thread(&ZEVShutdownWatchdog::watch, this, limitSeconds);
    } catch (const std::system_error& error) {
        refused = error.code().value();
    } catch (const std::bad_alloc&) {
        refused = ENOMEM;
    }
    // refused stays 0 only when the thread started; otherwise watcher is not joinable, and the
    // destructor skips the join.
    if (refused != 0)
        ZEV_TRACE_ERROR("The shut-down runs without its watchdog (no thread for it: %s): nothing ends it should it "
                        "last beyond %d seconds",
                        ZEVThread::refusalCause(refused).c_str(), limitSeconds);
}

ZEVShutdownWatchdog::~ZEVShutdownWatchdog() {
    {
        std::lock_guard<std::mutex> hold(mutex);
        done = true;
    }
    ended.notify_all();
    if (watcher.joinable()) watcher.join();
}

void ZEVShutdownWatchdog::step(const char* description) {
    ZEV_ENTRY("ZEVShutdownWatchdog::step", ZEV_PRIVATE);
    ZEV_TRACE_FLOW("Shut-down step: %s", description);
    std::lock_guard<std::mutex> hold(mutex);
    currentStep = description;
}

int ZEVShutdownWatchdog::limitFromEnvironment() {
    const char* text = MOK6_GetEnv("ZEV_SHUTDOWN_LIMIT", "");
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // Rejects an unset or empty variable, trailing characters and values outside 1..86400.
    // Example: "30s" stops strtol at "s", so the default of 60 is used.
    if (end == text || *end != '\0' || value <= 0 || value > 86400) return DefaultLimitSeconds;
    return static_cast<int>(value);
}

void ZEVShutdownWatchdog::watch(int limitSeconds) {
    ZEV_ENTRY("ZEVShutdownWatchdog::watch", ZEV_PRIVATE);
    std::unique_lock<std::mutex> hold(mutex);
    // Thanks to the predicate, a done that is already set, or set before the limit, returns at
    // once; only a limit that passes with done still false falls through.
    if (ended.wait_for(hold, std::chrono::seconds(limitSeconds), [this] { return done; }))
        return;
    ZEV_TRACE_ALWAYS("Agent shutdown did not end within %d seconds; it is stopped in step: %s",
                     limitSeconds, currentStep);
    // The shut-down is stuck: nothing more may run, not even static destructors.
    _exit(2);
}
