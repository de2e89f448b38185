// The profiler tables of threads, methods, contention and method summaries: one group
// (ZEVTableGroup.h), registered by main and tests before the framework loads its tables, so
// ZEVAgent::LoadAgents finds their inits under their names. Registration only stores
// function pointers; it takes no lock of its own. The loader orders the tables; this list
// only names them.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_PROFILER_TABLES(X)                                                                     \
    X(zevthread)                                                                                   \
    X(zevmethd)                                                                                    \
    X(zevcontn)                                                                                    \
    X(zevmeths)

class ZEVProfilerTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
