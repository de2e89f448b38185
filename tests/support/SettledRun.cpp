// Runs a program, a test script as a rule, in the environment a test process settles
// (TestEnvironment.h, settled before main): CTest starts the tests that are scripts through it.
// Usage: zev_settled_run PROGRAM [ARGUMENT...]
#include "tests/support/TestEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

const char* const zevtest::DeclaredEnvironment[] = {nullptr};

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zev_settled_run PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "zev_settled_run: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
