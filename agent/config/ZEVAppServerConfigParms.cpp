#include "agent/config/ZEVAppServerConfigParms.h"

#include "agent/config/ZEVConfigLog.h"
#include "agent/config/ZEVHistoricalCollection.h"
#include "agent/runtime/ZEVStringMask.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <cstring>
#include <string>

ZEV_TRACE_UNIT("ZEVCASCP");

using S = ZEVAppServerConfigParms;
using Row = ZEVParmRow<S>;

namespace {

// What the numbers take. The intervals and counts that the server bounds when it is made
// (StatisticInterval and the others it reports with messages 34 to 39) take any whole number
// here; the server names the server and the default it uses instead. So does RetainHistory,
// whose 0 or less removes pending anchors at once, and InflightThreshold, whose negative
// value sends no threshold.
constexpr ZEVParmRange Percent{0, 100, false};

// The words the switches and levels take, compared without regard to case, and how each reads
// a value outside its words. Those words are the ones an operator means; any other value is
// named in message 142, and where the key reads every value, it keeps that reading: a warning
// never turns a switch to what the root gave it, which may be the opposite of what was written.
//
// A yes/no switch read by its first letter takes any word that begins with Y or N and the empty
// value as no; a value beginning with anything else is no.
constexpr ZEVParmWords FirstLetterYesNo{{{"Y", 1}, {"N", 0}}, ZEVMatchFirstLetter, true, 0, "'N'", 0};
// Only the whole value Y is yes: "Yes" is no.
constexpr ZEVParmWords WholeYesNo{{{"Y", 1}, {"N", 0}}, ZEVMatchWhole, true, 0, "'N'", 0};
// A level outside these words sets nothing: the set keeps the level it has.
constexpr ZEVParmWords LockLevels{{{"Disabled", 0}, {"Enabled", 1}, {"High", 2}}, ZEVMatchWhole, false, 0, nullptr, 0};
// Only "Yes" in any case excludes: any other value, a single Y or the empty value included, is
// kept as written and does not exclude.
constexpr ZEVParmWords ExcludeWords{{{"Yes", 1}, {"No", 0}}, ZEVMatchWhole, false, 0, "'No'", 0};
// As the heap-collection request reads its level (a leading part names a level); empty asks
// for no default heap collection. Any other value is kept as written: it names no level, so
// the server's default heap collection is refused when a data collector connects.
constexpr ZEVParmWords HeapLevels{{{"NONE", 1}, {"LOW", 2}, {"MEDIUM", 3}, {"HIGH", 4}}, ZEVMatchLeadingPart, true, 0,
                                  "no level", 0};

constexpr Row number(const char* const (&keys)[4], ZEVParmConversion conversion,
                     void (S::*set)(int), int (S::*get)() const, int dflt, ZEVParmPrint print,
                     const char* format, ZEVParmRange range = ZEVRangeAny, const ZEVParmWords* words = nullptr) {
    return Row{{keys[0], keys[1], keys[2], keys[3]}, conversion, dflt, nullptr, nullptr, set, nullptr,
               get, nullptr, nullptr, print, format, range, words};
}

// A number read as one of its words.
constexpr Row word(const char* const (&keys)[4], const ZEVParmWords& words, void (S::*set)(int),
                   int (S::*get)() const, int dflt, ZEVParmPrint print, const char* format) {
    return number(keys, ZEVConvWord, set, get, dflt, print, format, ZEVRangeAny, &words);
}

constexpr Row text(const char* const (&keys)[4], void (S::*set)(const char*),
                   const char* (S::*get)() const, const char* dflt, ZEVParmPrint print,
                   const char* format, const ZEVParmWords* words = nullptr) {
    return Row{{keys[0], keys[1], keys[2], keys[3]}, ZEVConvText, 0, dflt, nullptr, nullptr, set,
               nullptr, get, nullptr, print, format, ZEVRangeAny, words};
}

}  // namespace

