// Reads an application trace file line by line. The file is opened for reading without
// following a symbolic link and without blocking, and only when it is a regular file (a
// FIFO or a device named like a trace gives an error, never a hang). A line is read whole
// up to MaxLine bytes; the rest of a longer line is skipped (and traced), so one long record
// stays one record. A read that fails ends the reading there: the line it cut is not handed
// out, nor is anything after it until the reader starts again (reset, open), so a caller
// that meets the end asks failed() whether the file ended or its reading did.
//
// An open that fails keeps its errno for error(); rowsHeldBack() tells the failures that leave
// none to show (the file is gone, refused as a link, a FIFO or a device, or may not be read)
// from every other, which leaves a file with rows behind (the system had no descriptor or
// memory to spare, the disk failed, a network folder timed out or went stale).
//
// Ownership: the reader owns its descriptor and buffer and closes the file when it ends.
// Threads: one reader belongs to one caller; no lock.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

class ZEVTraceFileReader {
public:
    static constexpr std::size_t MaxLine = 1024 * 1024;

    ZEVTraceFileReader() = default;
    ~ZEVTraceFileReader() { close(); }
    ZEVTraceFileReader(const ZEVTraceFileReader&) = delete;
    ZEVTraceFileReader& operator=(const ZEVTraceFileReader&) = delete;

    // False, with errno set (EINVAL for a file that is not regular), when it cannot be
    // opened; `status` then holds nothing.
    bool open(const char* path, struct stat* status = nullptr);
    // Whether a file that could not be opened, or whose status could not be taken, with this
    // errno may be there all the same, rows and all: every error but those that leave nothing
    // to read (ZEVTraceFileError::nothingToRead); 0, no error, holds nothing back.
    static bool rowsHeldBack(int errorNumber);
    bool isOpen() const { return fd >= 0; }
    // The next line without its new-line; `ended` tells whether a new-line closed it. False
    // at the end of the file, and from a failed read on (the line it cut included).
    bool readLine(std::string& line, bool& ended);
    // Back to the start of the file, a failed read forgotten.
    void reset();
    void close();
    // Bytes of the last line read that were beyond MaxLine.
    std::size_t skipped() const { return skippedBytes; }
    // Whether a read failed since the file was opened or reset.
    bool failed() const { return readError != 0; }
    // The errno of the failed read, else of the last open that failed; 0 without either.
    int error() const { return readError ? readError : openError; }
    // Message 30 for the failed read: "read" and the file's path, and its error's text, as
    // every failing call of the agent is reported (`file`, `function` and `line` name the
    // caller's place).
    void reportFailure(const char* file, const char* function, int line) const;

private:
    bool fill();

    int fd = -1;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t filled = 0;
    std::size_t skippedBytes = 0;
    int readError = 0;
    int openError = 0;
    std::string path;
};
