// The workload tables (where each workload's time went, its data-source use): one group
// (ZEVTableGroup.h), registered by main and tests before the framework loads its tables.
// Registration only stores function pointers; it takes no lock of its own.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_WORKLOAD_TABLES(X) X(zevdatas)

class ZEVWorkloadTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
