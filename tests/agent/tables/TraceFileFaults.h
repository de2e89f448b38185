// Makes the calls that open, examine, read or remove one trace file, or open and list one
// folder, fail as the system fails them (a failing disk, no descriptor or memory to spare, a
// file gone, a read-only folder), with no fault switch in the product: the test program that
// links TraceFileFaults.cpp has open, fstat, lstat, read, unlink, opendir and readdir of its
// own, which stand in front of the C library's for the whole program and pass every call on
// unchanged unless armed.
//
// One arming at a time, made and ended by the test's thread while no request runs; the
// calls themselves may come from any thread.
#pragma once

#include <cerrno>
#include <string>

namespace TraceFileFaults {

enum Call {
    Read,        // every read of the file at the path that starts at byte `from` or later fails
    ReadDir,     // every readdir of the folder at the path fails once `from` entries came ("."
                 // and ".." count)
    Open,        // every open of the file at the path fails once `from` opens of it came
    OpenDir,     // every opendir of the folder at the path fails once `from` came
    Status,      // every fstat of a descriptor of the file at the path fails once `from` came
    LinkStatus,  // every lstat of the path fails once `from` came
    Unlink,      // every unlink of the path fails once `from` came (the file stays)
};

// The call fails as said, with errno `error`, while the scope lives.
class Failing {
public:
    Failing(Call call, const std::string& path, long long from, int error = EIO);
    ~Failing();
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
};

// The calls failed since the last arming.
int failures();

}  // namespace TraceFileFaults
