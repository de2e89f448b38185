// Makes the reads of one trace file, or the listing of one folder, fail as a failing disk
// fails them (EIO), with no fault switch in the product: the test program that links
// TraceFileFaults.cpp has read and readdir of its own, which stand in front of the C
// library's for the whole program and pass every call on unchanged unless armed.
//
// One arming at a time, made and ended by the test's thread while no request runs; the
// calls themselves may come from any thread.
#pragma once

#include <string>

namespace TraceFileFaults {

enum Call {
    Read,    // every read of the file at the path that starts at byte `from` or later fails
    ReadDir  // every readdir of the folder at the path fails once `from` entries came ("." and
             // ".." count)
};

// The call fails as said while the scope lives.
class Failing {
public:
    Failing(Call call, const std::string& path, long long from);
    ~Failing();
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
};

// The calls failed since the last arming.
int failures();

}  // namespace TraceFileFaults