// In printout order; the header row (the name) first, the rows printed nowhere last.
const Row ZEVAppServerConfigParms::ParmTable[] = {
    text({"@Name"}, &S::setName, &S::getName, "All Application Servers default", ZEVPrintHeader,
         "Application Server <%s> configuration parameters:\n"),
    text({"@Exclude", "@DefaultExclude"}, &S::setExclude, &S::getExclude, "No", ZEVPrintText,
         "Exclude .......................... %s\n", &ExcludeWords),
    text({"@SubnodeAliasName"}, &S::setSubnodeAliasName, &S::getSubnodeAliasName, nullptr,
         ZEVPrintText, "Subnode Alias Name ............... %s\n"),
    number({"@JVMProfilerSampleInterval", "@DefaultJVMProfilerSampleInterval",
            "@CollectorSessionSampleInterval", "@DefaultCollectorSessionSampleInterval"},
           ZEVConvDigits, &S::setJVMProfilerSampleInterval, &S::getJVMProfilerSampleInterval, 60,
           ZEVPrintNumber, "JVM Profiler Sample Interval ..... %d\n"),
    number({"@JVMProfilerCPUSampleInterval", "@DefaultJVMProfilerCPUSampleInterval"}, ZEVConvInteger,
           &S::setJVMProfilerCPUSampleInterval, &S::getJVMProfilerCPUSampleInterval, 5,
           ZEVPrintNumber, "JVM Profiler CPU Sample Interval.. %d\n"),
    text({"@JVMProfilerCollect", "@DefaultJVMProfilerCollect"}, &S::setJVMProfilerCollect,
         &S::getJVMProfilerCollect, nullptr, ZEVPrintText, "JVM Profiler Collect ............. %s\n"),
    number({"@JVMProfilerCollectStopAfter", "@DefaultJVMProfilerCollectStopAfter"}, ZEVConvInteger,
           &S::setJVMProfilerCollectStopAfter, &S::getJVMProfilerCollectStopAfter, 300,
           ZEVPrintNumber, "JVM Profiler Collect Stop After... %d\n"),
    text({"@JVMProfilerCollectClasses", "@DefaultJVMProfilerCollectClasses"},
         &S::setJVMProfilerCollectClasses, &S::getJVMProfilerCollectClasses, nullptr, ZEVPrintText,
         "JVM Profiler Classes Collection .. %s\n"),
    text({"@JVMProfilerIgnoreMethods", "@DefaultJVMProfilerIgnoreMethods"},
         &S::setJVMProfilerIgnoreMethods, &S::getJVMProfilerIgnoreMethods, nullptr, ZEVPrintText,
         "JVM Profiler Ignore Methods ...... %s\n"),
    number({"@LogScanInterval", "@DefaultLogScanInterval"}, ZEVConvInteger, &S::setLogScanInterval,
           &S::getLogScanInterval, 60, ZEVPrintNumber, "Log Scan Interval ................ %d\n"),
    number({"@RetainLogFileEvents", "@DefaultRetainLogFileEvents"}, ZEVConvInteger,
           &S::setRetainLogFileEvents, &S::getRetainLogFileEvents, 5, ZEVPrintNumber,
           "Retain Log File Events ........... %d\n"),
    word({"@DefaultGCDiscard"}, FirstLetterYesNo, &S::setGCCollectDiscard, &S::getGCCollectDiscard, 1,
           ZEVPrintYesNo, "Discard Verbose GC Records ....... %s\n"),
    number({"@DefaultGCMaxRecords"}, ZEVConvInteger, &S::setGCCollectMaxRecords,
           &S::getGCCollectMaxRecords, 200, ZEVPrintNumber, "Maximum Verbose GC Records ....... %d\n", ZEVRangeNotNegative),
    number({"@StatisticInterval", "@DefaultStatisticInterval"}, ZEVConvInteger,
           &S::setStatisticInterval, &S::getStatisticInterval, 60, ZEVPrintNumber,
           "Statistic Interval ............... %d\n"),
    number({"@MinimumSamplingInterval", "@DefaultMinimumSamplingInterval"}, ZEVConvInteger,
           &S::setMinimumSamplingInterval, &S::getMinimumSamplingInterval, 10, ZEVPrintNumber,
           "Minimum Sampling ................. %d\n"),
    Row{{"@TakeActionAuthUsers"}, ZEVConvText, 0, nullptr, nullptr, nullptr,
        static_cast<void (S::*)(const char*)>(&S::setTakeActionAuthUsers), nullptr, nullptr,
        static_cast<const char* (S::*)(RWCString*) const>(&S::getTakeActionAuthUsers), ZEVPrintJoined,
        "Take Action Authorized Users ..... %s\n", ZEVRangeAny, nullptr},
    text({"@CollectWorkloadClassType", "@DefaultCollectWorkloadClassType"},
         &S::setCollectWorkloadClassType, &S::getCollectWorkloadClassType, nullptr, ZEVPrintText,
         "Collect Workload Class Types ..... %s\n"),
    text({"@CollectWorkloadClassName", "@DefaultCollectWorkloadClassName"},
         &S::setCollectWorkloadClassName, &S::getCollectWorkloadClassName, nullptr, ZEVPrintText,
         "Collect Workload Class Names ..... %s\n"),
    number({"@CollectWorkloadMaxDepth", "@DefaultCollectWorkloadMaxDepth"}, ZEVConvInteger,
           &S::setCollectWorkloadMaxDepth, &S::getCollectWorkloadMaxDepth, 0, ZEVPrintNumber,
           "Collect Workload Max Depth . ..... %d\n", ZEVRangeNotNegative),
    text({"@CollectHeapClasses", "@DefaultCollectHeapClasses"}, &S::setCollectHeapClasses,
         &S::getCollectHeapClasses, nullptr, ZEVPrintText, "Collect Heap Class Names ......... %s\n"),
    text({"@CollectHeapLevel", "@DefaultCollectHeapLevel"}, &S::setCollectHeapLevel,
         &S::getCollectHeapLevel, nullptr, ZEVPrintText, "Collect Heap Level ............... %s\n",
         &HeapLevels),
    number({"@InflightThreshold", "@DefaultInflightThreshold"}, ZEVConvInteger,
           &S::setInflightThresholdValue, &S::getInflightThresholdValue, 5, ZEVPrintNumber,
           "Inflight Workloads Threshold...... %d\n"),
    number({"@WorkloadCapturePercent", "@DefaultWorkloadCapturePercent"}, ZEVConvInteger,
           &S::setWorkloadCapturePercent, &S::getWorkloadCapturePercent, 100, ZEVPrintNumber,
           "Workload Capture Percent.......... %d\n", Percent),
    number({"@HeapCapturePercent", "@DefaultHeapCapturePercent"}, ZEVConvInteger,
           &S::setHeapCapturePercent, &S::getHeapCapturePercent, 100, ZEVPrintNumber,
           "Heap Capture Percent.............. %d\n", Percent),
    word({"@LockAnalysisLevel", "@DefaultLockAnalysisLevel"}, LockLevels,
           &S::setMonitorAccessCollectionLevel, &S::getMonitorAccessCollectionLevel, 0,
           ZEVPrintLockLevel, "Lock Analysis Collection Level.... %s\n"),
    number({"@CollectLockAnalysisMinCost", "@DefaultCollectLockAnalysisMinCost"}, ZEVConvInteger,
           &S::setMonitorAccessCollectionMinCost, &S::getMonitorAccessCollectionMinCost, 0,
           ZEVPrintNumber, "Lock Analysis Collection Min Cost. %d\n", ZEVRangeNotNegative),
    word({"@CollectWorkloadMeasureAllCalls", "@DefaultCollectWorkloadMeasureAllCalls"},
           WholeYesNo, &S::setCollectWorkloadAllCalls, &S::getCollectWorkloadAllCalls, 0,
           ZEVPrintYesNo, "Collect Workload Measure All Calls %s\n"),
    text({"@ExceptionWorkloadName", "@DefaultExceptionWorkloadName"}, &S::setExceptionWorkloadName,
         &S::getExceptionWorkloadName, nullptr, ZEVPrintText, "Exception Workload Name .......... %s\n"),
    number({"@ExceptionWorkloadMax", "@DefaultExceptionWorkloadMax"}, ZEVConvInteger,
           &S::setExceptionWorkloadMax, &S::getExceptionWorkloadMax, 10, ZEVPrintNumber,
           "Exception Workload Max Trans ..... %d\n", ZEVRangeNotNegative),
    number({"@ExceptionWorkloadMinRespTime", "@DefaultExceptionWorkloadMinRespTime"}, ZEVConvInteger,
           &S::setExceptionWorkloadMinRespTime, &S::getExceptionWorkloadMinRespTime, 100,
           ZEVPrintNumber, "Exception Workload MinRespTime ... %d\n", ZEVRangeNotNegative),
    word({"@GCCollect", "@DefaultGCCollect"}, FirstLetterYesNo, &S::setGCCollectAction,
           &S::getGCCollectAction, 0, ZEVPrintYesNo, "Collecting Verbose GC Data ....... %s\n"),
    number({"@GCPollFrequency", "@DefaultGCPollFrequency"}, ZEVConvInteger,
           &S::setGCCollectPollFrequency, &S::getGCCollectPollFrequency, 60, ZEVPrintNumber,
           "Verbose GC Poll Frequency ........ %d\n", ZEVRangePositive),
    text({"@CollectHistorical", "@DefaultCollectHistorical"}, &S::setHistoricalCollection,
         &S::getHistoricalCollectionString, "ALL", ZEVPrintText,
         "Historical Collection  ........... %s\n"),
    number({"@RetainHistory", "@DefaultRetainHistory"}, ZEVConvInteger, &S::setRetainHistory,
           &S::getRetainHistory, 3600, ZEVPrintNone, nullptr),
};
const std::size_t ZEVAppServerConfigParms::ParmTableSize = sizeof ParmTable / sizeof ParmTable[0];

