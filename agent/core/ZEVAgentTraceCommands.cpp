// The Take Action commands of application traces: start one with its filters and limits,
// stop it, delete a finished trace's file. The server does the work.
#include "agent/core/ZEVAgent.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVCommandParameters.h"
#include "agent/runtime/ZEVQuotedStringParser.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCACMD");

namespace {
using Parms = ZEVCommandParameters;
using Value = ZEVCommandParameters::Value;

}  // namespace

// Each word is keyword=value, and a keyword may be shortened to its row's minimum length in any
// case. "W=x" names WorkloadType and "T=Y" names TraceLockAccess. The Max keywords need four
// letters, so "MaxE" and "MaxT" are told apart, while "Max" or "M" names no row and makes the
// command invalid.
unsigned ZEVAgent::handleStartAppTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleStartAppTraceCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {
        {"WorkloadType", 1, 0}, {"ClassNames", 1, 1}, {"MaxEntries", 4, 2}, {"MaxTime", 4, 3},
        {"IPAddresses", 1, 4},  {"UserIds", 1, 5},    {"TraceLockAccess", 1, 6},
    };
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidStartAppTraceCommand;
    RWCString workloadType;
    // Each list stays null until its keyword is given, so textOrNull hands the server a null
    // pointer for it.
    RWCString lists[3];  // class names, IP addresses, user ids
    // -1 marks a limit not given, which numericOnce needs to take a number. A second number for
    // the same keyword is invalid unless an empty value resets it to -1 first.
    int limits[2] = {-1, -1};  // maximum entries, maximum time
    int traceLockAccess = 0;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        switch (index) {
            case 0:
                // An empty WorkloadType value is refused outright.
                if (value.text.isNull()) return invalid;
                workloadType = value.text;
                return 0u;
            // "(a,b)" is stored as "a,b"; "(a,b" is invalid; a value without "(" is kept whole.
            case 1: return Parms::parenthesis(lists[0], value.text, invalid);
            case 4: return Parms::parenthesis(lists[1], value.text, invalid);
            case 5: return Parms::parenthesis(lists[2], value.text, invalid);
            case 2:
            // Indexes 2 and 3 map onto limits[0] and limits[1].
            case 3: return Parms::numericOnce(limits[index - 2], value, invalid);
            default:
                // Any value beginning with Y or y, such as "Yes", switches the access on. A later
                // value never switches it off again.
                if (!value.text.isNull() && (value.text[0] == 'Y' || value.text[0] == 'y')) traceLockAccess = 1;
                return 0u;
        }
    });
    if (rc != 0) ZEV_RETURN(rc);
    ZEV_RETURN(server->processStartAppTrace(workloadType.data(), limits[0], limits[1],
                                            Parms::textOrNull(lists[0]), Parms::textOrNull(lists[1]),
                                            Parms::textOrNull(lists[2]), traceLockAccess));
}

// The parser is not read, so any words after the command are ignored.
unsigned ZEVAgent::handleStopAppTraceCommand(ZEVQuotedStringParser&, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleStopAppTraceCommand", ZEV_PRIVATE);
    ZEV_RETURN(server->processStopAppTrace());
}

unsigned ZEVAgent::handleDeleteAppTraceCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleDeleteAppTraceCommand", ZEV_PRIVATE);
    // "I" or "ID" names the one row.
    static const Parms::ParmRow ParmTable[] = {{"ID", 1, 0}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidDeleteAppTraceCommand;
    // Without an ID keyword the server receives -1.
    int traceId = -1;
    // The rule ignores the index because the table has one row. "ID=5" sets 5, "ID=5 ID=6" and
    // "ID=abc" are invalid.
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid,
                              [&](int, const Value& value) { return Parms::numericOnce(traceId, value, invalid); });
    if (rc != 0) ZEV_RETURN(rc);
    ZEV_RETURN(server->processDeleteAppTrace(traceId));
}
