// zevagent entry point. The runtime, framework binding and tables join as they land;
// until then the program builds the runtime environment, waits to be stopped and takes
// the environment down again.
#include "agent/runtime/ZEVAgentEnvironment.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onStop(int) { stopRequested = 1; }
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGQUIT, onStop);
    ZEVAgentEnvironment* environment = new ZEVAgentEnvironment;
    if (!environment) {
        std::fprintf(stderr, "zevagent: the runtime environment could not be built\n");
        return 1;
    }
    std::printf("zevagent started (parameter file: %s)\n", argc > 1 ? argv[1] : "zev.xml");
    std::fflush(stdout);
    while (!stopRequested)
        pause();
    delete environment;
    std::printf("zevagent stopped\n");
    return 0;
}
