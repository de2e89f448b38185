#pragma once
// Where the console keeps an answer between making it and sending it: records (text ending in
// a line end) appended one by one, read back once, in order. Up to its bound they stay in
// memory; whatever passes the bound is written to a temporary file that has no name (made in
// TMPDIR, else /tmp, mode 0600, gone when the spool goes), so an answer holds at most about
// twice its bound of memory whatever its size, and a client that reads slowly or not at all
// costs the agent that much and some disk. When no such file can be made or written the
// records stay in memory: the answer is still whole, only not bounded (the trace says so).
//
// Appending never waits on anything but the local disk, so rows may be appended under the
// locks of the sources they come from. One spool belongs to one thread; nothing here locks.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class ConsoleSpool {
public:
    static const std::size_t DefaultBound = 256 * 1024;

    explicit ConsoleSpool(std::size_t bound = DefaultBound) : bound_(bound ? bound : 1) {}
    ~ConsoleSpool();
    ConsoleSpool(const ConsoleSpool&) = delete;
    ConsoleSpool& operator=(const ConsoleSpool&) = delete;

    // Where the next record is appended; call Ended once it holds the whole record with its
    // line end.
    std::string& Tail() { return tail_; }
    void Ended();

    // Hands every record, without its line end, to `each` in the order appended; false when
    // `each` answered false or the file could not be read back.
    bool ForEach(const std::function<bool(std::string_view record)>& each) const;

    // Bytes written to the file so far (0 while everything fits in memory).
    std::size_t Spilled() const { return spilled_; }

    // A temporary file as a spool makes it, for another part of an answer that keeps what
    // passes its bound on disk: read-write, close-on-exec, mode 0600, no name left behind.
    // -1 (errno set) when none can be made; the caller closes it.
    static int OpenTemporaryFile();

private:
    bool spill();

    const std::size_t bound_;
    std::string tail_;
    int fd_ = -1;
    bool fileFailed_ = false;
    std::size_t spilled_ = 0;
};
