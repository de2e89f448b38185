// What the agent asks of the host operating system, answered on Linux: the CPU time a process has
// used, the number of processors and the node name.
#pragma once

#include <string>

enum HOST_Status {
    HOST_OK = 0,
    HOST_OPEN_FAILED = 1,     // the process's stat file could not be opened (errorNumber set)
    HOST_READ_FAILED = 2,     // a read failed (errorNumber set)
    HOST_END_OF_FILE = 3,     // the file was empty
    HOST_OTHER_PROCESS = 4,   // the file holds another process's record, or is not a stat record
};

struct HOST_CPUTimes {
    long long userMillis = 0;
    long long systemMillis = 0;
    int errorNumber = 0;      // errno of the failed call
    std::string path;         // the file that was read, e.g. /proc/1234/stat
    std::string record;       // what was read from it, for traces
};

// User and system CPU time of process `pid` from <procRoot>/<pid>/stat. The record is accepted
// only when its process id is `pid`. `procRoot` defaults to /proc (tests point it elsewhere).
HOST_Status HOST_ProcessCPUTimes(long pid, HOST_CPUTimes* out, const char* procRoot = "/proc");

// Processors online, or 0 when unknown.
int HOST_ProcessorCount();

// The node name from uname; false (and `out` unchanged) when uname fails.
bool HOST_NodeName(std::string& out);
