// The Take Action commands that switch the data collector's collections of one server on,
// change them or switch them off. Each reads its keywords through its own constant table and
// the shared reader, and calls one operation of the server.
#include "agent/core/ZEVAgent.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVCommandParameters.h"
#include "agent/protocol/ZEVWADetailedTrace.h"
#include "agent/runtime/ZEVQuotedStringParser.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCACMD");

namespace {
using Parms = ZEVCommandParameters;
using Value = ZEVCommandParameters::Value;

}  // namespace

unsigned ZEVAgent::handleJVMSTATCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleJVMSTATCommand", ZEV_PRIVATE);
    // The long and short spellings of a keyword share the row's last number and reach the same
    // case of the callback: StopAfter and JVMProfilerCollectStopAfter both land in case 0.
    static const Parms::ParmRow ParmTable[] = {
        {"JVMProfilerCollectStopAfter", 19, 0}, {"JVMProfilerCollectType", 19, 1},
        {"JVMProfilerCPUSampleInterval", 13, 2}, {"JVMProfilerClassMasks", 13, 4},
        {"StopAfter", 1, 0}, {"Type", 1, 1}, {"CPUSampleInterval", 2, 2},
        {"JVMProfilerDataRetrievalFrequency", 12, 3}, {"Frequency", 1, 3}, {"Classes", 2, 4},
    };
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::AnInvalidJVMSTATCommandReceived;
    // -1 marks a number not given; stopAfter and frequency reach the server as -1 in that case.
    int stopAfter = -1;
    int frequency = -1;
    int cpuSampleInterval = -1;
    RWCString types;
    RWCString classes;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        switch (index) {
            case 0: return Parms::numericOnce(stopAfter, value, invalid);
            // Type takes the letters as given, and a later Type replaces an earlier one.
            case 1: types = value.text; return 0u;
            case 2: return Parms::numericOnce(cpuSampleInterval, value, invalid);
            case 3: return Parms::numericOnce(frequency, value, invalid);
            default: return Parms::parenthesis(classes, value.text, invalid);
        }
    });
    if (rc != 0) ZEV_RETURN(rc);
    // An interval not given (-1) or 0 becomes 5; 3 stays 3.
    if (cpuSampleInterval < 1) cpuSampleInterval = 5;
    // The upper-cased letters are taken before the call, which may change types. After a
    // successful call, any difference is reported as requested data the platform does not support.
    RWCString requested(types);
    requested.toUpper();
    rc = server->startProfilerDataCollection(types, stopAfter, frequency, cpuSampleInterval,
                                             Parms::textOrNull(classes), nullptr);
    // The server puts into effect only what it supports and says so in the letters.
    if (rc == 0 && types != requested) rc = ZEVReturnCode::SomeRequestedDataNotSupportedPlatformAnd;
    ZEV_RETURN(rc);
}

unsigned ZEVAgent::handleCollectWorkloadCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleCollectWorkloadCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {
        {"ClassType", 6, 0}, {"ClassNames", 6, 1}, {"ShowAllCalls", 1, 2}, {"MaxDepth", 1, 3}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    // ShowAllCalls and MaxDepth stay 0 when not given.
    const unsigned invalid = ZEVReturnCode::InvalidCollectWorkloadCommand;
    RWCString classType;
    RWCString classNames;
    int showAllCalls = 0;
    int maxDepth = 0;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        switch (index) {
            case 0: classType = value.text; return 0u;
            case 1: return Parms::parenthesis(classNames, value.text, invalid);
            case 2:
                // An empty value or No leaves ShowAllCalls at 0 and Yes sets 1; any other word
                // refuses the command.
                if (value.text.isNull() || Parms::yesNo(value.text) == Parms::No) return 0u;
                if (Parms::yesNo(value.text) != Parms::Yes) return invalid;
                showAllCalls = 1;
                return 0u;
            default:
                // An empty MaxDepth resets the depth to 0, so a later MaxDepth may set it again.
                if (value.text.isNull()) {
                    maxDepth = 0;
                    return 0u;
                }
                // A second depth is refused only once one above 0 is held: MaxDepth 0 then
                // MaxDepth 3 gives 3, while MaxDepth 3 then MaxDepth 4 is invalid.
                if (!value.inRange || maxDepth > 0) return invalid;
                maxDepth = value.number;
                return 0u;
        }
    });
    if (rc != 0) ZEV_RETURN(rc);
    // classType and classNames reach the server as their text, which is empty when not given.
    ZEV_RETURN(server->processCollectWorkload(classType.data(), classNames.data(), showAllCalls, maxDepth));
}

