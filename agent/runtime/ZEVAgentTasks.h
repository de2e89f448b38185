// Where start-up finds the background tasks it makes. The subsystems that build them
// register one creator per task kind (the PMI data collector once per WebSphere family,
// the log-file collector, the collector listener, the housekeeper) and the reader of the
// installed WebSphere version; the agent core never names their classes. The table lives
// in the runtime, below every subsystem that fills it, so no folder includes one above it.
//
// Registration happens in each subsystem's registration function, which main (and every
// test that builds an agent) calls before the agent is made; there are no static
// initialisers. The table is read by the agent's constructor only, on the first thread.
//
// A creator answers a new task of its kind, owned by the caller, or null when it could
// not make one. The agent starts the task with startBackgroundThread, stops it with
// shutdown and deletes it at shut-down. Only the listener uses the port argument.
#pragma once

#include "platform/rw/RWCString.h"

class ZEVAsynchronousTask;

class ZEVAgentTasks {
public:
    enum Kind {
        EPM35DataCollector = 0,
        EPM40DataCollector,
        EPM50DataCollector,
        EPM60DataCollector,
        EPM61DataCollector,
        LogFileCollector,
        ProfilerSocketMonitor,
        HouseKeeper,
        KindCount
    };
    typedef ZEVAsynchronousTask* (*Creator)(int port);
    // The full version text of the installed WebSphere ("" when unknown).
    typedef RWCString (*VersionReader)();

    // Each answers what was registered before; null removes the entry.
    static Creator registerCreator(Kind kind, Creator creator);
    static VersionReader registerVersionReader(VersionReader reader);
    // The full version text of the JVM the PMI data collector runs ("" while there is none);
    // the profiler restrictions are matched against it.
    static VersionReader registerJavaVersionReader(VersionReader reader);

    // A new task of the kind, or null when no creator is registered or it made none.
    static ZEVAsynchronousTask* create(Kind kind, int port = 0);
    static int isRegistered(Kind kind);
    // The registered reader's answer, or "" without a reader.
    static RWCString readWASVersion();
    // The registered Java reader's answer, or "" without a reader.
    static RWCString readJavaFullVersion();
    // The kind's name for trace lines.
    static const char* kindName(Kind kind);

    // Forgets every registration (tests that build several agents in one process).
    static void reset();
};