ZEVAppServerConfigParms::ZEVAppServerConfigParms(const char* setName) {
    if (setName) name = setName;
}

ZEVAppServerConfigParms::ZEVAppServerConfigParms(const ZEVAppServerConfigParms& other)
    : ZEVCollectable(other) {
    *this = other;
}

ZEVAppServerConfigParms& ZEVAppServerConfigParms::operator=(const ZEVAppServerConfigParms& other) {
    if (this == &other) return *this;
    for (std::size_t i = 0; i < ParmTableSize; ++i) {
        const Row& row = ParmTable[i];
        if (row.isNumber())
            (this->*row.setNumber)((other.*row.getNumber)());
        else if (row.getText)
            (this->*row.setText)((other.*row.getText)());
    }
    setTakeActionAuthUsers(other.getTakeActionAuthUsers());
    return *this;
}

ZEVAppServerConfigParms::~ZEVAppServerConfigParms() { takeActionAuthUsers.clearAndDestroy(); }

bool ZEVAppServerConfigParms::isEqual(const RWCollectable* other) const {
    ZEV_ENTRY("ZEVAppServerConfigParms::isEqual", ZEV_MINOR);
    if (!other || other->isA() != isA()) ZEV_RETURN(false);
    const auto* set = static_cast<const ZEVAppServerConfigParms*>(other);
    bool equal = name == set->name;
    ZEV_TRACE_FLOW("<%s> == <%s>", name.data(), set->name.data());
    ZEV_RETURN(equal);
}

