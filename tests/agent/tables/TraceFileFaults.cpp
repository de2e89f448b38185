// The program's own read and readdir (TraceFileFaults.h). A call is failed only while an
// arming stands and the call's descriptor is the armed file or folder, as the system names
// it (/proc/self/fd); every other call goes to the next definition (the sanitizer's, else
// the C library's) unchanged.

// These definitions replace the C library's functions: no header may make them inline.
#undef _FORTIFY_SOURCE

#include "TraceFileFaults.h"

#include "tests/support/Interposed.h"

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Nothing, or the armed call plus one.
constexpr int Nothing = 0;
std::atomic<int> armed{Nothing};
// Written only while nothing is armed, read only while something is.
char armedPath[PATH_MAX];
long long armedFrom = 0;
std::atomic<int> listed{0};
std::atomic<int> failed{0};

// The file or folder the program knows as `path`, as the system names an open one.
void arm(int what, const std::string& path, long long from) {
    armed.store(Nothing, std::memory_order_release);
    if (!realpath(path.c_str(), armedPath)) snprintf(armedPath, sizeof armedPath, "%s", path.c_str());
    armedFrom = from;
    listed.store(0);
    failed.store(0);
    armed.store(what, std::memory_order_release);
}

bool isArmed(TraceFileFaults::Call call, int fd) {
    if (armed.load(std::memory_order_acquire) != call + 1 || fd < 0) return false;
    char target[PATH_MAX];
    return zevtest::descriptorPath(fd, target, sizeof target) && strcmp(target, armedPath) == 0;
}

using Read = ssize_t (*)(int, void*, size_t);
using ReadDir = struct dirent* (*)(DIR*);
std::atomic<Read> realRead{nullptr};
std::atomic<ReadDir> realReadDir{nullptr};

}  // namespace

extern "C" ssize_t read(int fd, void* into, size_t size) {
    if (isArmed(TraceFileFaults::Read, fd)) {
        const int saved = errno;
        const off_t at = lseek(fd, 0, SEEK_CUR);
        errno = saved;
        if (at >= armedFrom) {
            ++failed;
            errno = EIO;
            return -1;
        }
    }
    Read real = zevtest::nextDefinition(realRead, "read");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, into, size);
}

extern "C" struct dirent* readdir(DIR* folder) {
    if (isArmed(TraceFileFaults::ReadDir, dirfd(folder)) && listed++ >= armedFrom) {
        ++failed;
        errno = EIO;
        return nullptr;
    }
    ReadDir real = zevtest::nextDefinition(realReadDir, "readdir");
    if (!real) {
        errno = ENOSYS;
        return nullptr;
    }
    return real(folder);
}

namespace TraceFileFaults {

Failing::Failing(Call call, const std::string& path, long long from) { arm(call + 1, path, from); }
Failing::~Failing() { armed.store(Nothing, std::memory_order_release); }

int failures() { return failed.load(); }

}  // namespace TraceFileFaults
