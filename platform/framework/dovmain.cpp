#include "platform/framework/dovmain.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/framework/ConsoleServer.h"
#include "platform/framework/FrameworkState.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {
// The console dovopenconsole opened, until dovmain takes it.
std::unique_ptr<ConsoleServer>& openedConsole() {
    static std::unique_ptr<ConsoleServer> console;
    return console;
}
}  // namespace

bool dovopenconsole(std::string& error) {
    if (openedConsole())
        return true;
    auto console = std::make_unique<ConsoleServer>();
    if (!console->Start(ConsoleServer::DefaultPath(), error))
        return false;
    openedConsole() = std::move(console);
    return true;
}

void dovcloseconsole() { openedConsole().reset(); }

int dovmain(int argc, char** argv) {
    TAV6_FUNCTION(tb, "dovmain", 0x200);
    (void)argc;
    (void)argv;
    FrameworkState& state = FrameworkState::instance();
    state.record("dovmain", {});

    // The wake-up pipe lives as long as the process: a signal handler may still hold its
    // descriptor when a loop ends, so it is never closed under it.
    static int wake[2] = {-1, -1};
    if (wake[0] < 0) {
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            if (TAV6_Flags(&tb) & TAV6_ERROR)
                TAV6_Printf(&tb, __LINE__, "dovmain: no wake-up pipe, errno=%d", errno);
            wake[0] = wake[1] = -1;
            return 1;
        }
        FrameworkState::setShutdownPipe(wake[1]);
    }

    // A process without its console would run on where no one can reach it, beside the agent
    // that serves the console: it ends instead.
    std::unique_ptr<ConsoleServer> opened = std::move(openedConsole());
    if (!opened)
        opened = std::make_unique<ConsoleServer>();
    ConsoleServer& console = *opened;
    std::string path = ConsoleServer::DefaultPath();
    std::string error;
    if (console.ListenFd() < 0 && !FrameworkState::shutdownRequested() && !console.Start(path, error)) {
        if (TAV6_Flags(&tb) & TAV6_ERROR)
            TAV6_Printf(&tb, __LINE__, "dovmain: console not available: %s", error.c_str());
        std::fprintf(stderr, "dovmain: console not available: %s\n", error.c_str());
        return 1;
    }
    if (console.ListenFd() >= 0 && (TAV6_Flags(&tb) & TAV6_FLOW))
        TAV6_Printf(&tb, __LINE__, "dovmain: console serving %s", path.c_str());

    if (!FrameworkState::shutdownRequested())
        state.runLoaderOnce();

    // The flag is checked after every wake-up, so a shutdown requested before the pipe
    // existed is not missed.
    while (!FrameworkState::shutdownRequested()) {
        if (state.takeLoopFault())
            throw std::runtime_error("dovmain: a fault asked for by a test");
        // While the console pauses its accepting (no descriptor or memory for a waiting
        // connection), its socket stays readable: it is left out of the poll until the pause ends.
        const int pause = console.AcceptPauseMs();
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {console.ListenFd(), POLLIN, 0}};
        int count = console.ListenFd() >= 0 && pause == 0 ? 2 : 1;
        int ready = ::poll(fds, static_cast<nfds_t>(count), pause > 0 ? pause : 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && count == 2 && (fds[1].revents & POLLIN))
            console.AcceptOne();
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            char drain[64];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
    }

    console.Stop();
    return 0;
}
