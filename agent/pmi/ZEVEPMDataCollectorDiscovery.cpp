// Discovery, pings and the client's name-cache refresh: the status rows that the client
// reports become application-server objects, or update the known ones.
#include "agent/pmi/ZEVEPMServerRegistry.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVEPMLocalFrame.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCTokenizer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

ZEV_TRACE_UNIT("ZEVEPMDC");

namespace {

// A decimal value within [minimum, maximum], else `fallback` (also for no digits at all).
long long numberIn(const RWCString& text, long long minimum, long long maximum, long long fallback) {
    const char* start = text.data();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(start, &end, 10);
    if (end == start) return text.length() == 0 ? 0 : fallback;
    if (errno == ERANGE || value < minimum || value > maximum) return fallback;
    return value;
}
}  // namespace

void ZEVEPMDataCollector::parseAppServerSample(const char* row, RWCString& name, unsigned& processId, int& status,
                                               RWCString& stdoutFile, RWCString& stderrFile,
                                               RWCString& verboseGCFile, long long& startTime, int& type,
                                               RWCString& clusterName) {
    type = 1;
    RWCString text(row ? row : "");
    RWCTokenizer lines(text);
    RWCString line;
    while (!(line = lines("\n")).isNull()) {
        RWCTokenizer parts(line);
        RWCString keyword = parts("=");
        RWCString value = parts("=");
        if (keyword == "instanceName") {
            name = value;
        } else if (keyword == "processId") {
            processId = static_cast<unsigned>(numberIn(value, 0, UINT_MAX, 0));
        } else if (keyword == "currentStatus") {
            status = static_cast<int>(numberIn(value, INT_MIN, INT_MAX, -1));
        } else if (keyword == "stdoutFileName") {
            stdoutFile = value;
        } else if (keyword == "stderrFileName") {
            stderrFile = value;
        } else if (keyword == "verboseGCFileName") {
            verboseGCFile = value;
        } else if (keyword == "clusterName") {
            clusterName = value;
        } else if (keyword == "startTime") {
            startTime = numberIn(value, LLONG_MIN, LLONG_MAX, -1);
        } else if (keyword == "type") {
            type = static_cast<int>(numberIn(value, INT_MIN, INT_MAX, 1));
        }
    }
    if (verboseGCFile.length() == 0) verboseGCFile = stderrFile;
}

unsigned ZEVEPMDataCollector::statusCall(jmethodID method, const char* serverName, int capacity, bool ping) {
    const char* const self = ping ? "ZEVEPMDataCollector::pingApplicationServers"
                                  : "ZEVEPMDataCollector::enumerateApplicationServers";
    ZEVEPMLocalFrame frame(env, capacity);
    frame.require();
    jobject set;
    if (ping) {
        jstring name = nullptr;
        if (serverName && *serverName) {
            name = env->NewStringUTF(serverName);
            checkJavaException(self);
        }
        set = env->CallObjectMethod(clientObject, method, name);
    } else {
        set = env->CallObjectMethod(clientObject, method);
    }
    if (jthrowable exception = takePendingException()) {
        printJavaException(exception, self);
        if (!isFatalException(exception)) raiseJavaFailure(ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData);
        // A ping that fails for good says the administrative server is gone or stopped.
        if (ping) setAdminServerStatus(getJavaExceptionCode(exception) == 101 ? 6 : 5, true);
        raiseJavaFailure(FatalJava);
    }
    if (!set) return 1;
    processAppServerStatusSample(set);
    return 0;
}

unsigned ZEVEPMDataCollector::enumerateApplicationServers() {
    ZEV_ENTRY("ZEVEPMDataCollector::enumerateApplicationServers", ZEV_PUBLIC);
    ZEV_RETURN(ZEV_EPM_FRAMED([&] {
        ZEV_TRACE_DETAIL("Making call to getWasInstances");
        if (statusCall(getWASInstancesMethodId, nullptr, 256, false) != 0 || undefinedServersReported) return;
        if (ZEVEPMServerRegistry* registry = ZEVEPMServerRegistry::current())
            registry->testUndefinedAppServerDefinitions();
        undefinedServersReported = 1;
    }));
}

unsigned ZEVEPMDataCollector::pingApplicationServers(const char* serverName) {
    ZEV_ENTRY("ZEVEPMDataCollector::pingApplicationServers", ZEV_PUBLIC);
    ZEV_RETURN(ZEV_EPM_FRAMED([&] {
        ZEV_TRACE_DETAIL("Making call to pingWASInstances");
        statusCall(pingWASInstancesMethodId, serverName, 256, true);
    }));
}

