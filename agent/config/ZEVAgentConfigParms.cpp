/*
 * Describes each agent-wide parameter as one table row holding its keys, conversion, default,
 * setter, getter, printout format and allowed range, and sets the holder's defaults from that
 * table. The number and text helpers build rows that fill only the slots of their own kind, so
 * each row carries either a number setter and getter or a text setter and getter. applyDefaults
 * walks the rows and calls whichever setter the row holds. The constructor zeroes every number so
 * that each one holds a defined value until applyDefaults runs.
 */
#include "agent/config/ZEVAgentConfigParms.h"

#include "platform/services/MOK6.h"

using A = ZEVAgentConfigParms;
using Row = ZEVParmRow<A>;

namespace {

// What the numbers take. Counts and times of 0 have a meaning (none kept, the reader's own
// default); a discovery interval of 0 would rediscover without pause. A collector port of 0 is
// the listener's default port, and so is an empty one, which stored files hold; any other value
// outside a port's range leaves every collector outside, so the start ends.
constexpr ZEVParmRange Port{1, 65535, false};
// Starts at 0 where Port starts at 1, so a collector port of 0 passes this range while a naming
// server port of 0 does not.
constexpr ZEVParmRange CollectorPort{0, 65535, true, true};

// A number parameter.
constexpr Row number(const char* key, const char* otherKey, void (A::*set)(int), int (A::*get)() const,
                     int dflt, ZEVParmRange range, ZEVParmPrint print, const char* format) {
    // Fills only the first two key slots and uses integer conversion; every text slot (text
    // default, environment name, text setter, text getter) stays null, so only the number setter
    // and getter are set.
    return Row{{key, otherKey, nullptr, nullptr}, ZEVConvInteger, dflt, nullptr, nullptr, set, nullptr,
               get, nullptr, nullptr, print, format, range, nullptr};
}

// A text parameter; its default is `dflt`, or the value of `environment` when that is given.
constexpr Row text(const char* key, void (A::*set)(const char*), const char* (A::*get)() const,
                   const char* dflt, const char* environment, ZEVParmPrint print, const char* format) {
    // A text row has one key, no range limit and a number default of 0; its number setter and
    // getter slots stay null.
    return Row{{key, nullptr, nullptr, nullptr}, ZEVConvText, 0, dflt, environment, nullptr, set,
               nullptr, get, nullptr, print, format, ZEVRangeAny, nullptr};
}

}  // namespace

