// The component-trace record of one table request: the table's short name in capitals and,
// as arguments, the filter values the request gave for the table's filter columns.
#pragma once

#include "agent/runtime/ZEVComponentTraceEntry.h"

class ZEVAgentFrameworkComponentTraceEntry : public ZEVComponentTraceEntry {
public:
    explicit ZEVAgentFrameworkComponentTraceEntry(const char* name);
    ~ZEVAgentFrameworkComponentTraceEntry() override;

    RWCString getTraceEntryType() const override;
    const RWCString& getName() const { return name; }

private:
    RWCString name;
};
