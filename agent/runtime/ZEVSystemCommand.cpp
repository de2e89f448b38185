#include "agent/runtime/ZEVSystemCommand.h"

#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

ZEV_TRACE_UNIT("ZEVCSYCO");

namespace {
// Writes the text with write(2) alone: the child of a multi-threaded process may only use
// async-signal-safe calls, so it never goes through the message log or the trace.
void childReport(int fd, const char* prefix, int errorNumber) {
    char number[16];
    int pos = static_cast<int>(sizeof number);
    unsigned value = static_cast<unsigned>(errorNumber < 0 ? -errorNumber : errorNumber);
    do {
        number[--pos] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && pos > 0);
    ssize_t ignored = write(fd, prefix, std::strlen(prefix));
    ignored = write(fd, number + pos, sizeof number - static_cast<std::size_t>(pos));
    ignored = write(fd, "\n", 1);
    (void)ignored;
}

// What a child does between fork and execv. Everything is prepared before fork: the child only
// calls async-signal-safe functions.
struct ChildSetUp {
    const char* path;
    char* const* argv;
    const char* directory;
    // The descriptor that becomes standard input, output and error; -1 keeps the inherited one.
    int standard[3];
    // The parent's ends of pipes, which the child must not hold; -1 for none.
    int parentEnds[2];
    // Where a failed dup2 or execv is reported (its text and errno), before the child ends
    // with 127. Every other descriptor the child holds is close-on-exec.
    int reportDescriptor;
    void (*report)(int fd, const char* text, int errorNumber);
    const char* dupFailure;
    const char* execFailure;
};

[[noreturn]] void runChild(const ChildSetUp& child) {
    // The agent's threads block the stop signals; the program starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    for (int fd : child.parentEnds)
        if (fd >= 0)
            close(fd);
    for (int target = 0; target < 3; ++target) {
        if (child.standard[target] >= 0 && dup2(child.standard[target], target) < 0) {
            child.report(child.reportDescriptor, child.dupFailure, errno);
            _exit(127);
        }
    }
    if (chdir(child.directory) != 0) {
        // The program path does not depend on the working directory; run it anyway.
    }
    execv(child.path, child.argv);
    child.report(child.reportDescriptor, child.execFailure, errno);
    _exit(127);
}

int decodeStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
}  // namespace

namespace {

// The parameter file may name WebSphere's folders relative to the agent's working directory,
// like every other file the agent reads; the child changes into its folder before it runs the
// program, so the folder is made absolute here, in the agent.
RWCString absoluteFolder(const char* dir) {
    if (!dir || !*dir || dir[0] == '/') return RWCString(dir ? dir : "");
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) return RWCString(dir);
    return RWCString(here) + "/" + dir;
}

}  // namespace

ZEVSystemCommand::ZEVSystemCommand(const char* dir, const char* prog, const char* args)
    : processId(0), directory(absoluteFolder(dir)), program(prog ? prog : ""),
      arguments(args ? args : ""), vectorGiven(false), outputRc(ZEVReturnCode::Success),
      errorRc(ZEVReturnCode::Success), started(0), exitStatus(-1), waitStatus(-1) {
    ZEV_ENTRY("ZEVSystemCommand::ZEVSystemCommand", ZEV_MINOR);
}

ZEVSystemCommand::ZEVSystemCommand(const char* dir, const char* prog, const std::vector<RWCString>& args)
    : processId(0), directory(absoluteFolder(dir)), program(prog ? prog : ""), argumentVector(args),
      vectorGiven(true), outputRc(ZEVReturnCode::Success), errorRc(ZEVReturnCode::Success), started(0),
      exitStatus(-1), waitStatus(-1) {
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

int ZEVSystemCommand::programAllowed() {
    ZEV_ENTRY("ZEVSystemCommand::programAllowed", ZEV_MINOR);
    if (!isValidProgramName(program.data()) || directory.isNull() ||
        directory.length() != std::strlen(directory.data())) {
        ZEV_TRACE_ERROR("Program name refused: %s", program.data());
        ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::start", __LINE__, "execv",
                                      EINVAL);
        return 0;
    }
    return 1;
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
    const unsigned failed = ZEVReturnCode::UnableStartNewProcess;
    if (started || !programAllowed())
        ZEV_RETURN(failed);
    int outWrite = standardOutput.getWriteEnd();
    int errWrite = standardError.getWriteEnd();
    int outRead = standardOutput.getReadEnd();
    int errRead = standardError.getReadEnd();
    if (outWrite == 0 || errWrite == 0 || outRead == 0 || errRead == 0)
        ZEV_RETURN(failed);

    RWCString path = directory + "/" + program;
    ZEV_TRACE_FLOW("%s>%s", directory.data(), path.data());

    // Everything the child needs is made here: after fork it may not allocate.
    std::vector<RWCString> texts;
    std::vector<char*> argv;
    childArguments(texts, argv);
    RWCString execFailure = "Unable to run " + path + ": execv failed, errno=";
    const char* dupFailure = "Unable to set up the child's output: dup2 failed, errno=";
    ZEV_TRACE_FLOW("Std Output <%i,%i> Std Error <%i,%i>", outWrite, 1, errWrite, 2);

    // The write ends are close-on-exec: after execv the child holds them only as 1 and 2.
    const ChildSetUp setUp{path.data(), argv.data(), directory.data(), {-1, outWrite, errWrite},
                           {outRead, errRead},  errWrite,   &childReport,      dupFailure,
                           execFailure.data()};

    started = 1;
    pid_t pid = fork();
    if (pid == 0)
        runChild(setUp);
    if (pid < 0) {
        processId = -1;
        ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::start", __LINE__, "fork",
                                      errno);
        ZEV_RETURN(failed);
    }
    processId = static_cast<int>(pid);
    ZEV_TRACE_FLOW("Parent continues");
    // Only the child and its descendants hold the write ends now, so end of file comes
    // when they have all closed them.
    standardOutput.closeWriteEnd();
    standardError.closeWriteEnd();
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

