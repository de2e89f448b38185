// The program's own fdopen (FullTemporaryFolder.h). A stream of a file of the armed folder is
// one of fopencookie's, whose writes go to /dev/full; every other stream is the next
// definition's (the sanitizer's, else the C library's).

// This definition replaces the C library's function: no header may make it inline.
#undef _FORTIFY_SOURCE

#include "FullTemporaryFolder.h"

#include "tests/support/Interposed.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> armed{false};
// Written only while nothing is armed, read only while something is.
char armedFolder[PATH_MAX];
std::string armedPrefix;
std::string armedSuffix;
int armedPassing = 0;
std::atomic<int> seen{0};
std::atomic<int> filledStreams{0};

using FdOpen = FILE* (*)(int, const char*);
std::atomic<FdOpen> realFdOpen{nullptr};

bool endsWith(const char* text, const std::string& tail) {
    const size_t length = strlen(text);
    return length >= tail.size() && tail.compare(0, tail.size(), text + length - tail.size()) == 0;
}

// Whether fd is a file of the armed folder named as armed.
bool armedFile(int fd) {
    char path[PATH_MAX];
    if (!zevtest::descriptorPath(fd, path, sizeof path)) return false;
    const size_t folder = strlen(armedFolder);
    if (strncmp(path, armedFolder, folder) != 0 || path[folder] != '/') return false;
    const char* name = path + folder + 1;
    return strchr(name, '/') == nullptr && strncmp(name, armedPrefix.c_str(), armedPrefix.size()) == 0 &&
           endsWith(name, armedSuffix);
}

// The stream's own descriptor, closed with it, and the full device its writes go to.
struct FullStream {
    int fd;
    int full;
};

ssize_t writeFull(void* cookie, const char* data, size_t size) {
    const int full = static_cast<FullStream*>(cookie)->full;
    if (full < 0) {
        errno = ENOSPC;
        return -1;
    }
    return write(full, data, size);
}

int closeFull(void* cookie) {
    auto* stream = static_cast<FullStream*>(cookie);
    const int rc = close(stream->fd);
    if (stream->full >= 0) close(stream->full);
    delete stream;
    return rc;
}

}  // namespace

extern "C" FILE* fdopen(int fd, const char* mode) noexcept {
    const int saved = errno;
    if (armed.load(std::memory_order_acquire) && armedFile(fd) && seen++ >= armedPassing) {
        errno = saved;
        auto* stream = new FullStream{fd, open("/dev/full", O_WRONLY | O_CLOEXEC)};
        cookie_io_functions_t functions{};
        functions.write = &writeFull;
        functions.close = &closeFull;
        FILE* file = fopencookie(stream, mode, functions);
        if (!file) {
            if (stream->full >= 0) close(stream->full);
            delete stream;
            return nullptr;
        }
        ++filledStreams;
        return file;
    }
    errno = saved;
    FdOpen real = zevtest::nextDefinition(realFdOpen, "fdopen");
    if (!real) {
        errno = ENOSYS;
        return nullptr;
    }
    return real(fd, mode);
}

FullTemporaryFolder::FullTemporaryFolder(const std::string& folder, const std::string& prefix,
                                         const std::string& suffix, int passing) {
    armed.store(false, std::memory_order_release);
    if (!realpath(folder.c_str(), armedFolder)) snprintf(armedFolder, sizeof armedFolder, "%s", folder.c_str());
    armedPrefix = prefix;
    armedSuffix = suffix;
    armedPassing = passing;
    seen.store(0);
    filledStreams.store(0);
    armed.store(true, std::memory_order_release);
}

FullTemporaryFolder::~FullTemporaryFolder() { armed.store(false, std::memory_order_release); }

int FullTemporaryFolder::filled() const { return filledStreams.load(); }
