/*
 * Holds one parsed log record and turns its severity letter into a number. setSeverity takes the
 * first character of the text, picks a table by the first character of the installed WebSphere
 * version, and searches that table row by row.
 */
#include "agent/events/ZEVLogEventSample.h"

#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/runtime/ZEVTrace.h"

#include <ctime>

ZEV_TRACE_UNIT("ZEVCLESA");

// Each table ends with the row {0, 0}, which stops lookUpSeverity's search.
const ZEVLogEventSample::SeverityRow ZEVLogEventSample::SeverityTable_preV5[] = {
    {10, '>'}, {11, '<'}, {20, 'A'}, {21, 'W'}, {22, 'X'}, {12, 'E'},
    {13, 'D'}, {23, 'T'}, {24, 'F'}, {1, 'I'},  {2, 'U'},  {0, 0},
};

// The second Z row is never reached; it is kept so the table reads as the product's.
const ZEVLogEventSample::SeverityRow ZEVLogEventSample::SeverityTable_V5[] = {
    {20, 'A'}, {1, 'I'},  {21, 'W'}, {22, 'E'}, {24, 'F'}, {4, 'O'},  {5, 'R'}, {6, 'U'}, {99, 'Z'},
    {10, '>'}, {11, '<'}, {12, 'e'}, {13, 'd'}, {3, 'm'},  {2, 'u'},  {99, 'Z'}, {0, 0},
};

ZEVLogEventSample::ZEVLogEventSample() : severity(0) {}

ZEVLogEventSample* ZEVLogEventSample::clone() const { return new ZEVLogEventSample(*this); }

void ZEVLogEventSample::setTimeStamp(const ZEVTime* time, const int milliseconds) {
    std::tm local = {};
    if (!time || !time->isValid()) {
        // An invalid or null time leaves an empty stamp instead of a formatted one.
        timeStamp = "";
        return;
    }
    time->extract(&local);
    timeStamp = formatTimeStamp(&local, milliseconds);
}

int ZEVLogEventSample::lookUpSeverity(const SeverityRow* table, char letter) {
    // The first match wins, so a letter listed twice takes the number of its upper row.
    for (const SeverityRow* row = table; row->letter; ++row)
        if (row->letter == letter)
            return row->severity;
    return 0;
}

const ZEVLogEventSample::SeverityRow* ZEVLogEventSample::severityTableFor(const char* version) {
    if (version && (version[0] == '3' || version[0] == '4'))
        return SeverityTable_preV5;
    return SeverityTable_V5;
}

void ZEVLogEventSample::setSeverity(const char* text) {
    ZEV_ENTRY("ZEVLogEventSample::setSeverity", ZEV_MINOR);
    char letter = text ? text[0] : 0;
    if (!letter) {
        severity = 0;
        return;
    }
    // The version is asked for again on every call, so each record uses the version known at that
    // moment.
    RWCString version = ZEVLogFileAgentLink::getWASVersion();
    severity = lookUpSeverity(severityTableFor(version.data()), letter);
}
