// The agent's housekeeping task: at once after its start and then every 900 seconds it asks
// every application server to remove the anchors of data sources 0, 1, 2, 6, 7 and 8 that
// are deleted or have been silent too long. A sweep that freed much gives the memory back to
// the system (ZEVFreedMemory).
//
// Between sweeps it waits on its work event: it costs nothing while idle and shutdown() ends
// it at once. The agent makes it through the task-creator table; registerTask() puts its
// creator there (main calls it). setSweepInterval is for tests only.
#pragma once

#include "agent/runtime/ZEVAsynchronousTask.h"

#include <atomic>

class ZEVHouseKeeper : public ZEVAsynchronousTask {
public:
    static const int DefaultSweepSeconds = 900;

    ZEVHouseKeeper();
    ~ZEVHouseKeeper() override;

    void backgroundProcessing() override;

    // Registers the housekeeper's creator with the agent's task table.
    static void registerTask();
    // Seconds between sweeps for housekeepers started afterwards (tests); answers the old.
    static int setSweepInterval(int seconds);
    // Completed sweeps of all data sources since the process started.
    static int sweepCount() { return sweeps.load(); }

private:
    static std::atomic<int> sweepSeconds;
    static std::atomic<int> sweeps;
};