unsigned ZEVAgent::handleSetExceptionWorkloadCommand(ZEVQuotedStringParser& parser,
                                                     ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleSetExceptionWorkloadCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {{"Name", 1, 0}, {"Max", 2, 1}, {"MinRespTime", 2, 2}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidSetExceptionWorkloadCommand;
    RWCString name;
    // -1 reaches the server for a Max or MinRespTime that was not given.
    int maximum = -1;
    int minimumResponseTime = -1;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        switch (index) {
            case 0: return Parms::parenthesis(name, value.text, invalid);
            case 1: return Parms::numericOnce(maximum, value, invalid);
            default: return Parms::numericOnce(minimumResponseTime, value, invalid);
        }
    });
    if (rc != 0) ZEV_RETURN(rc);
    ZEV_RETURN(server->processSetExceptionWorkload(name.data(), maximum, minimumResponseTime));
}

unsigned ZEVAgent::handleWADetailedTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server,
                                                int traceRequestType) {
    ZEV_ENTRY("ZEVAgent::handleWADetailedTraceCommand", ZEV_PRIVATE);
    int atEnd = 0;
    // Only the first word, up to a blank, tab or newline, is passed on, together with the request
    // type the caller gave.
    const RWCString word = parser.next(atEnd, " \t\n");
    ZEV_RETURN(server->handleWADetailedTraceCommand(
        static_cast<ZEVWADetailedTrace::_TraceRequestType>(traceRequestType), word.data()));
}

unsigned ZEVAgent::handleCollectHeapDataCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleCollectHeapDataCommand", ZEV_PRIVATE);
    // Both keywords are optional; each is passed as empty text when not given.
    static const Parms::ParmRow ParmTable[] = {{"Classes", 1, 0}, {"Level", 1, 1}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidCollectHeapDataCommandSpecified;
    RWCString classes;
    RWCString level;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        // Classes is taken from its parentheses. Any other index is Level, kept as given, with the
        // last one winning.
        if (index == 0) return Parms::parenthesis(classes, value.text, invalid);
        level = value.text;
        return 0u;
    });
    if (rc != 0) ZEV_RETURN(rc);
    ZEV_RETURN(server->handleCollectHeapDataCommand(classes.data(), level.data(), 1));
}

unsigned ZEVAgent::handleCollectMonitorAccessCommand(ZEVQuotedStringParser& parser,
                                                     ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleCollectMonitorAccessCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {{"CollectionLevel", 1, 0}, {"MinimumCost", 1, 1}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    struct LevelWord {
        const char* word;
        int level;
    };
    // The level words map to 2, 1 and 0; a CollectionLevel that matches none of them refuses the
    // command.
    static const LevelWord Levels[] = {{"HIGH", 2}, {"ENABLED", 1}, {"DISABLED", 0}};
    const unsigned invalid = ZEVReturnCode::InvalidSetCollectMonitorAccessCommandSpecified;
    int level = -1;
    int minimumCost = -1;
    // Both start at -1 so that a keyword not given shows after reading. Any code the reader
    // returns is then replaced by this command's invalid code.
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        if (index == 1) {
            if (!value.inRange) return invalid;
            minimumCost = value.number;
            return 0u;
        }
        for (const LevelWord& row : Levels) {
            if (Parms::isWord(value.text, row.word)) {
                level = row.level;
                return 0u;
            }
        }
        return invalid;
    });
    // Both keywords are needed.
    if (rc != 0 || level < 0 || minimumCost < 0) ZEV_RETURN(invalid);
    // The server hears that workload collection started before it gets the level and cost.
    server->startedCollectingWorkloadData(1);
    ZEV_RETURN(server->handleCollectMonitorAccessCommand(level, minimumCost, 1));
}

