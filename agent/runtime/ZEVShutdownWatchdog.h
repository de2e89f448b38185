// The last resort of the agent's ordered shut-down: service managers expect a stop to end.
// While a watchdog lives, a thread of its own waits for the limit; when the shut-down has
// not ended by then it traces the step it is in and ends the process with status 2.
// Destroying the watchdog (the shut-down ended) stops that thread at once. A watchdog the
// system gives no thread (at its thread limit) traces that the shut-down runs without it and
// guards nothing: its construction never throws.
//
// The limit is 60 seconds; ZEV_SHUTDOWN_LIMIT (whole seconds, above 0) overrides it for
// tests. step() may be called from the shut-down's thread while the watchdog waits; the
// step text is kept by pointer, so pass static texts.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class ZEVShutdownWatchdog {
public:
    static const int DefaultLimitSeconds = 60;

    explicit ZEVShutdownWatchdog(int limitSeconds = limitFromEnvironment());
    ~ZEVShutdownWatchdog();
    ZEVShutdownWatchdog(const ZEVShutdownWatchdog&) = delete;
    ZEVShutdownWatchdog& operator=(const ZEVShutdownWatchdog&) = delete;

    void step(const char* description);
    // ZEV_SHUTDOWN_LIMIT when it is a number above 0, else the default.
    static int limitFromEnvironment();

private:
    void watch(int limitSeconds);

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    const char* currentStep = "starting";
    std::thread watcher;
};