// In printout order; the rows printed nowhere come last.
const Row ZEVAgentConfigParms::ParmTable[] = {
    number("@Version", nullptr, &A::setVersion, &A::getVersion, 130, ZEVRangeNotNegative, ZEVPrintNumber,
           "Version .......................... %d\n"),
    text("@AgentId", &A::setAgentId, &A::getAgentId, nullptr, nullptr, ZEVPrintText,
         "Agent Id ......................... %s\n"),
    number("@DiscoverInterval", nullptr, &A::setDiscoverInterval, &A::getDiscoverInterval, 15,
           ZEVRangePositive, ZEVPrintNumber, "Discover Interval ................ %d\n"),
    number("@CollectorSessionPort", "@JVMProfilingPort", &A::setCollectorSessionPort,
           &A::getCollectorSessionPort, 65535, CollectorPort, ZEVPrintNumber,
           "Collector Session Port ........... %d\n"),
    number("@NamingServerPort", nullptr, &A::setNamingServerPort, &A::getNamingServerPort, 900,
           Port, ZEVPrintNumber, "Naming Server Port ............... %d\n"),
    number("@RetainProductEvents", nullptr, &A::setRetainProductEvents, &A::getRetainProductEvents, 5,
           ZEVRangeNotNegative, ZEVPrintNumber, "Retain Product Events ............ %d\n"),
    text("@WASAppServerRoot", &A::setWASAppServerRoot, &A::getWASAppServerRoot, nullptr, nullptr,
         ZEVPrintText, "WAS AppServer Root ............... %s\n"),
    text("@WASInstanceRoot", &A::setWASInstanceRoot, &A::getWASInstanceRoot, nullptr, nullptr,
         ZEVPrintText, "WAS Instance Root................. %s\n"),
    text("@JavaLogFileName", &A::setJavaLogFileName, &A::getJavaLogFileName, "ZEVTAV6_Java.log",
         nullptr, ZEVPrintText, "Java log file name ............... %s\n"),
    text("@AppTraceDirectory", &A::setAppTraceDirectory, &A::getAppTraceDirectory, nullptr,
         "VUAXO_LOG_PATH", ZEVPrintText, "Application Trace Directory....... %s\n"),
    text("@AES_ConfigFileName", &A::setAESConfigFileName, &A::getAESConfigFileName, nullptr, nullptr,
         ZEVPrintText, "AES Configuration File Name....... %s\n"),
    text("@SasServerProps", &A::setSasServerProps, &A::getSasServerProps, nullptr, nullptr,
         ZEVPrintText, "SasServerProps File Name.......... %s\n"),
    text("@SasClientProps", &A::setSasClientProps, &A::getSasClientProps, nullptr, nullptr,
         ZEVPrintText, "SasClientProps File Name.......... %s\n"),
    text("@SOAPClientProps", &A::setSoapClientProps, &A::getSoapClientProps, nullptr, nullptr,
         ZEVPrintTextIfSet, "SoapClientProps File Name......... %s\n"),
    text("@JVMExtraOptions", &A::setJVMExtraOptions, &A::getJVMExtraOptions, nullptr, nullptr,
         ZEVPrintOptions, "JVM Extra Options................. %s\n"),
    number("@TimeBetweenPings", nullptr, &A::setTimeBetweenPings, &A::getTimeBetweenPings, 60,
           ZEVRangeNotNegative, ZEVPrintNumber, "Time Between Pings................ %d\n"),
    number("@TimeRefreshNameCache", nullptr, &A::setTimeRefreshNameCache, &A::getTimeRefreshNameCache,
           300, ZEVRangeNotNegative, ZEVPrintNumber, "Time Refresh Name Cache........... %d\n"),
    number("@SocketReceiveTimeout", nullptr, &A::setSocketReceiveTimeout, &A::getSocketReceiveTimeout,
           300, ZEVRangeNotNegative, ZEVPrintNumber, "Socket Receive Timeout............ %d\n"),
    text("@ConfigNodeName", &A::setConfigNodeName, &A::getConfigNodeName, nullptr, nullptr,
         ZEVPrintText, "WAS Configuration Node Name....... %s\n"),
    number("@MaxReferenceSearchTime", nullptr, &A::setMaxReferenceSearchTime,
           &A::getMaxReferenceSearchTime, 5, ZEVRangeNotNegative, ZEVPrintNumber,
           "Max Reference Search Time......... %i\n"),
    text("@WAS5AppServerRoots", &A::setWAS5AppServerRoots, &A::getWAS5AppServerRoots, nullptr,
         nullptr, ZEVPrintNone, nullptr),
    number("@ExceptionWorkloadHistoricalMax", nullptr, &A::setExceptionWorkloadHistoricalMax,
           &A::getExceptionWorkloadHistoricalMax, 10, ZEVRangeNotNegative, ZEVPrintNone, nullptr),
    text("@LogScanDateFormat", &A::setLogScanDateFormat, &A::getLogScanDateFormat, nullptr, nullptr,
         ZEVPrintNone, nullptr),
};
// Counts the rows from the array itself, so a row added to ParmTable is counted with no other
// change.
const std::size_t ZEVAgentConfigParms::ParmTableSize = sizeof ParmTable / sizeof ParmTable[0];

// Numbers start at 0 rather than at their table defaults, so until applyDefaults runs, Version
// reads 0 instead of 130 and DiscoverInterval reads 0 instead of 15; texts start empty.
ZEVAgentConfigParms::ZEVAgentConfigParms()
    : discoverInterval(0),
      collectorSessionPort(0),
      namingServerPort(0),
      retainProductEvents(0),
      timeBetweenPings(0),
      timeRefreshNameCache(0),
      version(0),
      exceptionWorkloadHistoricalMax(0),
      socketReceiveTimeout(0),
      maxReferenceSearchTime(0) {}

ZEVAgentConfigParms::~ZEVAgentConfigParms() = default;

void ZEVAgentConfigParms::applyDefaults() {
    // Each row calls only its own field's setter, so the order of the rows changes no result here;
    // it matters only for printing.
    for (std::size_t i = 0; i < ParmTableSize; ++i) {
        const Row& row = ParmTable[i];
        // Every number is overwritten with its default, while a text row with neither an
        // environment name nor a default is skipped and keeps any value set before. The
        // environment is checked before the text default, so a row that has both takes the
        // environment's value.
        if (row.isNumber()) {
            (this->*row.setNumber)(row.defaultNumber);
        } else if (row.defaultEnvironment) {
            (this->*row.setText)(MOK6_GetEnv(row.defaultEnvironment, ""));
        } else if (row.defaultText) {
            (this->*row.setText)(row.defaultText);
        }
    }
}
