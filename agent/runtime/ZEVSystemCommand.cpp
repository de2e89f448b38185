#include "agent/runtime/ZEVSystemCommand.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVLeftoverOutput.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTextCut.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

ZEV_TRACE_UNIT("ZEVCSYCO");

namespace {

const unsigned CannotRun = ZEVReturnCode::UnableStartNewProcess;

// What a child does between fork and execv. Everything is prepared before fork: the child only
// calls async-signal-safe functions.
struct ChildSetUp {
    const char* path;
    char* const* argv;
    const char* directory;
    // The descriptor that becomes standard input, output and error; -1 keeps the inherited one.
    int standard[3];
    // Where a failed dup2 or execv leaves its errno, before the child ends with 127. It is
    // close-on-exec: a run program closes it.
    int reportDescriptor;
    // Above every descriptor the agent may hold: where closing one by one stops.
    int descriptorBound;
};

// Closes descriptors first..last (those below `bound` when the system cannot close a range).
// Async-signal-safe: the child calls it between fork and execv.
void closeRange(unsigned first, unsigned last, int bound) {
    if (first > last) return;
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, last, 0) == 0) return;
#endif
    for (unsigned fd = first; fd <= last && fd < static_cast<unsigned>(bound); ++fd) close(static_cast<int>(fd));
}

// The highest descriptor number the agent may hold, plus one, taken before fork.
int descriptorBound() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX)
        return 65536;
    return static_cast<int>(limit.rlim_cur);
}

