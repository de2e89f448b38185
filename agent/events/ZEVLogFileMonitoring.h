// Start-up wiring of log-file monitoring. main (and every test that builds a whole agent)
// calls registerMonitoring once, before the agent is made. It registers the log-file
// collector's creator with the start-up's task table (the collector's first wait is the
// default LogScanInterval) and points the log files' seams at the agent: the agent-wide
// LogScanDateFormat, and the installed WebSphere version as the agent's PMI data collector
// reports it (empty without a collector, so the version-5 severities apply).
//
// The event tables install the pushes themselves when they register.
#pragma once

class ZEVLogFileMonitoring {
public:
    static void registerMonitoring();
};
