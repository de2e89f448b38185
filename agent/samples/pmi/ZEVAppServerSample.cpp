/*
 * Describes the application-server sample to the PMI machinery: its integer and string keys, two
 * keyword tables (the later-version table first, the 3.x one second), the placement array built
 * from the integer keys, and resource-name key 5, with no anchor maker. It also stores roll-up
 * totals under fixed keys. It offers two helpers that run on any thread: process CPU time read
 * through the host layer, which logs message 30 only for an unexpected failure, and a processor
 * count computed once.
 */
#include "agent/samples/pmi/ZEVAppServerSample.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"
#include "platform/host/Host.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>

ZEV_TRACE_UNIT("ZEVCASSA");

namespace {
// The count must match the list that follows. Every key in RollUpKeys appears in this list too, so
// the totals that saveRollUpValues stores have a place.
constexpr unsigned NumAppServerSampleIntKeys = 45;
const unsigned AppServerSampleIntKeys[NumAppServerSampleIntKeys] = {
    4,   58,  60,  61,  316, 62,  63,  64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 78, 240, 241,
    242, 207, 129, 130, 131, 260, 261, 77, 79, 80, 81, 82, 83, 84, 85, 86, 92, 87, 88, 89, 90, 91};
constexpr unsigned NumAppServerSampleStringKeys = 1;
const int AppServerSampleStringKeys[NumAppServerSampleStringKeys] = {5};

// Records of WebSphere 3.x.
const ZEVSample::_EPMKeywordTable was35KeywordTable[] = {
    {"session_il", 58},
    {"otp_il", 60},
    {"memFree", 62},
    {"memTotal", 63},
    {"memSize", 64},
    {"activeSessions", 70},
    {"liveSessions", 71},
    {"sessionLifetime", 68},
    {"invalidatedSessionTime", 69},
    {"sessionsCreated", 65},
    {"invalidatedSessions", 66},
    {"finalizedSessions", 67},
    {"numActiveThreads", 74},
    {"totalNumThreads", 75},
    {"percentTimeMaxed", 76},
    {"threadCreates", 72},
    {"threadDestroys", 73},
    {"configuredMaxSize", 77},
    {nullptr, 0},
};

// Records of every later version.
const ZEVSample::_EPMKeywordTable was40KeywordTable[] = {
    {"session_il", 58},
    {"otp_il", 60},
    {"wc_il", 86},
    {"jvm_il", 85},
    {"freeMemory", 62},
    {"totalMemory", 63},
    {"usedMemory", 64},
    {"activeSessions", 70},
    {"liveSessions", 71},
    {"sessionLifeTime", 68},
    {"sessionInvalidateTime", 69},
    {"createdSessions", 65},
    {"invalidatedSessions", 66},
    {"finalizedSessions", 67},
    {"orb_ActiveThreads", 74},
    {"orb_poolSize", 75},
    {"orb_percentMaxed", 76},
    {"orb_threadCreates", 72},
    {"orb_threadDestroys", 73},
    {"wc_ActiveThreads", 81},
    {"wc_poolSize", 82},
    {"wc_percentMaxed", 83},
    {"wc_threadCreates", 79},
    {"wc_threadDestroys", 80},
    {"configuredMaxSize", 77},
    {"thread_il", 92},
    {"threadCreates", 87},
    {"threadDestroys", 88},
    {"activeThreads", 89},
    {"poolSize", 90},
    {"percentMaxed", 91},
    {"webContainerConfiguredMaxSize", 84},
    {nullptr, 0},
};

// Shared by every thread; it lets getNumProcessors count only once.
std::once_flag NumProcessorsOnce;

// Logs message 30 with two texts: the call and path joined by a space (as in "read " followed by
// the path) and the reason. Nothing is logged while no environment exists. The function name is
// fixed because getProcessCPUUsage is its only caller in this file.
void logFailedCall(const char* call, const std::string& path, const std::string& reason) {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment == nullptr) return;
    const std::string operation = std::string(call) + " " + path;
    environment->getLog()->LogMessage(__FILE__, "ZEVAppServerSample::getProcessCPUUsage", __LINE__, 30,
                                      operation.c_str(), reason.c_str());
}
// A server's process can end at any moment, between the status pass that saw it run and the
// read of its record: that is the status pass's news, not a failed operation.
bool processEnded(unsigned pid, const char* procRoot) {
    // The check is on the process's directory under procRoot: pid 42 with "/proc" gives
    // "/proc/42". Only a missing directory (ENOENT) counts as ended. Any other stat failure, or a
    // successful stat, leaves the failure to be logged.
    const std::string directory = std::string(procRoot) + "/" + std::to_string(pid);
    struct stat seen;
    return ::stat(directory.c_str(), &seen) != 0 && errno == ENOENT;
}
}  // namespace

// containers, instantiations, transactions, commits, rollbacks, connections created,
// destroyed and allocated, web-application errors and requests
const int ZEVAppServerSample::RollUpKeys[] = {78, 207, 129, 130, 131, 240, 241, 242, 260, 261};
// Derived from the array, so a new key changes the count; the static_assert in saveRollUpValues
// ties its argument list to the same size.
const unsigned ZEVAppServerSample::NumRollUpKeys = sizeof(RollUpKeys) / sizeof(RollUpKeys[0]);

