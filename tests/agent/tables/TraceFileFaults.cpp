// The program's own open, fstat, lstat, read, unlink, opendir and readdir (TraceFileFaults.h).
// A call is failed only while an arming of it stands and the call is about the armed file or
// folder, as the system names it (realpath for a path, /proc/self/fd for a descriptor); every
// other call goes to the next definition (the sanitizer's, else the C library's) unchanged.

// These definitions replace the C library's functions: no header may make them inline.
#undef _FORTIFY_SOURCE

#include "TraceFileFaults.h"

#include "tests/support/Interposed.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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
int armedError = EIO;
std::atomic<long long> seen{0};
std::atomic<int> failed{0};

// The file or folder the program knows as `path`, as the system names an open one.
void arm(int what, const std::string& path, long long from, int error) {
    armed.store(Nothing, std::memory_order_release);
    if (!realpath(path.c_str(), armedPath)) snprintf(armedPath, sizeof armedPath, "%s", path.c_str());
    armedFrom = from;
    armedError = error;
    seen.store(0);
    failed.store(0);
    armed.store(what, std::memory_order_release);
}

bool callArmed(TraceFileFaults::Call call) { return armed.load(std::memory_order_acquire) == call + 1; }

bool isArmed(TraceFileFaults::Call call, int fd) {
    if (!callArmed(call) || fd < 0) return false;
    char target[PATH_MAX];
    return zevtest::descriptorPath(fd, target, sizeof target) && strcmp(target, armedPath) == 0;
}

bool isArmed(TraceFileFaults::Call call, const char* path) {
    if (!callArmed(call) || !path) return false;
    const int saved = errno;
    char target[PATH_MAX];
    const bool named = realpath(path, target) ? strcmp(target, armedPath) == 0 : strcmp(path, armedPath) == 0;
    errno = saved;
    return named;
}

// Whether this call about the armed target is one to fail (the `from` before it pass): then
// errno is set.
bool failsNow() {
    if (seen++ < armedFrom) return false;
    ++failed;
    errno = armedError;
    return true;
}

using Read = ssize_t (*)(int, void*, size_t);
using ReadDir = struct dirent* (*)(DIR*);
using Open = int (*)(const char*, int, ...);
using OpenDir = DIR* (*)(const char*);
using Status = int (*)(int, struct stat*);
using LinkStatus = int (*)(const char*, struct stat*);
using Unlink = int (*)(const char*);
std::atomic<Read> realRead{nullptr};
std::atomic<ReadDir> realReadDir{nullptr};
std::atomic<Open> realOpen{nullptr};
std::atomic<OpenDir> realOpenDir{nullptr};
std::atomic<Status> realStatus{nullptr};
std::atomic<LinkStatus> realLinkStatus{nullptr};
std::atomic<Unlink> realUnlink{nullptr};

}  // namespace

extern "C" ssize_t read(int fd, void* into, size_t size) {
    if (isArmed(TraceFileFaults::Read, fd)) {
        const int saved = errno;
        const off_t at = lseek(fd, 0, SEEK_CUR);
        errno = saved;
        if (at >= armedFrom) {
            ++failed;
            errno = armedError;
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
    if (isArmed(TraceFileFaults::ReadDir, dirfd(folder)) && failsNow()) return nullptr;
    ReadDir real = zevtest::nextDefinition(realReadDir, "readdir");
    if (!real) {
        errno = ENOSYS;
        return nullptr;
    }
    return real(folder);
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // A mode comes only with these flags (O_TMPFILE holds O_DIRECTORY's bit as well).
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (isArmed(TraceFileFaults::Open, path) && failsNow()) return -1;
    Open real = zevtest::nextDefinition(realOpen, "open");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, flags, mode);
}

extern "C" DIR* opendir(const char* path) {
    if (isArmed(TraceFileFaults::OpenDir, path) && failsNow()) return nullptr;
    OpenDir real = zevtest::nextDefinition(realOpenDir, "opendir");
    if (!real) {
        errno = ENOSYS;
        return nullptr;
    }
    return real(path);
}

extern "C" int fstat(int fd, struct stat* status) noexcept {
    if (isArmed(TraceFileFaults::Status, fd) && failsNow()) return -1;
    Status real = zevtest::nextDefinition(realStatus, "fstat");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, status);
}

extern "C" int lstat(const char* path, struct stat* status) noexcept {
    if (isArmed(TraceFileFaults::LinkStatus, path) && failsNow()) return -1;
    LinkStatus real = zevtest::nextDefinition(realLinkStatus, "lstat");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, status);
}

extern "C" int unlink(const char* path) noexcept {
    if (isArmed(TraceFileFaults::Unlink, path) && failsNow()) return -1;
    Unlink real = zevtest::nextDefinition(realUnlink, "unlink");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path);
}

namespace TraceFileFaults {

Failing::Failing(Call call, const std::string& path, long long from, int error) { arm(call + 1, path, from, error); }
Failing::~Failing() { armed.store(Nothing, std::memory_order_release); }

int failures() { return failed.load(); }

}  // namespace TraceFileFaults
