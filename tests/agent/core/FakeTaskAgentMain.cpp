// zevagent as main builds it, with fake background tasks in place of the PMI data
// collector, the log-file collector, the listener and the housekeeper. ZEV_FAKE_WAS_VERSION
// chooses the WebSphere version the fake reader answers (default 6.1.0.0).
#include "FakeAgentTasks.h"
#include "agent/core/ZEVAgent.h"

#include <cstdlib>

int main(int argc, char** argv) {
    const char* version = std::getenv("ZEV_FAKE_WAS_VERSION");
    FakeAgentTasks::install(version ? version : "6.1.0.0");
    return ZEVAgentMain(argc, argv);
}
