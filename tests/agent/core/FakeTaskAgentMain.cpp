// zevagent as main builds it, with fake background tasks in place of the PMI data
// collector, the log-file collector, the listener and the housekeeper. ZEV_FAKE_WAS_VERSION
// chooses the WebSphere version the fake reader answers (default 6.1.0.0); with
// ZEV_FAKE_REFUSE_THREADS=serving the system refuses every thread once the agent serves, as at
// its thread limit.
#include "FakeAgentTasks.h"
#include "agent/core/ZEVAgent.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* version = std::getenv("ZEV_FAKE_WAS_VERSION");
    FakeAgentTasks::install(version ? version : "6.1.0.0");
    const char* refused = std::getenv("ZEV_FAKE_REFUSE_THREADS");
    if (refused && std::strcmp(refused, "serving") == 0) FakeAgentTasks::refuseThreadsOnceServing(false);
    return ZEVAgentMain(argc, argv);
}
