// zevagent entry point. The runtime, framework binding and tables join as they land;
// until then the program only starts and stops.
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
    std::printf("zevagent started (parameter file: %s)\n", argc > 1 ? argv[1] : "zev.xml");
    std::fflush(stdout);
    while (!stopRequested)
        pause();
    std::printf("zevagent stopped\n");
    return 0;
}
