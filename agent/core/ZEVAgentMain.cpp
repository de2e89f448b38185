// The process around the agent: its arguments, its console, the stop signals, the agent's
// life and the exit status.
//
// Arguments and the console are settled before anything else starts: "-h", "--help" and
// "--version" answer and end, any other word beginning with "-" is refused, so is a word after
// the parameter file, and a console socket that another agent serves ends the start, all
// without a thread, a listener or a JVM.
//
// The stop signals (SIGTERM, SIGQUIT, SIGINT and SIGHUP) are blocked before any thread starts,
// so every thread inherits the block, and one thread takes them with sigwait: the trace and
// the framework may then be called from an ordinary thread, never from a signal handler.
// SIGHUP is a stop like the others: an operator sends it by habit, and left to its default it
// would end the process without removing the console socket. An agent that inherits SIGHUP
// ignored (started under nohup) leaves it ignored and out of the block: sigwait would take a
// blocked signal even so, and the agent would end when its terminal closes.
//
// SIGPIPE never ends the agent: its standard output and error may be a pipe whose reader has
// gone (a pager, `head`), and a write there must fail, not end the process, from the first
// message on; the in-process JVM takes the signal over when it starts and ignores it as well.
// It is caught by a handler that does nothing rather than ignored, so that the scripts and
// commands the agent starts get it at its default, as their shells expect.
#include "agent/core/ZEVAgent.h"

#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/framework/AXO.h"
#include "platform/framework/dovmain.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <system_error>
#include <thread>

ZEV_TRACE_UNIT("ZEVCMAIN");

namespace {
// A write to a pipe without a reader then fails with EPIPE, where its caller sees it.
void pipeSignalTaken(int) {}

// Read before the stop signals are blocked: a blocked signal is never discarded as ignored.
bool hangupInheritedIgnored() {
    struct sigaction current {};
    return sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t stopSignals(bool hangupStops) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGINT);
    if (hangupStops) sigaddset(&set, SIGHUP);
    return set;
}

// Takes the stop signals while the framework's loop runs. After the stop is asked for, the
// agent's data collectors are no longer talked to: the loop's end waits for the commands in
// flight, which must not wait on a collector that does not answer.
class SignalThread {
public:
    SignalThread(ZEVAgent& agent, const sigset_t& signals) : agent(agent), set(signals) {}
    ~SignalThread() {
        if (!thread.joinable()) return;
        finished.store(true);
        // Wakes the sigwait; the thread sees `finished` and ends without stopping anything.
        pthread_kill(thread.native_handle(), SIGTERM);
        thread.join();
    }
    // 0, or the error number the system refused the thread with (at its thread limit).
    int start() {
        try {
            thread = std::thread(&SignalThread::run, this);
            return 0;
        } catch (const std::system_error& refused) {
            return refused.code().value() != 0 ? refused.code().value() : EAGAIN;
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
    }

private:
    void run() {
        for (;;) {
            int signalNumber = 0;
            if (sigwait(&set, &signalNumber) != 0) continue;
            if (finished.load()) return;
            ZEVShutdownSignalHandler(signalNumber);
            agent.endCollectorSessions();
        }
    }
    ZEVAgent& agent;
    const sigset_t set;
    std::atomic<bool> finished{false};
    std::thread thread;
};

const char Usage[] =
    "usage: zevagent [PARAMETER-FILE]\n"
    "       zevagent -h | --help | --version\n"
    "\n"
    "Monitors the WebSphere application servers of this host until it is stopped.\n"
    "PARAMETER-FILE is the agent's XML parameter file (default: $ZEV_PARM_FILE, else zev.xml\n"
    "in the working directory). A file that does not exist leaves every parameter at its\n"
    "default; one that cannot be read or does not parse stops the start, and so does a\n"
    "CollectorSessionPort that is no port. A file whose name begins with \"-\" is given with\n"
    "a folder, as in ./-file.xml.\n"
    "\n"
    "Console: a Unix-domain socket (mode 0600) at $ZEV_CONSOLE_SOCKET, else\n"
    "$VUAXO_LOG_PATH/zevagent.sock, else ./zevagent.sock; zevctl talks to it. One agent\n"
    "serves a socket: a second agent on it does not start.\n"
    "\n"
    "Logs: the numbered messages and the trace go to standard error, or to $ZEV_TRACE_FILE.\n"
    "The in-process JVM writes its log to $VUAXO_LOG_PATH/ZEVTAV6_Java.log (parameter\n"
    "JavaLogFileName); application traces go to $VUAXO_LOG_PATH (parameter AppTraceDirectory).\n"
    "\n"
    "Signals: SIGTERM, SIGINT (Ctrl-C), SIGQUIT and SIGHUP stop the agent; it removes its\n"
    "console socket and exits 0. An agent started with SIGHUP ignored (nohup) keeps it\n"
    "ignored and runs on when its terminal closes.\n"
    "\n"
    "Exit status: 0 after a stop, 1 when the start fails (a parameter file that cannot be\n"
    "read or does not parse, a console another agent serves, a task the system gave no\n"
    "thread), 2 for a bad argument or a shut-down that overran $ZEV_SHUTDOWN_LIMIT.\n"
    "\n"
    "Environment:\n"
    "  ZEV_PARM_FILE              the parameter file when none is given\n"
    "  ZEV_CONSOLE_SOCKET         the console socket's path\n"
    "  VUAXO_LOG_PATH             folder of the console socket, the JVM's log, application traces\n"
    "  TELVORHOME                 the product's home: its Java classes, config and logs (default .)\n"
    "  BinPath                    the agent's folder, first on the JVM's class path\n"
    "  ZEV_MSG_PATH               folder of the message catalogue ZEVMSGS (default: beside\n"
    "                             the executable)\n"
    "  ZEV_TRACE                  trace flags by component, e.g. \"*=0x80,ZEVCAGFR=0xC1\"\n"
    "                             (default *=0x80: errors)\n"
    "  ZEV_TRACE_FILE             file of the messages and the trace (default: standard error)\n"
    "  ZEV_INTERNAL_TRACE         internal trace: YES, MINOR, PRIVATE, RESTRICTED, PUBLIC or NO\n"
    "  ZEV_AGENT_COMPONENT_TRACE  NO keeps no trace of the framework's table requests\n"
    "  ZEV_HEAP_DEBUG             YES traces the agent's memory blocks\n"
    "  ZEV_MAX_TM_THREADS         most threads the task manager runs at once\n"
    "  ZEV_SHUTDOWN_LIMIT         seconds a shut-down may take (default 60)\n";

}  // namespace