unsigned ZEVAgent::handleGCCollectCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleGCCollectCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {
        {"Collect", 1, 0}, {"Discard", 1, 1}, {"PollFrequency", 1, 2}, {"MaxRecords", 1, 3}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidGCCollectCommand;
    // Defaults when a keyword is absent: no collection, discard, a poll frequency of 60 and at
    // most 200 records.
    int collect = 0;
    int discard = 1;
    int pollFrequency = 60;
    int maxRecords = 200;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        const Parms::YesNo answer = Parms::yesNo(value.text);
        switch (index) {
            case 0:
                // Collect No or empty leaves collect at 0, and a later No does not undo an earlier
                // Yes; any other word is invalid.
                if (answer == Parms::Yes) collect = 1;
                return value.text.isNull() || answer != Parms::Neither ? 0u : invalid;
            case 1:
                // Discard Yes is judged against collect as it stands when Discard is read, so it
                // passes only after Collect Yes has been seen.
                if (answer == Parms::No) discard = 0;
                // Keeping the data is only a choice while it is being collected.
                if (answer == Parms::Yes && collect == 0) return static_cast<unsigned>(ZEVReturnCode::InvalidGCConfigurationCollectNDiscardY);
                return value.text.isNull() || answer != Parms::Neither ? 0u : invalid;
            default: {
                // PollFrequency and MaxRecords must be in range and above 0; index 2 sets the
                // frequency and 3 the record count.
                if (!value.inRange || value.number <= 0) return invalid;
                (index == 2 ? pollFrequency : maxRecords) = value.number;
                return 0u;
            }
        }
    });
    if (rc != 0) ZEV_RETURN(rc);
    // Both counts are above 0 by now, so the casts keep their values.
    ZEV_RETURN(server->processGCCollectData(collect, static_cast<unsigned>(pollFrequency), discard,
                                            static_cast<unsigned>(maxRecords)));
}

unsigned ZEVAgent::handleSetInflightThresholdCommand(ZEVQuotedStringParser& parser,
                                                     ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleSetInflightThresholdCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {{"Value", 1, 0}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidSetInFlightThresholdCommandSpecified;
    int threshold = -1;
    // The only keyword, Value, is read as one number.
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid,
                              [&](int, const Value& value) { return Parms::numericOnce(threshold, value, invalid); });
    // A threshold not given stays -1 and is refused, as is any failure from the reader, with the
    // same invalid code.
    if (rc != 0 || threshold < 0) ZEV_RETURN(invalid);
    // The threshold was checked non-negative above, so the cast keeps its value.
    ZEV_RETURN(server->handleSetInflightThreshold(static_cast<unsigned>(threshold)));
}

unsigned ZEVAgent::handleSetCapturePercentCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleSetCapturePercentCommand", ZEV_PRIVATE);
    // Index 0 fills the workload percent and 1 the heap percent.
    static const Parms::ParmRow ParmTable[] = {{"Workload", 1, 0}, {"Heap", 1, 1}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidSetCapturePercentCommandSpecified;
    int percents[2] = {-1, -1};
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        // Only a numeric value is range-checked here, against 1 to 100.
        if (value.numeric && (!value.inRange || value.number < 1 || value.number > 100)) return invalid;
        return Parms::numericOnce(percents[index], value, invalid);
    });
    if (rc != 0) ZEV_RETURN(rc);
    // At least one percent is needed. One not given goes to the server as 0, so Workload 50 alone
    // sends 50 and 0.
    if (percents[0] < 0 && percents[1] < 0) ZEV_RETURN(invalid);
    for (int& percent : percents)
        if (percent < 0) percent = 0;
    ZEV_RETURN(server->handleSetCapturePercent(percents[0], percents[1]));
}

unsigned ZEVAgent::handleRefreshInstrumentationRequest(ZEVQuotedStringParser& parser,
                                                       ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleRefreshInstrumentationRequest", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {{"FileName", 1, 0}, {"RestartApps", 1, 1}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidRefreshInstrumentationCommand;
    RWCString fileName;
    RWCString applications;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        // FileName is taken from its enclosure. RestartApps is read the same way, except that * is
        // refused with its own code; the last mask given wins.
        if (index == 0) return Parms::enclosure(fileName, value.text, invalid);
        RWCString mask;
        unsigned enclosed = Parms::enclosure(mask, value.text, invalid);
        if (enclosed != 0) return enclosed;
        if (mask == "*") return static_cast<unsigned>(ZEVReturnCode::RefreshInstrumentationInvalidAppMask);
        applications = mask;
        return 0u;
    });
    if (rc != 0) ZEV_RETURN(rc);
    // The server's JVM opens the file in its own instrumentation folder: a name, never a path.
    if (!fileName.isNull() && !isSimpleFileName(fileName))
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidInstrumentationControlFileSpecifiedInstrumentationControl));
    // An empty file name skips the name check and reaches the server as empty text.
    ZEV_RETURN(server->handleRefreshInstrumentationRequest(fileName.data(), applications.data()));
}
