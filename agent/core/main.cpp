// zevagent entry point. The runtime, framework binding and tables join as they land;
// until then the program builds the runtime environment, waits to be stopped and takes
// the environment down again.
#include "agent/runtime/ZEVAgentEnvironment.h"

#include <csignal>
#include <cstdio>
#include <signal.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onStop(int) { stopRequested = 1; }
} // namespace

int main(int argc, char** argv) {
    // The stop signals stay blocked except inside sigsuspend, so one arriving between the
    // flag test and the wait cannot be missed.
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGQUIT);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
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
        sigsuspend(&waitMask);
    delete environment;
    std::printf("zevagent stopped\n");
    return 0;
}
