// The application trace tables (the trace files of the application-trace directory, and
// the records of one trace file): one group (ZEVTableGroup.h), registered by main and tests
// before the framework loads its tables. Registering also makes the trace-files table's
// summary reader DeleteTrace's. Registration only stores function pointers; it takes no
// lock of its own.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_APP_TRACE_TABLES(X)                                                                    \
    X(zevapptf)                                                                                    \
    X(zevapptr)

class ZEVAppTraceTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables();
};
