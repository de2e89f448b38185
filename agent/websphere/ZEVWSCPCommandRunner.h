// The scripting client's road to the Java command runner of the agent's PMI data collector:
// one request of type and mode as given, submitted, awaited, read and deleted here.
//
// Return codes: 84 when the agent has no PMI data collector or the collector no runner; else
// the code the runner completed the request with (0, or 61 after a Java exception).
//
// Locking: any thread; the calling thread blocks until the runner has completed the request.
#pragma once

#include "agent/websphere/ZEVWSCP.h"

#include <functional>

class ZEVEPMDataCollector;

class ZEVWSCPCommandRunner {
public:
    // The runner that the configuration services' registration hands ZEVWSCP::setRunner:
    // through the agent's own collector.
    static unsigned run(int type, const char* commandLine, int mode, ZEVWSCP::Result& result,
                        const std::function<void()>& runs);
    // The same through the given collector (null: 84). `runs`, when set, is called on this
    // thread once the runner's thread has made the command's Java object, and the command runs
    // only after it has returned; a raise in it runs nothing (the request is let go first).
    static unsigned runWith(ZEVEPMDataCollector* collector, int type, const char* commandLine,
                            int mode, ZEVWSCP::Result& result, const std::function<void()>& runs = nullptr);
};
