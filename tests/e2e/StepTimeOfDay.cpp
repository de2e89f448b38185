// A library the end-to-end tests preload into the agent they start, to step its time of day
// while it runs, as a time service's correction, an operator's change or a resumed virtual
// machine steps the system clock, without a clock switch in the product. It is built only with
// those tests and never installed.
//
// ZEV_TEST_TIME_OF_DAY_STEP names a file holding a signed whole number of seconds. While it
// does, every reading of the time of day in the process (time, gettimeofday, clock_gettime of
// CLOCK_REALTIME and CLOCK_REALTIME_COARSE) is that far off the system's; the steady clocks
// read as they are. The file is looked at again at most every 100 ms of the steady clock, so a
// step the test writes takes effect within that. No file, or no number in it: no step.
#include "tests/support/Interposed.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

using ClockGettime = int (*)(clockid_t, struct timespec*);
using GetTimeOfDay = int (*)(struct timeval*, void*);
using Time = time_t (*)(time_t*);

std::atomic<ClockGettime> realClockGettime{nullptr};
std::atomic<GetTimeOfDay> realGetTimeOfDay{nullptr};
std::atomic<Time> realTime{nullptr};

const long long LookEveryNanoseconds = 100000000LL;
std::atomic<long long> step{0};
std::atomic<long long> nextLook{0};

long long readStep() {
    const char* path = getenv("ZEV_TEST_TIME_OF_DAY_STEP");
    if (!path || !*path) return 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[32];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    return strtoll(text, nullptr, 10);
}

// The step in force, looked up again once the last look is old enough (by one thread at a time).
long long currentStep() {
    ClockGettime real = zevtest::nextDefinition(realClockGettime, "clock_gettime");
    timespec steady{};
    if (!real || real(CLOCK_MONOTONIC, &steady) != 0) return step.load();
    const long long now = steady.tv_sec * 1000000000LL + steady.tv_nsec;
    long long due = nextLook.load();
    if (now >= due && nextLook.compare_exchange_strong(due, now + LookEveryNanoseconds)) {
        const int saved = errno;
        step.store(readStep());
        errno = saved;
    }
    return step.load();
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* at) noexcept {
    ClockGettime real = zevtest::nextDefinition(realClockGettime, "clock_gettime");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int rc = real(clock, at);
    if (rc == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        at->tv_sec += static_cast<time_t>(currentStep());
    return rc;
}

extern "C" int gettimeofday(struct timeval* at, void* zone) noexcept {
    GetTimeOfDay real = zevtest::nextDefinition(realGetTimeOfDay, "gettimeofday");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int rc = real(at, zone);
    if (rc == 0) at->tv_sec += static_cast<time_t>(currentStep());
    return rc;
}

extern "C" time_t time(time_t* out) noexcept {
    Time real = zevtest::nextDefinition(realTime, "time");
    if (!real) {
        errno = ENOSYS;
        return static_cast<time_t>(-1);
    }
    const time_t now = real(nullptr);
    const time_t stepped = now == static_cast<time_t>(-1) ? now : now + static_cast<time_t>(currentStep());
    if (out) *out = stepped;
    return stepped;
}