[[noreturn]] void runChild(const ChildSetUp& child) {
    // The agent's threads block the stop signals; the program starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    // A session of its own: the agent's terminal closing, or a signal to the agent's process
    // group, never reaches the program nor the server it starts.
    setsid();
    for (int target = 0; target < 3; ++target) {
        if (child.standard[target] >= 0 && dup2(child.standard[target], target) < 0) {
            const int error = errno;
            ssize_t ignored = write(child.reportDescriptor, &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
    }
    // The program holds its standard streams and nothing else of the agent's: the hosted JVM
    // opens descriptors without close-on-exec, and a server started here may outlive the agent.
    // The report descriptor (above 2, as every pipe's) stays until execv closes it.
    const unsigned report = static_cast<unsigned>(child.reportDescriptor);
    closeRange(3, report - 1, child.descriptorBound);
    closeRange(report + 1, ~0U, child.descriptorBound);
    if (chdir(child.directory) != 0) {
        // The program path does not depend on the working directory; run it anyway.
    }
    execv(child.path, child.argv);
    const int error = errno;
    ssize_t ignored = write(child.reportDescriptor, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// The parameter file may name WebSphere's folders relative to the agent's working directory,
// like every other file the agent reads; the child changes into its folder before it runs the
// program, so the folder is made absolute here, in the agent.
RWCString absoluteFolder(const char* dir) {
    if (!dir || !*dir || dir[0] == '/') return RWCString(dir ? dir : "");
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) return RWCString(dir);
    return RWCString(here) + "/" + dir;
}

RWCString errorWords(int errorNumber) {
    char buffer[128];
    return RWCString(strerror_r(errorNumber, buffer, sizeof buffer));
}

// 43, the cause "<path> could not <verb>: <words>" told to the command and traced.
unsigned refused(const RWCString& path, const char* verb, const RWCString& words) {
    ZEV_ENTRY("ZEVSystemCommand::refused", ZEV_RESTRICTED);
    const std::string why = std::string(" could not ") + verb + ": " + words.data();
    ZEV_TRACE_ERROR("%s%s", path.data(), why.c_str());
    // The path comes from the configuration: where message 72 has no room, it is what is cut.
    ZEVCommandCause::tell("", std::string(path.data(), path.length()), why);
    ZEV_RETURN(CannotRun);
}

// Keeps the last KeptBytes of a stream (trimmed only now and then, so that appending stays cheap).
void keep(RWCString& text, const char* data, std::size_t length) {
    text.append(data, length);
    const std::size_t kept = ZEVSystemCommand::KeptBytes;
    if (text.length() > 4 * kept) text = RWCString(text.data() + text.length() - kept, kept);
}

void trim(RWCString& text) {
    const std::size_t kept = ZEVSystemCommand::KeptBytes;
    if (text.length() > kept) text = RWCString(text.data() + text.length() - kept, kept);
}

// The last line of the text that holds more than blanks, control characters made blanks, cut
// to `most` bytes (ZEVTextCut: its start and end kept); "" when there is none.
std::string lastLine(const RWCString& text, std::size_t most) {
    const char* data = text.data();
    std::size_t end = text.length();
    for (;;) {
        std::size_t begin = end;
        while (begin > 0 && data[begin - 1] != '\n') --begin;
        std::string line;
        // Only the last bytes of a stream are kept: its first line may begin inside a character.
        for (std::size_t i = begin == 0 ? ZEVTextCut::characterStart(data, end, 0) : begin; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            line.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
        }
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            line = line.substr(first, line.find_last_not_of(' ') - first + 1);
            return ZEVTextCut::shortened(line, most);
        }
        if (begin == 0) return std::string();
        end = begin - 1;
    }
}

// The children runWatched started, and the shut-down's mark. Never destroyed: a watcher's
// thread may end while the process's static objects go.
struct WatchedChildren {
    std::mutex mutex;
    // Raised by endWatching: a watch of an earlier one tells nothing.
    unsigned generation = 0;
    std::vector<ZEVSystemCommand::Watched> running;
};

WatchedChildren& watchedChildren() {
    static WatchedChildren* const children = new WatchedChildren;
    return *children;
}

// One child runWatched started, handed to its thread, which owns it once told to go.
struct Watch {
    ZEVSystemCommand* command = nullptr;
    ZEVSystemCommand::Watcher watcher;
    int processId = 0;
    unsigned generation = 0;
    std::mutex mutex;
    std::condition_variable changed;
    enum { Waiting, Watching, NothingRuns } state = Waiting;

    void tell(decltype(state) next) {
        std::lock_guard<std::mutex> hold(mutex);
        state = next;
        changed.notify_all();
    }
};

void* watchChild(void* argument) {
    Watch* watch = static_cast<Watch*>(argument);
    {
        std::unique_lock<std::mutex> hold(watch->mutex);
        watch->changed.wait(hold, [watch] { return watch->state != Watch::Waiting; });
    }
    if (watch->state == Watch::Watching) {
        {
            // The shut-down may begin while the child runs: until the generation is looked at
            // under the lock, nothing of the agent's environment is touched (a failure the wait
            // meets is told only while the watching lasts, ZEVSystemCommand::tellFailure).
            ZEVNoInternalTrace quiet;
            watch->command->stop();
        }
        WatchedChildren& children = watchedChildren();
        std::lock_guard<std::mutex> hold(children.mutex);
        for (auto at = children.running.begin(); at != children.running.end(); ++at) {
            if (at->processId != watch->processId) continue;
            children.running.erase(at);
            break;
        }
        // Once the shut-down has begun the agent's parts may be going: nothing is told. Held
        // while the watcher runs, so that the shut-down waits for a watcher telling now.
        if (watch->generation == children.generation) {
            const int waitStatus = watch->command->finish();
            if (watch->watcher) watch->watcher(ZEVSystemCommand::End{waitStatus, watch->command->lastWords()});
        }
    }
    {
        ZEVNoInternalTrace quiet;
        delete watch->command;
    }
    delete watch;
    return nullptr;
}

// "process 12", "processes 12, 14", at most MostHoldersNamed of them and how many more; or, when
// none could be seen, that they are processes the agent may not look at.
std::string holdersText(const std::vector<int>& holders) {
    const std::size_t MostHoldersNamed = 16;
    if (holders.empty())
        return "processes the agent may not look at";
    std::string text = holders.size() == 1 ? "process " : "processes ";
    for (std::size_t i = 0; i < holders.size() && i < MostHoldersNamed; ++i)
        text += (i ? ", " : "") + std::to_string(holders[i]);
    if (holders.size() > MostHoldersNamed)
        text += " and " + std::to_string(holders.size() - MostHoldersNamed) + " more";
    return text;
}

}  // namespace

ZEVSystemCommand::ZEVSystemCommand(const char* dir, const char* prog, const char* args)
    : processId(0), directory(absoluteFolder(dir)), program(prog ? prog : ""),
      path(directory + "/" + program), arguments(args ? args : ""), vectorGiven(false), processDescriptor(-1),
      started(0), waitStatus(-1), childId(0), watchedRun(false), watchedGeneration(0) {
    ZEV_ENTRY("ZEVSystemCommand::ZEVSystemCommand", ZEV_MINOR);
}

ZEVSystemCommand::ZEVSystemCommand(const char* dir, const char* prog, const std::vector<RWCString>& args)
    : processId(0), directory(absoluteFolder(dir)), program(prog ? prog : ""),
      path(directory + "/" + program), argumentVector(args), vectorGiven(true), processDescriptor(-1),
      started(0), waitStatus(-1), childId(0), watchedRun(false), watchedGeneration(0) {
    ZEV_ENTRY("ZEVSystemCommand::ZEVSystemCommand", ZEV_MINOR);
}

ZEVSystemCommand::~ZEVSystemCommand() {
    ZEV_ENTRY("ZEVSystemCommand::~ZEVSystemCommand", ZEV_MINOR);
    stop();
}

int ZEVSystemCommand::isValidProgramName(const char* name) {
    if (!name || !*name || name[0] == '-' || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return 0;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c < 0x20 || c == 0x7F)
            return 0;
    }
    return 1;
}

