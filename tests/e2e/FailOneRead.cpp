// A library the end-to-end tests preload into the agent they start, to make one read of an
// answer's temporary file fail as a failing disk would, without a fault switch in the product.
// It is built only with those tests and never installed.
//
// ZEV_TEST_FAIL_READ_FOLDER names the folder of the answers' files (the agent's TMPDIR), and
// ZEV_TEST_FAIL_READ_TRIGGER a file the test creates to arm it. While the trigger exists, the
// next pread of a file in that folder that has no name left (an answer's unnamed file; the
// system shows it as "<folder>/... (deleted)") removes the trigger and fails with EIO: one
// read per arming, whichever thread reads first. Every other read, of any other file or with
// no trigger, goes to the C library's pread unchanged.
#include "tests/support/Interposed.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace {

using Pread = ssize_t (*)(int, void*, size_t, off_t);

// Whether fd is an unnamed file of the armed folder.
bool answerFile(int fd) {
    const char* folder = getenv("ZEV_TEST_FAIL_READ_FOLDER");
    if (!folder || !*folder)
        return false;
    char target[4096];
    if (!zevtest::descriptorPath(fd, target, sizeof target))
        return false;
    const size_t n = strlen(target);
    const size_t length = strlen(folder);
    static const char deleted[] = " (deleted)";
    const size_t tail = sizeof deleted - 1;
    return strncmp(target, folder, length) == 0 && target[length] == '/' && n > length + tail &&
           strcmp(target + n - tail, deleted) == 0;
}

// Takes the arming: removing the trigger succeeds for one reader only.
bool armed() {
    const char* trigger = getenv("ZEV_TEST_FAIL_READ_TRIGGER");
    return trigger && *trigger && unlink(trigger) == 0;
}

ssize_t failOrRead(std::atomic<Pread>& slot, const char* name, int fd, void* into, size_t size, off_t offset) {
    const int saved = errno;
    if (answerFile(fd) && armed()) {
        errno = EIO;
        return -1;
    }
    errno = saved;
    Pread real = zevtest::nextDefinition(slot, name);
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, into, size, offset);
}

std::atomic<Pread> realPread{nullptr};
std::atomic<Pread> realPread64{nullptr};

}  // namespace

extern "C" ssize_t pread(int fd, void* into, size_t size, off_t offset) {
    return failOrRead(realPread, "pread", fd, into, size, offset);
}

extern "C" ssize_t pread64(int fd, void* into, size_t size, off_t offset) {
    return failOrRead(realPread64, "pread64", fd, into, size, offset);
}
