#include "native/ZEVNativeHost.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// -1 not yet read. Threads racing at the first read may each report the level; they agree.
std::atomic<int> ZEV_Debug{-1};

// Reads the small file /proc/self/task/<tid>/<leaf> whole; false when it cannot be opened or
// holds nothing.
bool readThreadFile(std::int64_t tid, const char* leaf, char* buffer, std::size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%" PRId64 "/%s", tid, leaf);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  std::size_t used = 0;
  while (used + 1 < size) {
    const ssize_t got = ::read(fd, buffer + used, size - 1 - used);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  buffer[used] = '\0';
  return used > 0;
}

// Nanoseconds the thread has run, from the scheduler's accounting.
bool schedRuntime(std::int64_t tid, std::int64_t& nanoseconds) {
  char text[128];
  if (!readThreadFile(tid, "schedstat", text, sizeof text)) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || errno != 0 || value > static_cast<unsigned long long>(INT64_MAX)) {
    return false;
  }
  nanoseconds = static_cast<std::int64_t>(value);
  return true;
}

// Hosts without scheduler statistics: user and system clock ticks of the thread's stat file.
bool tickRuntime(std::int64_t tid, std::int64_t& microseconds) {
  char text[1024];
  if (!readThreadFile(tid, "stat", text, sizeof text)) {
    return false;
  }
  // The command name may hold blanks and parentheses; the fields follow its last ')'.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) {
    return false;
  }
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2) {
    return false;
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) {
    return false;
  }
  microseconds = static_cast<std::int64_t>((utime + stime) * (1000000ULL / ticks));
  return true;
}

}  // namespace

bool getCurrentWorkingDirectory(std::string& directory) {
  // The host allocates a buffer of the size the path needs, so no length cuts it short.
  char* path = ::getcwd(nullptr, 0);
  if (path == nullptr) {
    return false;
  }
  directory.assign(path);
  std::free(path);
  return true;
}

std::int64_t getCurrentThreadToken() {
  return static_cast<std::int64_t>(::syscall(SYS_gettid));
}

std::int64_t getThreadCPUTimeInMicroSeconds() {
  timespec now{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) {
    return 0;
  }
  const std::int64_t nanoseconds =
      static_cast<std::int64_t>(now.tv_sec) * 1000000000 + static_cast<std::int64_t>(now.tv_nsec);
  return nanoseconds / 1000 + (nanoseconds % 1000 >= 500 ? 1 : 0);
}

std::int64_t getThreadCPUTimeInMicroSeconds(std::int64_t token) {
  if (token == getCurrentThreadToken()) {
    return getThreadCPUTimeInMicroSeconds();
  }
  if (token <= 0 || token > INT32_MAX) {
    return 0;  // no kernel thread id looks like this
  }
  std::int64_t nanoseconds = 0;
  if (schedRuntime(token, nanoseconds)) {
    return nanoseconds / 1000;
  }
  std::int64_t microseconds = 0;
  return tickRuntime(token, microseconds) ? microseconds : 0;
}

int Get_ZEV_Debug() {
  if (ZEV_Debug.load(std::memory_order_acquire) == -1) {
    Set_ZEV_Debug();
  }
  return ZEV_Debug.load(std::memory_order_acquire);
}

void Set_ZEV_Debug() {
  int level = 0;
  const char* value = std::getenv("ZEV_DEBUG");
  if (value == nullptr || std::strcmp(value, "NONE") == 0) {
    std::printf("ZEVP0001I: Setting ZEV_Debug to NONE\n");
  } else if (std::strcmp(value, "ERROR") == 0) {
    level = 1;
    std::printf("ZEVP0001I: Setting ZEV_Debug to ERROR\n");
  } else if (std::strcmp(value, "ALL") == 0) {
    level = 2;
    std::printf("ZEVP0001I: Setting ZEV_Debug to ALL\n");
  } else {
    std::printf("ZEVP0001I: ZEV_DEBUG %s is invalid\n", value);
    std::printf("ZEVP0001I: ZEV_DEBUG values are NONE, ERROR, ALL\n");
    std::printf("ZEVP0001I: Setting ZEV_Debug to NONE\n");
  }
  std::fflush(stdout);
  ZEV_Debug.store(level, std::memory_order_release);
}
