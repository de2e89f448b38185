// Workload analysis and application traces of a server: the CollectWorkload,
// SetExceptionWorkload, StartAppTrace and StopAppTrace requests to its data collector, the
// settings a new collector connection is given again, and DeleteTrace on the agent's host.
//
// Remembered settings are written under settingsMutex: the replay of a new connection
// reads them on the listener's thread.
#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/appserver/ZEVAppServerHost.h"
#include "agent/appserver/ZEVTraceFileError.h"
#include "agent/protocol/ZEVCollectWorkload.h"
#include "agent/protocol/ZEVSetExceptionWorkload.h"
#include "agent/protocol/ZEVStartTrace.h"
#include "agent/protocol/ZEVStopTrace.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

ZEV_TRACE_UNIT("ZEVSASWL");

#define ZEV_SERVER_MESSAGE(error, function, ...) ZEVLogNumberedMessage(error, __FILE__, function, __LINE__, __VA_ARGS__)

namespace {

const unsigned Refused = ZEVReturnCode::AnInvalidResponseReceivedSocketConnection;
const unsigned NotConnected = ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr;
const unsigned NotSent = ZEVReturnCode::UnableTransmitRequestSocketInterfaceClosed;
const unsigned CannotOpen = ZEVReturnCode::UnableOpenInputPropertiesFile;
// No code says a file could not be removed: this one keeps a delete that failed apart from an
// open that did, and the command is told the cause (messages 70 and 72 say it).
const unsigned NotDeleted = ZEVReturnCode::UnableOpenRequestedFile;

const char* orEmpty(const char* text) { return text ? text : ""; }

std::atomic<ZEVApplicationServerBase::TraceSummaryReader> summaryReader{nullptr};

// A trace file opened for reading only when it is a regular file: no link is followed and a
// FIFO or device never blocks the command thread. Null with errno set otherwise.
FILE* openTraceFile(const char* path, struct stat& status) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

// One line with its newline (when it has one); false at the end or on a read error.
bool readLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

}  // namespace

ZEVApplicationServerBase::CommandOutcome ZEVApplicationServerBase::sendCommandRequest(const ZEVRequest& request,
                                                                                      bool withText) {
    CommandOutcome outcome;
    if (!isConnectedWithProfiler()) {
        outcome.rc = NotConnected;
        outcome.cause = ZEVReturnCode::getDescription(outcome.rc);
        return outcome;
    }
    outcome.rc = sendProfilerCollectionRequest(request, &outcome.data, withText ? &outcome.text : nullptr);
    outcome.refused = outcome.rc == Refused;
    // A refusal without a code of its own stays a refusal: it must never read as success.
    if (outcome.refused && outcome.data != 0) outcome.rc = static_cast<unsigned>(outcome.data);
    outcome.cause = ZEVReturnCode::getDescription(outcome.rc);
    return outcome;
}