unsigned ZEVEPMDataCollector::refreshNameCache(const char* serverName) {
    ZEV_ENTRY("ZEVEPMDataCollector::refreshNameCache", ZEV_PUBLIC);
    ZEV_RETURN(ZEV_EPM_FRAMED([&] {
        ZEVEPMLocalFrame frame(env, 16);
        frame.require();
        ZEV_TRACE_DETAIL("Making call to getEpmNameSpaces");
        jstring name = nullptr;
        if (serverName && *serverName) {
            name = env->NewStringUTF(serverName);
            checkJavaException("ZEVEPMDataCollector::refreshNameCache");
        }
        env->CallVoidMethod(clientObject, getEpmNameSpacesMethodId, name);
        checkJavaException("ZEVEPMDataCollector::refreshNameCache");
    }));
}

unsigned ZEVEPMDataCollector::processAppServerStatusSample(jobject sampleSet) {
    ZEV_ENTRY("ZEVEPMDataCollector::processAppServerStatusSample", ZEV_PUBLIC);
    const char* const self = "ZEVEPMDataCollector::processAppServerStatusSample";
    requireSampleSet(sampleSet);
    int count = sampleCount(sampleSet, self);
    std::vector<RWCString> rows;
    rows.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int index = 0; index < count; ++index) {
        RWCString row;
        if (!sampleRow(sampleSet, index, row, self)) continue;
        ZEV_TRACE_DUMP(0x08, row.data(), row.length(), "Sample row from getWASInstances follows");
        rows.push_back(row);
    }
    ZEV_RETURN(fileStatusRows(rows));
}

unsigned ZEVEPMDataCollector::fileStatusRows(const std::vector<RWCString>& rows) {
    ZEV_ENTRY("ZEVEPMDataCollector::fileStatusRows", ZEV_PUBLIC);
    unsigned result = 0;
    ZEVEPMServerRegistry* registry = ZEVEPMServerRegistry::current();
    if (!registry) ZEV_RETURN(result);
    // A row is filed under the list held exclusively, asked for without waiting: a reader of
    // the list may itself wait for this thread (a query's PMI request), so a plain wait could
    // never end. A row that a busy list turns away is asked again after a short pause, in
    // its place, so that later rows of the same server stay after it; the pass as a whole
    // waits at most BusyListPatience, and past it each row is tried once and, turned away,
    // brings its changes with the next round.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point patienceEnds = Clock::now() + BusyListPatience;
    for (const RWCString& row : rows) {
        RWCString name, stdoutFile, stderrFile, verboseFile, cluster;
        unsigned processId = 0;
        // A row that does not say gives "Unknown", not "Uninitialized".
        int status = ZEVEPMServer::StatusUnknown;
        long long startTime = -1;
        int type = 1;
        parseAppServerSample(row.data(), name, processId, status, stdoutFile, stderrFile, verboseFile, startTime,
                             type, cluster);
        if (name.length() == 0) {
            ZEV_TRACE_ERROR("A status row without an instance name is skipped");
            continue;
        }
        std::chrono::milliseconds pause(1);
        bool held = registry->lock(ZEVExclusive, ZEVNoWait) == 0;
        if (!held) ZEV_TRACE_FLOW("The status row of %s is turned away by a busy server list", name.data());
        while (!held && Clock::now() < patienceEnds) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
            held = registry->lock(ZEVExclusive, ZEVNoWait) == 0;
        }
        if (!held) {
            ZEV_TRACE_ERROR("The status row of %s waits for the next round: the server list stays busy", name.data());
            continue;
        }
        const ZEVEPMServer::StatusRow fields{name.data(),       processId, status,    stdoutFile.data(),
                                             stderrFile.data(), verboseFile.data(), startTime, type,
                                             cluster.data()};
        ZEVEPMServer* server = registry->findEPMServer(name.data());
        if (server) {
            if (server->fileStatusRow(fields) != 0) {
                result = refreshNameCache(name.data());
                server->setEPMEnabled();
                getPMIInstrumentationLevels(name.data());
            }
        } else {
            registry->defineEPMServer(fields);
        }
        registry->release(ZEVExclusive);
        // The row's change is only noted under the list; what it voids on the server's collector
        // connection is carried out by the server apart from this thread, which every other
        // server needs, since it waits on that server's collector.
        if (server) server->startSettlingStatusChange();
    }
    ZEV_RETURN(result);
}