std::vector<RWCString> ZEVSystemCommand::splitArguments(const char* text) {
    std::vector<RWCString> vector;
    RWCString rest(text ? text : "");
    for (;;) {
        // The last slot takes whatever is left, so the vector never outgrows its bound.
        if (static_cast<int>(vector.size()) == MaxArguments - 1) {
            vector.push_back(rest);
            break;
        }
        std::size_t blank = rest.first(' ');
        if (blank != RW_NPOS && blank > 0) {
            vector.push_back(RWCString(rest.data(), blank));
            rest = RWCString(rest.data() + blank + 1, rest.length() - blank - 1);
        } else {
            vector.push_back(rest);
            break;
        }
    }
    return vector;
}

unsigned ZEVSystemCommand::checkRunnable(const char* dir, const char* prog) {
    ZEV_ENTRY("ZEVSystemCommand::checkRunnable", ZEV_PUBLIC);
    const RWCString folder = absoluteFolder(dir);
    const RWCString path = folder + "/" + (prog ? prog : "");
    if (!isValidProgramName(prog) || folder.isNull() || folder.length() != std::strlen(folder.data())) {
        // Refused here, before any call of the system: the message says so.
        const char* const why = "it is not a simple program name";
        const ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
        if (const ZEV_Log* log = environment ? environment->getLog() : nullptr)
            log->LogMessage(__FILE__, "ZEVSystemCommand::checkRunnable", __LINE__, 30,
                            (path + " could not be run").data(), why);
        ZEV_RETURN(refused(path, "be run", why));
    }
    struct stat status;
    if (::stat(path.data(), &status) != 0) ZEV_RETURN(refused(path, "be run", errorWords(errno)));
    if (!S_ISREG(status.st_mode)) ZEV_RETURN(refused(path, "be run", "it is not a regular file"));
    if (::access(path.data(), X_OK) != 0) ZEV_RETURN(refused(path, "be run", errorWords(errno)));
    ZEV_RETURN(0u);
}

void ZEVSystemCommand::childArguments(std::vector<RWCString>& texts, std::vector<char*>& argv) const {
    texts = vectorGiven ? argumentVector : splitArguments(arguments.data());
    argv.clear();
    for (RWCString& text : texts)
        argv.push_back(const_cast<char*>(text.data()));
    argv.push_back(nullptr);
}

