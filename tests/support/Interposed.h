// What a test's own definition of a C library function (one that stands in front of the C
// library's, to fail a call on demand) needs: the definition it passes the other calls on to,
// and the path of the descriptor a call is about. Header only, so that a preloaded library
// can use it without linking the test support.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace zevtest {

// The next definition of `name` after the program's own (the sanitizer's, else the C
// library's), looked up once into `slot`; null when there is none. A sanitizer's runtime linked
// into the program itself (clang's) stands behind the program's own definition, not after it:
// its interceptor is taken by its own name, so that the sanitizer still sees the call (a thread
// it never saw made would hold memory it takes for leaked).
template <class Function>
Function nextDefinition(std::atomic<Function>& slot, const char* name) {
    Function found = slot.load(std::memory_order_acquire);
    if (!found) {
        char interceptor[96];
        std::snprintf(interceptor, sizeof interceptor, "__interceptor_%s", name);
        found = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, interceptor));
        if (!found) found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        slot.store(found, std::memory_order_release);
    }
    return found;
}

// The path the system gives the open descriptor `fd` (/proc/self/fd), ending in " (deleted)"
// for a file with no name left; false when it gives none. errno is kept.
inline bool descriptorPath(int fd, char* path, std::size_t size) {
    const int saved = errno;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, size - 1);
    errno = saved;
    if (length <= 0) return false;
    path[length] = '\0';
    return true;
}

}  // namespace zevtest
