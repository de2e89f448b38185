/*
 * Wraps one pipe whose ends are close-on-exec and never 0, 1 or 2. It reads the pipe to end of
 * file into a string, writes a whole string with SIGPIPE held back, and closes each end. A value
 * of 0 marks an end as closed or never opened, and every method checks it, so after a failed
 * constructor reads and writes answer BrokenPipe. Failed system calls are logged through the
 * environment's log when there is one.
 */
#include "agent/runtime/ZEVPipe.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCPIPE");

namespace {
// Moves a descriptor that landed on 0, 1 or 2 (possible when the process runs with its
// standard descriptors closed) above them, keeping close-on-exec.
int aboveStandardDescriptors(int fd) {
    if (fd > 2)
        return fd;
    // Gives the lowest free descriptor at or above 3 (for example 1 becomes 3 when 3 is free). The
    // original is closed either way, and errno from the dup survives that close.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}
}  // namespace

void ZEVPipe::logSystemCallFailure(const char* file, const char* function, int line,
                                   const char* call, int errorNumber) {
    std::string text = ZEVGetLastErrorText(errorNumber);
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    // Without an environment or a log the failure goes unrecorded.
    const ZEV_Log* log = environment ? environment->getLog() : nullptr;
    if (log)
        log->LogMessage(file, function, line, 30, call, text.c_str());
}

ZEVPipe::ZEVPipe() : writeEnd(0), readEnd(0) {
    ZEV_ENTRY("ZEVPipe::ZEVPipe", ZEV_MINOR);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        logSystemCallFailure(__FILE__, "ZEVPipe::ZEVPipe", __LINE__, "pipe", errno);
        return;
    }
    // Both ends are moved because 0 means "closed" here: an end left on descriptor 0 would never
    // be read, written or closed.
    int readFd = aboveStandardDescriptors(fds[0]);
    int writeFd = aboveStandardDescriptors(fds[1]);
    // On a failed move the end that did move is closed and both members stay 0; `saved` keeps the
    // errno before those closes can change it.
    if (readFd < 0 || writeFd < 0) {
        int saved = errno;
        if (readFd >= 0)
            close(readFd);
        if (writeFd >= 0)
            close(writeFd);
        logSystemCallFailure(__FILE__, "ZEVPipe::ZEVPipe", __LINE__, "pipe", saved);
        return;
    }
    readEnd = readFd;
    writeEnd = writeFd;
    ZEV_TRACE_FLOW("Pipe: Write end <%i> Read end <%i>", writeEnd, readEnd);
}

ZEVPipe::~ZEVPipe() {
    ZEV_ENTRY("ZEVPipe::~ZEVPipe", ZEV_MINOR);
    closeReadEnd();
    closeWriteEnd();
}

unsigned ZEVPipe::Read(RWCString* text) {
    ZEV_ENTRY("ZEVPipe::Read", ZEV_PUBLIC);
    if (readEnd == 0)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::BrokenPipe));
    // Asked once, so the per-byte trace and the closing dump agree for the whole read.
    bool traceBytes = ZEV_TRACE_ON(TAV6_FLOW);
    ZEV_TRACE_FLOW("Reading from pipe <%i>", readEnd);
    RWCString received;
    unsigned rc = ZEVReturnCode::Success;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(readEnd, buffer, sizeof buffer);
        // End of file comes only once every write end is closed, this object's own included; until
        // then read blocks.
        if (count == 0)
            break;
        if (count < 0) {
            // An interrupted read is retried; any other error ends the loop with what has arrived
            // so far.
            if (errno == EINTR)
                continue;
            logSystemCallFailure(__FILE__, "ZEVPipe::Read", __LINE__, "read", errno);
            rc = ZEVReturnCode::BrokenPipe;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
        if (traceBytes) {
            for (ssize_t i = 0; i < count; ++i)
                ZEV_TRACE_ALWAYS("<%c>", buffer[i]);
        }
    }
    // Appends rather than replaces, even after a failed read; a null `text` discards the bytes.
    if (text)
        text->append(received);
    if (traceBytes) {
        ZEV_TRACE_ALWAYS("Message read from pipe %i follows:", readEnd);
        TAV6_Dump(&zevTraceBlock_, __LINE__, received.data(), received.length(), "");
    }
    ZEV_RETURN(rc);
}

unsigned ZEVPipe::Write(const RWCString* text) {
    ZEV_ENTRY("ZEVPipe::Write", ZEV_PUBLIC);
    if (writeEnd == 0)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::BrokenPipe));
    // A null `text` writes nothing and answers Success, since the loop never runs.
    const char* data = text ? text->data() : "";
    std::size_t length = text ? text->length() : 0;
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        ZEV_TRACE_ALWAYS("Message written to pipe %i follows:", writeEnd);
        TAV6_Dump(&zevTraceBlock_, __LINE__, data, length, "");
    }

    // A reader that is gone would raise SIGPIPE and end the whole agent: hold the signal
    // back on this thread for the write, and take away one that the write left pending.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    // A SIGPIPE pending before the write is not this write's, so it is left in place below.
    bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;

    unsigned rc = ZEVReturnCode::Success;
    int failure = 0;
    std::size_t done = 0;
    // write may take fewer bytes than asked; `done` advances until all `length` bytes are out.
    while (done < length) {
        ssize_t count = write(writeEnd, data + done, length - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            rc = ZEVReturnCode::BrokenPipe;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    // A zero timeout takes the pending SIGPIPE away without waiting, so it cannot fire once the
    // old mask returns.
    if (failure == EPIPE && !wasPending) {
        struct timespec none = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    // The mask is restored before logging, and on every road out of the write.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failure)
        logSystemCallFailure(__FILE__, "ZEVPipe::Write", __LINE__, "write", failure);
    ZEV_RETURN(rc);
}

unsigned ZEVPipe::closeReadEnd() {
    ZEV_ENTRY("ZEVPipe::closeReadEnd", ZEV_PUBLIC);
    ZEV_RETURN(destroy(&readEnd));
}

// Hands the descriptor to the caller without closing it; the destructor then leaves it alone.
int ZEVPipe::releaseReadEnd() {
    const int end = readEnd;
    readEnd = 0;
    return end;
}

unsigned ZEVPipe::closeWriteEnd() {
    ZEV_ENTRY("ZEVPipe::closeWriteEnd", ZEV_PUBLIC);
    ZEV_RETURN(destroy(&writeEnd));
}

unsigned ZEVPipe::destroy(int* end) {
    ZEV_ENTRY("ZEVPipe::destroy", ZEV_PUBLIC);
    // A null pointer or an end already 0 is treated as closed, so closing twice is harmless.
    if (!end || *end == 0)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
    ZEV_TRACE_FLOW("Destroy pipe %i at address %p", *end, static_cast<void*>(end));
    unsigned rc = ZEVReturnCode::Success;
    // The descriptor is released even when close reports an error: retrying could close a
    // descriptor that another thread has been given meanwhile.
    if (close(*end) != 0) {
        logSystemCallFailure(__FILE__, "ZEVPipe::destroy", __LINE__, "close", errno);
        rc = ZEVReturnCode::BrokenPipe;
    }
    *end = 0;
    ZEV_RETURN(rc);
}