bool ZEVAgentAnswerOptions(int argc, char** argv, int& status) {
    const char* first = argc >= 2 ? argv[1] : nullptr;
    if (first && first[0] != '-' && argc > 2) {
        // Only the first file would be read: the operator would never learn the second was not.
        std::fprintf(stderr, "zevagent: unexpected argument %s: one parameter file is read\n%s", argv[2], Usage);
        status = 2;
        return true;
    }
    if (!first || first[0] != '-') return false;
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        std::fputs(Usage, stdout);
        status = 0;
    } else if (std::strcmp(first, "--version") == 0) {
        std::printf("zevagent %s (product %s, build level %d)\n", ZEVAgent::ProductVersion, ZEVAgent::ProductCode,
                    ZEVAgent::ProductBuildLevel);
        status = 0;
    } else {
        std::fprintf(stderr, "zevagent: unknown option %s\n%s", first, Usage);
        status = 2;
    }
    std::fflush(stdout);
    return true;
}

void ZEVAgentKeepOnWithoutReader() {
    struct sigaction action {};
    action.sa_handler = pipeSignalTaken;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

void ZEVShutdownSignalHandler(int signalNumber) {
    ZEV_ENTRY("ZEVShutdownSignalHandler", ZEV_PUBLIC);
    ZEV_TRACE_ALWAYS("Receive Signal = %d", signalNumber);
    AXO_Shutdown(1);
}

int ZEVAgentMain(int argc, char** argv) {
    int status = 0;
    if (ZEVAgentAnswerOptions(argc, argv, status)) return status;
    ZEV_ENTRY("ZEVAgentMain", ZEV_PUBLIC);
    std::string refusal;
    if (!dovopenconsole(refusal)) {
        std::fprintf(stderr, "zevagent: console not available: %s; the agent does not start\n", refusal.c_str());
        ZEV_RETURN(1);
    }
    ZEVLock::init();
    sigset_t set = stopSignals(!hangupInheritedIgnored());
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const char* path = argc >= 2 ? argv[1] : nullptr;
    ZEVAgent* agent = new ZEVAgent(path);
    if (agent && agent->isInitializationOK()) {
        SignalThread signals(*agent, set);
        if (const int refused = signals.start()) {
            // With nobody to take them the stop signals would stay blocked: the agent could be
            // stopped by SIGKILL alone. It does not start, as when a task of its own got no thread.
            agent->getLog()->LogError(__FILE__, "ZEVAgentMain", __LINE__, 3, 1,
                                      ZEVThread::refusedThreadName("thread that takes the stop signals").c_str(),
                                      refused);
            ZEV_TRACE_ERROR("No thread to take the stop signals: %s; the agent does not start",
                            ZEVThread::refusalCause(refused).c_str());
            status = 1;
        } else {
            if (agent->Process(argc, argv) != 0) status = 1;
            ZEV_TRACE_ALWAYS("Agent shutdown occurred");
        }
    } else {
        ZEV_TRACE_ALWAYS("Agent initialization failed");
        status = 1;
    }
    delete agent;
    // A start that failed never served the console it opened.
    dovcloseconsole();
    ZEV_RETURN(status);
}
