// Who holds the agent's PMI data collector, for the subsystems that hand it work or read
// it (the servers, log-file monitoring, the WebSphere scripting client, the collector
// listener's admission, the Java version reader).
//
// Seam of the library order: the agent (ZEVAgent, in core) implements it, so the process
// environment answers it from the agent's construction to its deletion; without an agent
// there is no collector.
//
// The agent keeps whatever task its creator table made for the PMI kinds; getEPMDataCollector
// is the one checked accessor of that task: it answers the task only when it is a PMI data
// collector, else null. Every caller, the agent's own included, goes through it.
//
// Ownership: the agent owns the collector; callers borrow it and must not keep it past the
// agent's shut-down. Thread-safe: the task is set during start-up, before other threads.
#pragma once

class ZEVAsynchronousTask;
class ZEVEPMDataCollector;

class ZEVEPMCollectorSource {
public:
    static ZEVEPMCollectorSource* current();
    // The current source's collector, or null without a source or collector.
    static ZEVEPMDataCollector* currentCollector();
    // The task as a PMI data collector: null for null or for a task of another class.
    static ZEVEPMDataCollector* asCollector(ZEVAsynchronousTask* task);

    virtual ZEVEPMDataCollector* getEPMDataCollector() const = 0;

protected:
    ~ZEVEPMCollectorSource() = default;
};