unsigned ZEVApplicationServerBase::processCollectWorkload(const char* classType, const char* classNames, int allCalls,
                                                          int maxDepth) {
    ZEV_ENTRY("ZEVApplicationServerBase::processCollectWorkload", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    if (!isConnectedWithProfiler()) ZEV_RETURN(NotConnected);
    const char* type = orEmpty(classType);
    const char* names = orEmpty(classNames);
    ZEVCollectWorkload request(type, names, allCalls ? ZEVCollectWorkload::AllCalls : ZEVCollectWorkload::NotAllCalls,
                               maxDepth);
    CommandOutcome outcome = sendCommandRequest(request, true);
    const char* function = "ZEVApplicationServerBase::processCollectWorkload";
    if (outcome.rc != 0) {
        ZEV_REQUEST_FAILURE(function, 73, getResourceName(), type, names, outcome.cause.data(), outcome.text.data());
        ZEV_RETURN(outcome.rc);
    }
    ZEV_SERVER_MESSAGE(0, function, 65, getResourceName(), type, names, maxDepth);
    const bool stop = *type == '\0';
    {
        ZEVMutexHold hold(&settingsMutex);
        workloadRequested = 1;
        workloadClassType = type;
        workloadClassNames = stop ? "" : names;
        workloadAllCalls = !stop && allCalls ? 1 : 0;
        workloadMaxDepth = stop ? 0 : maxDepth;
    }
    if (stop) {
        startedCollectingWorkloadData(0);
        markResourceAnchorsLogicallyDeleted(ZEVSample::WorkloadAnalysisDataSource);
    } else {
        startedCollectingWorkloadData(1);
    }
    wakeupBackgroundProfilerMonitor();
    ZEV_RETURN(0u);
}

unsigned ZEVApplicationServerBase::processSetExceptionWorkload(const char* name, int maximum, int minimumResponseTime) {
    ZEV_ENTRY("ZEVApplicationServerBase::processSetExceptionWorkload", ZEV_PUBLIC);
    if (excluded) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheApplicationServerExcludedMonitoring));
    if (!isConnectedWithProfiler()) ZEV_RETURN(NotConnected);
    const char* workload = orEmpty(name);
    ZEVSetExceptionWorkload request(workload, static_cast<unsigned>(maximum), static_cast<unsigned>(minimumResponseTime));
    CommandOutcome outcome = sendCommandRequest(request, true);
    const char* function = "ZEVApplicationServerBase::processSetExceptionWorkload";
    if (outcome.rc != 0) {
        ZEV_REQUEST_FAILURE(function, 74, getResourceName(), workload, static_cast<int>(outcome.rc),
                           outcome.text.data());
        ZEV_RETURN(outcome.rc);
    }
    {
        ZEVMutexHold hold(&settingsMutex);
        exceptionWorkloadRequested = 1;
        exceptionWorkloadName = workload;
        exceptionWorkloadMax = *workload ? maximum : 0;
        exceptionWorkloadMinRespTime = *workload ? minimumResponseTime : 0;
    }
    ZEV_SERVER_MESSAGE(0, function, 66, getResourceName(), workload);
    ZEV_RETURN(0u);
}

unsigned ZEVApplicationServerBase::processStartAppTrace(const char* workloadType, int maxEntries, int maxTime,
                                                        const char* classNames, const char* ipAddresses,
                                                        const char* userIds, int traceLockAccess) {
    ZEV_ENTRY("ZEVApplicationServerBase::processStartAppTrace", ZEV_PUBLIC);
    if (!isConnectedWithProfiler()) ZEV_RETURN(NotConnected);
    ZEVAppServerHost* host = ZEVAppServerHost::current();
    ZEVReturnCode nameRc;
    RWCString path;
    if (host)
        path = host->obtainAppTraceFileName(nameRc);
    else
        nameRc = ZEVReturnCode::UnableGetIdApplicationTraceFileName;
    if (nameRc.bad()) ZEV_RETURN(static_cast<unsigned>(nameRc));
    if (path.isNull()) ZEV_RETURN(0u);
    int type = ZEVStartTrace::translateWorkloadType(workloadType);
    if (type == 0) {
        // The reserved name goes back: nothing will write into it.
        unlink(path.data());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidStartAppTraceCommand));
    }
    if (maxTime < 0) maxTime = 0;
    ZEVStartTrace request(path.data(), getResourceName(), getResourceName(), static_cast<unsigned>(type), classNames,
                          ipAddresses, userIds, static_cast<unsigned>(maxEntries), static_cast<unsigned>(maxTime),
                          static_cast<unsigned>(traceLockAccess));
    CommandOutcome outcome = sendCommandRequest(request, true);
    const char* function = "ZEVApplicationServerBase::processStartAppTrace";
    if (outcome.rc == 0) {
        ZEV_SERVER_MESSAGE(0, function, 67, path.data(), getResourceName());
        ZEV_RETURN(0u);
    }
    ZEV_SERVER_MESSAGE(1, function, 68, path.data(), getResourceName(), outcome.cause.data(), outcome.text.data());
    // A trace that was refused, or never sent, writes nothing: its name goes back. After a
    // transport failure the collector may be writing it, so the file stays.
    if (outcome.rc == NotSent || outcome.rc == NotConnected || outcome.refused) unlink(path.data());
    ZEV_RETURN(outcome.rc);
}

unsigned ZEVApplicationServerBase::processStopAppTrace() {
    ZEV_ENTRY("ZEVApplicationServerBase::processStopAppTrace", ZEV_PUBLIC);
    if (!isConnectedWithProfiler()) ZEV_RETURN(NotConnected);
    ZEVStopTrace request;
    CommandOutcome outcome = sendCommandRequest(request, false);
    if (outcome.rc != 0)
        ZEV_SERVER_MESSAGE(1, "ZEVApplicationServerBase::processStopAppTrace", 75, outcome.cause.data(),
                           getResourceName());
    ZEV_RETURN(outcome.rc);
}

