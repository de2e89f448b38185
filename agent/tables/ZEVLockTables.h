// The lock-analysis tables (lock accesses by method, by method and workload, contentions by
// method and by workload): one group (ZEVTableGroup.h), registered by main and tests before
// the framework loads its tables. Registration only stores function pointers.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_LOCK_TABLES(X)                                                                         \
    X(zevmccms)                                                                                    \
    X(zevmcmw)                                                                                     \
    X(zevmcdcm)                                                                                    \
    X(zevmcdwl)

class ZEVLockTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