void ZEVSystemCommand::pump(int timeoutMs) {
    struct Stream {
        ZEVPipe* pipe;
        RWCString* text;
        unsigned* rc;
    } streams[2] = {{&standardOutput, &outputText, &outputRc},
                    {&standardError, &errorText, &errorRc}};
    struct pollfd fds[2];
    Stream* owners[2];
    nfds_t count = 0;
    for (Stream& stream : streams) {
        // A pipe still holding its write end belongs to a child not started: nothing comes.
        if (stream.pipe->getReadEnd() != 0 && stream.pipe->getWriteEnd() == 0) {
            fds[count].fd = stream.pipe->getReadEnd();
            fds[count].events = POLLIN;
            fds[count].revents = 0;
            owners[count] = &stream;
            ++count;
        }
    }
    if (count == 0)
        return;
    int ready = poll(fds, count, timeoutMs);
    if (ready <= 0)
        return;  // timeout, or EINTR: the caller loops
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        Stream& stream = *owners[i];
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            stream.text->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            stream.pipe->closeReadEnd();
        } else if (errno != EINTR && errno != EAGAIN) {
            ZEVPipe::logSystemCallFailure(__FILE__, "ZEVSystemCommand::pump", __LINE__, "read",
                                          errno);
            *stream.rc = ZEVReturnCode::BrokenPipe;
            stream.pipe->closeReadEnd();
        }
    }
}

void ZEVSystemCommand::collect() {
    while ((standardOutput.getReadEnd() != 0 && standardOutput.getWriteEnd() == 0) ||
           (standardError.getReadEnd() != 0 && standardError.getWriteEnd() == 0))
        pump(-1);
}

unsigned ZEVSystemCommand::stop() {
    ZEV_ENTRY("ZEVSystemCommand::stop", ZEV_PUBLIC);
    if (processId > 0) {
        ZEV_TRACE_FLOW("Waiting for process %i to finish", processId);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(processId, &status, WNOHANG);
            if (done == processId) {
                exitStatus = decodeStatus(status);
                waitStatus = status;
                break;
            }
            if (done < 0 && errno != EINTR)
                break;  // no such child any more (reaped elsewhere)
            if (done == 0) {
                bool draining = (standardOutput.getReadEnd() != 0) ||
                                (standardError.getReadEnd() != 0);
                if (draining) {
                    // Keep the pipes moving while the child runs, so it cannot block on a
                    // full pipe while we wait for it; what it wrote is kept for the getters.
                    pump(50);
                } else {
                    done = waitpid(processId, &status, 0);
                    if (done == processId) {
                        exitStatus = decodeStatus(status);
                        waitStatus = status;
                        break;
                    }
                    if (done < 0 && errno != EINTR)
                        break;
                }
            }
        }
        processId = 0;
    }
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

unsigned ZEVSystemCommand::getOutput(RWCString* text) {
    ZEV_ENTRY("ZEVSystemCommand::getOutput", ZEV_PUBLIC);
    collect();
    ZEV_TRACE_FLOW("Standard output:\n%s", ZEVJavaProperty::traceableText(outputText.data()).data());
    if (text)
        text->append(outputText);
    outputText = RWCString();
    unsigned rc = outputRc;
    ZEV_RETURN(rc);
}

unsigned ZEVSystemCommand::getError(RWCString* text) {
    ZEV_ENTRY("ZEVSystemCommand::getError", ZEV_PUBLIC);
    collect();
    ZEV_TRACE_FLOW("Standard error:\n%s", ZEVJavaProperty::traceableText(errorText.data()).data());
    if (text)
        text->append(errorText);
    errorText = RWCString();
    unsigned rc = errorRc;
    ZEV_RETURN(rc);
}

int ZEVSystemCommand::finish() {
    ZEV_ENTRY("ZEVSystemCommand::finish", ZEV_PUBLIC);
    stop();
    RWCString error;
    getError(&error);
    const RWCString path = directory + "/" + program;
    // A failure is traced as an error: a child nobody waits for has no caller to answer it, and
    // a start the program refused (the server runs already) is to be seen.
    const unsigned bit = waitStatus != 0 ? TAV6_ERROR : TAV6_DETAIL;
    ZEV_TRACE_IF(bit, "%s", describeEnd(path.data(), waitStatus).data());
    if (error.length() > 0)
        ZEV_TRACE_IF(bit, "%s wrote on standard error:\n%s", path.data(), error.data());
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

namespace {
std::atomic<int> watched{0};
}  // namespace

unsigned ZEVSystemCommand::runWatched(const char* dir, const char* prog, const std::vector<RWCString>& args,
                                      const Watcher& watcher) {
    ZEV_ENTRY("ZEVSystemCommand::runWatched", ZEV_PUBLIC);
    auto* command = new ZEVSystemCommand(dir, prog, args);
    const unsigned rc = command->start();
    if (rc != 0) {
        delete command;
        ZEV_RETURN(rc);
    }
    ZEV_TRACE_DETAIL("Started %s/%s, process %i", command->directory.data(), command->program.data(),
                     command->getProcessId());
    ++watched;
    std::thread([command, watcher] {
        const int status = command->finish();
        delete command;
        if (watcher)
            watcher(status);
        --watched;
    }).detach();
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

int ZEVSystemCommand::watchedRunning() { return watched.load(); }
