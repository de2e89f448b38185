// Start-up wiring of the PMI data collector: one creator per WebSphere family and the reader
// of the installed WebSphere version go into the agent's table of task creators.
//
// main (and a test that builds an agent with real collectors) calls registerTasks once,
// before the agent is made. The creators and the reader point the collector at the agent's
// parameters and parameter-file path when the process environment is the agent.
#pragma once

class ZEVPMICollector {
public:
    static void registerTasks();
};