unsigned ZEVSystemCommand::start() {
    ZEV_ENTRY("ZEVSystemCommand::start", ZEV_PUBLIC);
    if (started) ZEV_RETURN(refused(path, "be started", "it was started already"));
    started = 1;
    if (checkRunnable(directory.data(), program.data()) != 0) ZEV_RETURN(CannotRun);
    // The pipes log their own failure (message 30).
    int outWrite = standardOutput.getWriteEnd();
    int errWrite = standardError.getWriteEnd();
    int outRead = standardOutput.getReadEnd();
    int errRead = standardError.getReadEnd();
    if (outWrite == 0 || errWrite == 0 || outRead == 0 || errRead == 0)
        ZEV_RETURN(refused(path, "be started", "no pipe could be made for its output"));
    ZEVPipe report;
    if (report.getWriteEnd() == 0) ZEV_RETURN(refused(path, "be started", "no pipe could be made for its output"));

    ZEV_TRACE_FLOW("%s>%s", directory.data(), path.data());
    // Everything the child needs is made here: after fork it may not allocate.
    std::vector<RWCString> texts;
    std::vector<char*> argv;
    childArguments(texts, argv);
    ZEV_TRACE_FLOW("Std Output <%i,%i> Std Error <%i,%i>", outWrite, 1, errWrite, 2);
    // Every descriptor above 2 is closed in the child: after execv it holds the pipes only as 1 and 2.
    const ChildSetUp setUp{path.data(), argv.data(), directory.data(), {-1, outWrite, errWrite}, report.getWriteEnd(),
                           descriptorBound()};

    pid_t pid = fork();
    if (pid == 0)
        runChild(setUp);
    if (pid < 0) {
        const int error = errno;
        ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::start", __LINE__, "fork", error);
        ZEV_RETURN(refused(path, "be started", errorWords(error)));
    }
    report.closeWriteEnd();
    standardOutput.closeWriteEnd();
    standardError.closeWriteEnd();
    // The report pipe ends when the program runs (close-on-exec) or carries why it could not.
    int error = 0;
    std::size_t got = 0;
    while (got < sizeof error) {
        const ssize_t n = read(report.getReadEnd(), reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR) break;
    }
    if (got == sizeof error) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        standardOutput.closeReadEnd();
        standardError.closeReadEnd();
        ZEV_RETURN(refused(path, "be run", errorWords(error)));
    }
    processId = static_cast<int>(pid);
    childId = processId;
    // A descriptor that polls readable once the child has ended; without one (an older system, or
    // no descriptor to spare) the end is looked for between reads.
    processDescriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ZEV_TRACE_FLOW("Parent continues");
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

void ZEVSystemCommand::pump(int timeoutMs) {
    struct Stream {
        ZEVPipe* pipe;
        RWCString* text;
    } streams[2] = {{&standardOutput, &outputText}, {&standardError, &errorText}};
    struct pollfd fds[3];
    Stream* owners[3] = {};
    nfds_t count = 0;
    for (Stream& stream : streams) {
        if (stream.pipe->getReadEnd() == 0) continue;
        fds[count] = {stream.pipe->getReadEnd(), POLLIN, 0};
        owners[count++] = &stream;
    }
    if (processDescriptor >= 0) fds[count++] = {processDescriptor, POLLIN, 0};
    const int ready = poll(fds, count, timeoutMs);
    if (ready <= 0) {
        // The caller loops: after a timeout or EINTR at once, after a failure (short of memory,
        // say) shortly, as the leftover reader does, rather than at once for as long as it lasts.
        if (ready < 0 && errno != EINTR)
            usleep(100 * 1000);
        return;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0 || !owners[i]) continue;
        Stream& stream = *owners[i];
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            keep(*stream.text, buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            stream.pipe->closeReadEnd();
        } else if (errno != EINTR && errno != EAGAIN) {
            tellFailure(__LINE__, "read", errno);
            stream.pipe->closeReadEnd();
        }
    }
}

