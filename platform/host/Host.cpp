#include "platform/host/Host.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Reads a whole (small) file into `data`; 0 or the errno of the failed read.
int readAll(int fd, std::string& data) {
    char buf[1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        data.append(buf, static_cast<std::size_t>(n));
        if (data.size() > 65536) return 0;  // a stat record is far shorter; stop reading
    }
}

bool parseField(const char*& p, unsigned long long& value) {
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(p, &end, 10);
    if (errno != 0 || end == p) return false;
    p = end;
    return true;
}

bool skipField(const char*& p) {
    while (*p == ' ') ++p;
    if (!*p) return false;
    while (*p && *p != ' ') ++p;
    return true;
}

}  // namespace

HOST_Status HOST_ProcessCPUTimes(long pid, HOST_CPUTimes* out, const char* procRoot) {
    HOST_CPUTimes local;
    HOST_CPUTimes& r = out ? *out : local;
    r = HOST_CPUTimes();
    r.path = std::string(procRoot ? procRoot : "/proc") + "/" + std::to_string(pid) + "/stat";
    if (pid <= 0) return HOST_OTHER_PROCESS;

    int fd = ::open(r.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.errorNumber = errno;
        return HOST_OPEN_FAILED;
    }
    std::string data;
    int err = readAll(fd, data);
    ::close(fd);
    if (err != 0) {
        r.errorNumber = err;
        return HOST_READ_FAILED;
    }
    if (data.empty()) return HOST_END_OF_FILE;
    r.record = data;

    // "pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
    // stime ...": the command name may hold blanks and parentheses, so fields after it are found
    // from the last ')'.
    const char* p = data.c_str();
    unsigned long long recordPid = 0;
    if (!parseField(p, recordPid) || recordPid != static_cast<unsigned long long>(pid)) {
        return HOST_OTHER_PROCESS;
    }
    std::size_t close = data.rfind(')');
    if (close == std::string::npos) return HOST_OTHER_PROCESS;
    p = data.c_str() + close + 1;
    for (int i = 0; i < 11; ++i) {  // state .. cmajflt
        if (!skipField(p)) return HOST_OTHER_PROCESS;
    }
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (!parseField(p, utime) || !parseField(p, stime)) return HOST_OTHER_PROCESS;
    long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0) ticks = 100;
    r.userMillis = static_cast<long long>(utime * 1000ull / static_cast<unsigned long long>(ticks));
    r.systemMillis = static_cast<long long>(stime * 1000ull / static_cast<unsigned long long>(ticks));
    return HOST_OK;
}

int HOST_ProcessorCount() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 0;
}

bool HOST_NodeName(std::string& out) {
    struct utsname u;
    if (::uname(&u) != 0) return false;
    out = u.nodename;
    return true;
}