// Stays 0 until the first getNumProcessors call stores the count. It is never 0 afterwards,
// because the stored value is at least 1.
std::atomic<long long> ZEVAppServerSample::NumProcessors{0};

ZEVKeyPlacementArray ZEVAppServerSample::pKeyPlacementArray(AppServerSampleIntKeys,
                                                            NumAppServerSampleIntKeys);

// The fields in order are: sample type, integer keys, string keys, the later and 3.x keyword
// tables, the placement array, and resource-name key 5 (the one string key). Two null entries
// follow; the last is where the other sample classes put their anchor maker.
const ZEVPMISampleClass ZEVAppServerSample::Class = {
    ZEVSample::AppServerSampleType,
    AppServerSampleIntKeys, NumAppServerSampleIntKeys,
    AppServerSampleStringKeys, NumAppServerSampleStringKeys,
    was40KeywordTable, was35KeywordTable,
    &pKeyPlacementArray,
    5,
    nullptr,
    nullptr,
};

ZEVAppServerSample::ZEVAppServerSample() : ZEVPMISample(Class) {}

void ZEVAppServerSample::saveRollUpValues(long long containers, long long instantiations, long long transactions,
                                          long long commits, long long rollbacks, long long connectionsCreated,
                                          long long connectionsDestroyed, long long connectionsAllocated,
                                          long long errors, long long requests) {
    // Values are stored in RollUpKeys order: containers goes to key 78 and requests to key 261.
    // Each value is passed on as given, -1 included.
    const long long values[] = {containers,         instantiations,       transactions,         commits, rollbacks,
                                connectionsCreated, connectionsDestroyed, connectionsAllocated, errors,  requests};
    static_assert(sizeof(values) / sizeof(values[0]) == sizeof(RollUpKeys) / sizeof(RollUpKeys[0]),
                  "one key per roll-up value");
    for (unsigned i = 0; i < NumRollUpKeys; ++i) saveNumericData(RollUpKeys[i], values[i]);
}

// Reads from the real process file system.
long long ZEVAppServerSample::getProcessCPUUsage(unsigned pid) { return getProcessCPUUsage(pid, "/proc"); }

long long ZEVAppServerSample::getProcessCPUUsage(unsigned pid, const char* procRoot) {
    // Every failure counts as news here, so a failed call is logged unless processEnded finds the
    // process gone.
    return getProcessCPUUsage(pid, procRoot, [] { return true; });
}

long long ZEVAppServerSample::getProcessCPUUsage(unsigned pid, const char* procRoot,
                                                 const std::function<bool()>& failureIsNews) {
    ZEV_ENTRY("ZEVAppServerSample::getProcessCPUUsage", ZEV_PUBLIC);
    HOST_CPUTimes times;
    const HOST_Status status = HOST_ProcessCPUTimes(static_cast<long>(pid), &times, procRoot);
    // The record is traced whenever the host call captured one, whatever the status.
    if (!times.record.empty()) {
        ZEV_TRACE_DETAIL("Process status record read from %s: %s", times.path.c_str(), times.record.c_str());
    }
    const char* call = nullptr;
    std::string reason;
    switch (status) {
    case HOST_OK:
        // On success, the answer is user plus system milliseconds: 1200 and 300 give 1500.
        ZEV_RETURN(times.userMillis + times.systemMillis);
    case HOST_OPEN_FAILED:
        call = "open";
        reason = ZEVGetLastErrorText(times.errorNumber);
        break;
    case HOST_READ_FAILED:
        call = "read";
        reason = ZEVGetLastErrorText(times.errorNumber);
        break;
    case HOST_END_OF_FILE:
        call = "read";
        reason = "Unexpected end-of-file";
        break;
    // Any other status leaves call null, so the result is only this trace line, no message, and
    // -1.
    default:
        ZEV_TRACE_DETAIL("Data read from %s is invalid", times.path.c_str());
        break;
    }
    // failureIsNews is asked only after a failed call, and processEnded runs only when the caller
    // says the failure is news. A process found gone turns the message into a flow trace.
    if (call && failureIsNews() && !processEnded(pid, procRoot))
        logFailedCall(call, times.path, reason);
    else if (call)
        ZEV_TRACE_FLOW("%s %s failed as expected: %s", call, times.path.c_str(), reason.c_str());
    ZEV_RETURN(-1LL);
}

long long ZEVAppServerSample::getNumProcessors() {
    ZEV_ENTRY("ZEVAppServerSample::getNumProcessors", ZEV_PUBLIC);
    bool counted = false;
    // call_once runs the lambda on one thread while other callers wait for it to finish, so the
    // load below sees the stored count. Only the thread that counted sets `counted` and writes the
    // trace.
    std::call_once(NumProcessorsOnce, [&counted] {
        // The share operators expect is one of the host's processors, never less than one.
        const long long count = HOST_ProcessorCount();
        // A count below one, such as 0 or -1 from a failed query, is stored as 1.
        NumProcessors.store(count < 1 ? 1 : count, std::memory_order_release);
        counted = true;
    });
    // Pairs with the release store above.
    const long long count = NumProcessors.load(std::memory_order_acquire);
    if (counted) ZEV_TRACE_DETAIL("The number of detected processors is %lli", count);
    ZEV_RETURN(count);
}
