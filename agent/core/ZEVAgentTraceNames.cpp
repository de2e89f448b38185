// The names of application trace files: "zev<n>.trc" in the AppTraceDirectory. A new trace's
// file is reserved here, by creating it, so that no earlier trace is ever written over and
// two traces started in the same second get two files.
#include "agent/appserver/ZEVAppServerHost.h"
#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

ZEV_TRACE_UNIT("ZEVAGTRN");

namespace {

std::atomic<ZEVAgent::TraceNameClock> traceNameClock{nullptr};

long long readClock() {
    ZEVAgent::TraceNameClock clock = traceNameClock.load();
    return clock ? clock() : static_cast<long long>(std::time(nullptr));
}

const int MaxTakenNames = 10;
const long long NumberRange = 3600;

}  // namespace

ZEVAgent::TraceNameClock ZEVAgent::setTraceNameClock(TraceNameClock clock) { return traceNameClock.exchange(clock); }

// The servers name their trace files with the same rule, so it lives with them.
RWCString ZEVAgent::getAppTraceFilePath(long long id) { return ZEVAppServerHost::appTraceFilePath(id); }

RWCString ZEVAgent::obtainAppTraceFileName(ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVAgent::obtainAppTraceFileName", ZEV_PUBLIC);
    ZEVMutexHold hold(&nameMutex);
    long long number = readClock() % NumberRange + 1;
    if (number <= 0) number += NumberRange;  // a clock before 1970
    for (int taken = 0; taken < MaxTakenNames; ++taken) {
        RWCString path = getAppTraceFilePath(number);
        struct stat status;
        // Anything under the name, readable or not, a link or not, is an earlier trace's.
        if (lstat(path.data(), &status) != 0 && errno == ENOENT) {
            int fd = open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
            if (fd >= 0) {
                // The umask must not take the group's access away.
                if (fchmod(fd, 0660) != 0) ZEV_TRACE_ERROR("Unable to set the mode of %s, errno %i", path.data(), errno);
                close(fd);
                ZEV_TRACE_DETAIL("Application trace file %s reserved", path.data());
                return path;
            }
            ZEV_TRACE_ERROR("Unable to create application trace file %s, errno %i", path.data(), errno);
        }
        number += std::rand() % NumberRange + 1;
    }
    rc = ZEVReturnCode::UnableGetIdApplicationTraceFileName;
    ZEV_TRACE_ERROR("No free application trace file name after %i names", MaxTakenNames);
    return RWCString();
}
