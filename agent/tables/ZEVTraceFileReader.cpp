/*
 * Reads a trace file line by line through a single 64 KiB buffer. open rejects anything that is
 * not a regular file, and only a successful open sizes the buffer. readLine copies bytes up to
 * each new-line and calls fill whenever the buffer runs out. fill records a failing read in
 * readError, which stops every later readLine until reset or open clears it. reportFailure logs
 * that error with the path that open keeps.
 */
#include "agent/tables/ZEVTraceFileReader.h"

#include "agent/appserver/ZEVTraceFileError.h"
#include "agent/runtime/ZEVPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ZEVTraceFileReader::open(const char* name, struct stat* status) {
    close();
    path.assign(name);
    // O_NONBLOCK lets a FIFO open at once instead of waiting for a writer; the S_ISREG test below
    // then rejects it.
    const int opened = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        openError = errno;
        return false;
    }
    struct stat own;
    struct stat* into = status ? status : &own;
    // A status that cannot be taken keeps its cause: a failing disk is no file of another kind.
    const int statusError = fstat(opened, into) != 0 ? errno : !S_ISREG(into->st_mode) ? EINVAL : 0;
    if (statusError) {
        ::close(opened);
        errno = openError = statusError;
        return false;
    }
    fd = opened;
    buffer.resize(64 * 1024);
    return true;
}

bool ZEVTraceFileReader::fill() {
    begin = filled = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            filled = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        // A negative result with errno 0 is still kept as EIO, so failed() turns true. A result of
        // 0 bytes is the end of the file and leaves readError at 0.
        if (got < 0) readError = errno ? errno : EIO;
        return false;
    }
}

bool ZEVTraceFileReader::readLine(std::string& line, bool& ended) {
    line.clear();
    ended = false;
    skippedBytes = 0;
    if (fd < 0 || readError) return false;
    bool any = false;
    for (;;) {
        if (begin == filled && !fill()) {
            // A last line without a new-line is still returned true, with ended left false. After
            // a failed read, the partial line is dropped instead.
            if (readError) line.clear();
            return any && !readError;
        }
        any = true;
        const char* start = buffer.data() + begin;
        const std::size_t left = filled - begin;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', left));
        const std::size_t piece = newline ? static_cast<std::size_t>(newline - start) : left;
        // line never grows past MaxLine, so room cannot wrap below zero. With MaxLine - 10 bytes
        // already held and a 30-byte piece, 10 bytes are appended and 20 are counted in
        // skippedBytes.
        const std::size_t room = MaxLine - line.size();
        line.append(start, piece < room ? piece : room);
        if (piece > room) skippedBytes += piece - room;
        begin += newline ? piece + 1 : piece;
        if (newline) {
            ended = true;
            return true;
        }
    }
}

void ZEVTraceFileReader::reset() {
    if (fd >= 0) lseek(fd, 0, SEEK_SET);
    begin = filled = 0;
    readError = 0;
}

void ZEVTraceFileReader::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    begin = filled = 0;
    readError = 0;
    openError = 0;
}

bool ZEVTraceFileReader::rowsHeldBack(int errorNumber) {
    // Only what is known to leave nothing to read may answer as whole: an error nobody foresaw
    // (a network folder that timed out or went stale) has kept the file's rows from the answer.
    return errorNumber != 0 && !ZEVTraceFileError::nothingToRead(errorNumber);
}

void ZEVTraceFileReader::reportFailure(const char* file, const char* function, int line) const {
    ZEVPipe::logSystemCallFailure(file, function, line, ("read " + path).c_str(), readError);
}
