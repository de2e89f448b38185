// The process around the agent: the stop signals, the agent's life and the exit status.
//
// The stop signals (SIGTERM, SIGQUIT and SIGINT) are blocked before any thread starts, so
// every thread inherits the block, and one thread takes them with sigwait: the trace and
// the framework may then be called from an ordinary thread, never from a signal handler.
#include "agent/core/ZEVAgent.h"

#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/framework/AXO.h"

#include <atomic>
#include <pthread.h>
#include <signal.h>
#include <thread>

ZEV_TRACE_UNIT("ZEVCMAIN");

namespace {
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGINT);
    return set;
}

// Takes the stop signals while the framework's loop runs. After the stop is asked for, the
// agent's data collectors are no longer talked to: the loop's end waits for the commands in
// flight, which must not wait on a collector that does not answer.
class SignalThread {
public:
    explicit SignalThread(ZEVAgent& agent) : agent(agent), thread(&SignalThread::run, this) {}
    ~SignalThread() {
        finished.store(true);
        // Wakes the sigwait; the thread sees `finished` and ends without stopping anything.
        pthread_kill(thread.native_handle(), SIGTERM);
        thread.join();
    }

private:
    void run() {
        sigset_t set = stopSignals();
        for (;;) {
            int signalNumber = 0;
            if (sigwait(&set, &signalNumber) != 0) continue;
            if (finished.load()) return;
            ZEVShutdownSignalHandler(signalNumber);
            agent.endCollectorSessions();
        }
    }
    ZEVAgent& agent;
    std::atomic<bool> finished{false};
    std::thread thread;
};
}  // namespace

void ZEVShutdownSignalHandler(int signalNumber) {
    ZEV_ENTRY("ZEVShutdownSignalHandler", ZEV_PUBLIC);
    ZEV_TRACE_ALWAYS("Receive Signal = %d", signalNumber);
    AXO_Shutdown(1);
}

int ZEVAgentMain(int argc, char** argv) {
    ZEV_ENTRY("ZEVAgentMain", ZEV_PUBLIC);
    ZEVLock::init();
    sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const char* path = argc >= 2 ? argv[1] : nullptr;
    ZEVAgent* agent = new ZEVAgent(path);
    int status = 0;
    if (agent && agent->isInitializationOK()) {
        SignalThread signals(*agent);
        agent->Process(argc, argv);
        ZEV_TRACE_ALWAYS("Agent shutdown occurred");
    } else {
        ZEV_TRACE_ALWAYS("Agent initialization failed");
        status = 1;
    }
    delete agent;
    ZEV_RETURN(status);
}