void ZEVSystemCommand::tellFailure(int line, const char* call, int error) const {
    if (!watchedRun) {
        ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::pump", line, call, error);
        return;
    }
    // Once the shut-down has begun the agent's log may be going: nothing is told. Held while it
    // is told, as a watcher telling is.
    WatchedChildren& children = watchedChildren();
    std::lock_guard<std::mutex> hold(children.mutex);
    if (children.generation == watchedGeneration)
        ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::pump", line, call, error);
}

bool ZEVSystemCommand::reaped(bool wait) {
    int status = 0;
    const pid_t done = waitpid(processId, &status, wait ? 0 : WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return false;
    // Else ended, or no such child any more (reaped elsewhere).
    waitStatus = done == processId ? status : -1;
    processId = 0;
    return true;
}

void ZEVSystemCommand::release() {
    ZEV_ENTRY("ZEVSystemCommand::release", ZEV_PRIVATE);
    // What the child wrote before it ended is in the pipes now; what comes later is a
    // leftover process's, and it is not waited for. Bounded, against a writer faster than this.
    for (ZEVPipe* pipe : {&standardOutput, &standardError}) {
        const int fd = pipe->getReadEnd();
        if (fd == 0) continue;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        RWCString& text = pipe == &standardOutput ? outputText : errorText;
        bool atEnd = false;
        for (int reads = 0; !atEnd && reads < 64; ++reads) {
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                keep(text, buffer, static_cast<std::size_t>(got));
            else if (got < 0 && errno == EAGAIN)
                break;
            else if (got == 0 || errno != EINTR)
                atEnd = true;
        }
        if (atEnd) {
            pipe->closeReadEnd();
        } else {
            ZEV_TRACE_DETAIL("A process %s started still holds its output", path.data());
            ZEVLeftoverOutput::take(pipe->releaseReadEnd(), path.data(), childId);
        }
    }
    trim(outputText);
    trim(errorText);
    if (processDescriptor >= 0) close(processDescriptor);
    processDescriptor = -1;
}

unsigned ZEVSystemCommand::stop() {
    ZEV_ENTRY("ZEVSystemCommand::stop", ZEV_PUBLIC);
    if (processId > 0) {
        ZEV_TRACE_FLOW("Waiting for process %i to finish", processId);
        while (!reaped()) {
            if (processDescriptor >= 0) {
                pump(-1);
            } else if (standardOutput.getReadEnd() != 0 || standardError.getReadEnd() != 0) {
                // No descriptor tells the end: it is looked for between reads.
                pump(50);
            } else if (reaped(true)) {
                break;
            }
        }
        release();
    }
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

unsigned ZEVSystemCommand::getOutput(RWCString* text) {
    ZEV_ENTRY("ZEVSystemCommand::getOutput", ZEV_PUBLIC);
    stop();
    ZEV_TRACE_FLOW("Standard output:\n%s", ZEVJavaProperty::traceableText(outputText.data()).data());
    if (text) text->append(outputText);
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

unsigned ZEVSystemCommand::getError(RWCString* text) {
    ZEV_ENTRY("ZEVSystemCommand::getError", ZEV_PUBLIC);
    stop();
    ZEV_TRACE_FLOW("Standard error:\n%s", ZEVJavaProperty::traceableText(errorText.data()).data());
    if (text) text->append(errorText);
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

RWCString ZEVSystemCommand::lastWords() const {
    std::string words = lastLine(errorText, MaxLastWords);
    if (words.empty()) words = lastLine(outputText, MaxLastWords);
    return RWCString(words.c_str());
}

int ZEVSystemCommand::finish() {
    ZEV_ENTRY("ZEVSystemCommand::finish", ZEV_PUBLIC);
    stop();
    // A failure is traced as an error: a child nobody waits for has no caller to answer it, and
    // a start the program refused (the server runs already) is to be seen.
    const unsigned bit = waitStatus != 0 ? TAV6_ERROR : TAV6_DETAIL;
    ZEV_TRACE_IF(bit, "%s", describeEnd(path.data(), waitStatus).data());
    if (errorText.length() > 0)
        ZEV_TRACE_IF(bit, "%s wrote on standard error (its last %u bytes at most):\n%s", path.data(), KeptBytes,
                     ZEVJavaProperty::traceableText(errorText.data()).data());
    ZEV_RETURN(waitStatus);
}

RWCString ZEVSystemCommand::describeEnd(const char* what, int waitStatus) {
    RWCString text(what ? what : "");
    if (waitStatus != -1 && WIFEXITED(waitStatus))
        return text + " ended with exit status " + std::to_string(WEXITSTATUS(waitStatus)).c_str();
    if (waitStatus != -1 && WIFSIGNALED(waitStatus))
        return text + " was ended by signal " + std::to_string(WTERMSIG(waitStatus)).c_str();
    return text + " ended in a way that is not known";
}

unsigned ZEVSystemCommand::runWatched(const char* dir, const char* prog, const std::vector<RWCString>& args,
                                      const Watcher& watcher, const std::function<void()>& started) {
    ZEV_ENTRY("ZEVSystemCommand::runWatched", ZEV_PUBLIC);
    auto* command = new ZEVSystemCommand(dir, prog, args);
    // Refused before the thread is asked for: the cause told is then the program's.
    if (checkRunnable(command->directory.data(), command->program.data()) != 0) {
        delete command;
        ZEV_RETURN(CannotRun);
    }
    // The thread first: a child nobody could watch would be left unreaped.
    auto* watch = new Watch;
    watch->command = command;
    watch->watcher = watcher;
    const int threadError = ZEVThread::startDetached(&watchChild, watch);
    if (threadError != 0) {
        ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::runWatched", __LINE__, "pthread_create",
                                      threadError);
        const RWCString path = command->path;
        delete command;
        delete watch;
        ZEV_RETURN(refused(path, "be watched", "no thread could be made for it: " + errorWords(threadError)));
    }
    if (command->start() != 0) {
        watch->tell(Watch::NothingRuns);
        ZEV_RETURN(CannotRun);
    }
    watch->processId = command->getProcessId();
    ZEV_TRACE_DETAIL("Started %s, process %i", command->path.data(), watch->processId);
    {
        WatchedChildren& children = watchedChildren();
        std::lock_guard<std::mutex> hold(children.mutex);
        watch->generation = children.generation;
        command->watchedRun = true;
        command->watchedGeneration = children.generation;
        children.running.push_back({watch->processId, command->path});
    }
    // The watcher is told only after `started` has run, even when the child ends first.
    struct Go {
        Watch* watch;
        ~Go() { watch->tell(Watch::Watching); }
    } go{watch};
    if (started) started();
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

std::vector<ZEVSystemCommand::Watched> ZEVSystemCommand::watched() {
    WatchedChildren& children = watchedChildren();
    std::lock_guard<std::mutex> hold(children.mutex);
    return children.running;
}

void ZEVSystemCommand::endWatching() {
    ZEV_ENTRY("ZEVSystemCommand::endWatching", ZEV_PUBLIC);
    {
        // Taken while no watcher tells: one telling now has ended once this is held.
        WatchedChildren& children = watchedChildren();
        std::lock_guard<std::mutex> hold(children.mutex);
        ++children.generation;
    }
    // A server's script outlives the agent, as the server does: it is left to end by itself.
    for (const Watched& child : watched())
        ZEV_TRACE_ALWAYS("%s (process %i) still runs at the shut-down: it is left running, and its end is not told",
                         child.path.data(), child.processId);
    for (const ZEVLeftoverOutput::Held& output : ZEVLeftoverOutput::heldOutputs())
        ZEV_TRACE_ALWAYS(
            "%s (process %i) has ended, but processes it started still hold its output: %s; they are left "
            "running",
            output.program.c_str(), output.processId, holdersText(output.holders).c_str());
}