// ---- DeleteTrace ------------------------------------------------------------------------

ZEVApplicationServerBase::TraceSummaryReader ZEVApplicationServerBase::setTraceSummaryReader(TraceSummaryReader reader) {
    return summaryReader.exchange(reader);
}

int ZEVApplicationServerBase::readTraceSummaryServerName(const char* path, RWCString& serverName) {
    struct stat status;
    FILE* file = openTraceFile(path, status);
    if (!file) return 0;
    std::string line;
    readLine(file, line);
    std::fclose(file);
    std::string name;
    for (std::size_t i = 0; i < line.size() && line[i] != '\n'; ++i) {
        if (line[i] == '#') {
            if (i + 1 < line.size() && line[i + 1] == '#') {
                name.push_back('#');
                ++i;
                continue;
            }
            break;
        }
        name.push_back(line[i]);
    }
    serverName = name == " " ? "" : name.c_str();
    return 1;
}

unsigned ZEVApplicationServerBase::processDeleteAppTrace(int traceId) {
    ZEV_ENTRY("ZEVApplicationServerBase::processDeleteAppTrace", ZEV_PUBLIC);
    const char* function = "ZEVApplicationServerBase::processDeleteAppTrace";
    RWCString path = ZEVAppServerHost::appTraceFilePath(traceId);
    struct stat status;
    FILE* file = openTraceFile(path.data(), status);
    const int openError = file ? 0 : errno;
    unsigned openRc = file ? 0u : CannotOpen;
    ZEV_TRACE_DETAIL("opening file %s, RC = %i ", path.data(), static_cast<int>(openRc));
    if (!file) {
        // A mistyped id is a file that is not there, no fault of the disk: the cause says which.
        ZEV_SERVER_MESSAGE(1, function, 70, path.data(), ZEVTraceFileError::words(openError).c_str());
        ZEV_RETURN(openRc);
    }
    // A reserved file that nothing has written into yet is a trace that has not ended.
    if (status.st_size == 0) {
        std::fclose(file);
        ZEV_SERVER_MESSAGE(1, function, 132, path.data());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::AppTraceFileNotProperlyClosed));
    }
    TraceSummaryReader reader = summaryReader.load();
    RWCString summaryName;
    if (!(reader ? reader : &readTraceSummaryServerName)(path.data(), summaryName)) {
        std::fclose(file);
        const unsigned rc = ZEVReturnCode::FailureOccurredGettingSummaryDataRequestedApplication;
        ZEV_SERVER_MESSAGE(1, function, 70, path.data(), ZEVReturnCode::getDescription(rc));
        ZEV_RETURN(rc);
    }
    std::string name(summaryName.data(), std::min<std::size_t>(summaryName.length(), 255));
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name != getResourceName()) {
        std::fclose(file);
        ZEV_SERVER_MESSAGE(1, function, 76, path.data(), name.c_str(), getResourceName());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::FailureOccurredGettingSummaryDataRequestedApplication));
    }
    std::string record, last;
    bool any = false;
    while (readLine(file, record)) {
        last.swap(record);
        any = true;
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        ZEV_SERVER_MESSAGE(1, function, 133, path.data(), ZEVReturnCode::getDescription(CannotOpen));
        ZEV_RETURN(CannotOpen);
    }
    if (!any || last != "##\n") {
        ZEV_SERVER_MESSAGE(1, function, 132, path.data());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::AppTraceFileNotProperlyClosed));
    }
    // A file that stays (a read-only or refused folder, a file in use) is no deleted trace: the
    // tables still list it. One already gone is as deleted as one removed here.
    if (unlink(path.data()) != 0 && errno != ENOENT) {
        const int error = errno;
        ZEV_TRACE_ERROR("Unable to delete %s, errno %i", path.data(), error);
        const std::string words = ZEVTraceFileError::words(error);
        ZEV_SERVER_MESSAGE(1, function, 70, path.data(), words.c_str());
        ZEVCommandCause::tell("the trace file ", std::string(path.data()), " could not be removed: " + words);
        ZEV_RETURN(NotDeleted);
    }
    ZEV_SERVER_MESSAGE(0, function, 69, path.data());
    ZEV_RETURN(0u);
}