void ZEVAppServerConfigParms::applyDefaults() {
    for (std::size_t i = 0; i < ParmTableSize; ++i) {
        const Row& row = ParmTable[i];
        if (row.isNumber())
            (this->*row.setNumber)(row.defaultNumber);
        else if (row.defaultText)
            (this->*row.setText)(row.defaultText);
    }
}

void ZEVAppServerConfigParms::setTakeActionAuthUsers(const char* users) {
    ZEV_ENTRY("ZEVAppServerConfigParms::setTakeActionAuthUsers", ZEV_PRIVATE);
    if (!users) return;
    takeActionAuthUsers.clearAndDestroy();
    const char* rest = users;
    for (;;) {
        const char* comma = std::strchr(rest, ',');
        // No comma, or one at the very start: the whole rest is one mask, commas and all.
        std::string piece = (!comma || comma == rest) ? std::string(rest) : std::string(rest, comma);
        if (auto* mask = new ZEVStringMask(piece.c_str(), ZEVStringMask::CaseInsensitive))
            takeActionAuthUsers.append(mask);
        if (!comma || comma == rest) break;
        rest = comma + 1;
    }
}

void ZEVAppServerConfigParms::setTakeActionAuthUsers(const RWSlistCollectables* masks) {
    if (!masks) return;
    RWSlistCollectablesIterator next(const_cast<RWSlistCollectables&>(*masks));
    while (RWCollectable* item = next()) {
        if (auto* mask = new ZEVStringMask(*static_cast<const ZEVStringMask*>(item)))
            takeActionAuthUsers.append(mask);
    }
}

const char* ZEVAppServerConfigParms::getTakeActionAuthUsers(RWCString* output) const {
    *output = "";
    RWSlistCollectablesIterator next(const_cast<RWSlistCollectables&>(takeActionAuthUsers));
    while (RWCollectable* item = next()) {
        if (!output->isNull()) *output += ",";
        *output += static_cast<const ZEVStringMask*>(item)->getMask();
    }
    return output->data();
}

int ZEVAppServerConfigParms::isAuthorized(const char* user) const {
    if (!user) return 0;
    RWSlistCollectablesIterator next(const_cast<RWSlistCollectables&>(takeActionAuthUsers));
    while (RWCollectable* item = next()) {
        if (*static_cast<const ZEVStringMask*>(item) == user) return 1;
    }
    return 0;
}

void ZEVAppServerConfigParms::setHistoricalCollection(const char* text) {
    ZEV_ENTRY("ZEVAppServerConfigParms::setHistoricalCollection", ZEV_PRIVATE);
    if (!text) return;
    unsigned flags = getHistoricalCollectionFlag(text);
    if (flags == ZEVHistoricalInvalid) {
        ZEV_CONFIG_LOG(LogError, "ZEVAppServerConfigParms::setHistoricalCollection", 98, text);
        return;
    }
    historicalCollectionString = text;
    historicalCollection = flags;
}
