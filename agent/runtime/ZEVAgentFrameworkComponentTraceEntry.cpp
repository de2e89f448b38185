/*
 * Records one table request in the component trace. The constructor keeps the table name, or an
 * empty name when given null, and getTraceEntryType puts that name into a descriptive line.
 */
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"

#include "agent/runtime/ZEVTrace.h"

#include <cstdio>

ZEV_TRACE_UNIT("ZEVCAGCT");

ZEVAgentFrameworkComponentTraceEntry::ZEVAgentFrameworkComponentTraceEntry(const char* tableName)
    : name(tableName ? tableName : "") {
    ZEV_ENTRY("ZEVAgentFrameworkComponentTraceEntry::Constructor", ZEV_MINOR);
}

ZEVAgentFrameworkComponentTraceEntry::~ZEVAgentFrameworkComponentTraceEntry() = default;

RWCString ZEVAgentFrameworkComponentTraceEntry::getTraceEntryType() const {
    ZEV_ENTRY("ZEVAgentFrameworkComponentTraceEntry::getTraceEntryType", ZEV_MINOR);
    char text[400];
    // snprintf stops at the 400-byte buffer, so a very long name is cut short rather than written
    // past it.
    std::snprintf(text, sizeof text, "WAS agent framework processing request for table %s",
                  name.data());
    return RWCString(text);
}
