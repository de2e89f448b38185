// The in-flight tables of running requests and the HTTP session table, all fed by the data
// collector's workload analysis: one group (ZEVTableGroup.h), registered by main and tests
// before the framework loads its tables, so ZEVAgent::LoadAgents finds their inits under
// their names. Registration only stores function pointers; it takes no lock of its own.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_INFLIGHT_TABLES(X)                                                                     \
    X(zevifwsm)                                                                                    \
    X(zevifwdt)                                                                                    \
    X(zevifml)                                                                                     \
    X(zevhttps)

class ZEVInflightTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
