// Reads an application trace file line by line. The file is opened for reading without
// following a symbolic link and without blocking, and only when it is a regular file (a
// FIFO or a device named like a trace gives an error, never a hang). A line is read whole
// up to MaxLine bytes; the rest of a longer line is skipped (and traced), so one long record
// stays one record.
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
    bool isOpen() const { return fd >= 0; }
    // The next line without its new-line; `ended` tells whether a new-line closed it. False
    // at the end of the file (or on a read error) when nothing was read.
    bool readLine(std::string& line, bool& ended);
    // Back to the start of the file.
    void reset();
    void close();
    // Bytes of the last line read that were beyond MaxLine.
    std::size_t skipped() const { return skippedBytes; }
    bool failed() const { return readError; }

private:
    bool fill();

    int fd = -1;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t filled = 0;
    std::size_t skippedBytes = 0;
    bool readError = false;
};
