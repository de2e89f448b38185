// The heap-analysis tables: class heap summaries, workload heap summaries, class heap
// details, object references, allocation sites by workload and method, and the growing
// classes. One group (ZEVTableGroup.h), registered by main and tests before the framework
// loads its tables. Registration only stores function pointers; it takes no lock.
//
// Also what their declarations share: the growth time column (key 1194, milliseconds, in
// rounded seconds) and the two names joined in 32 characters.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

struct ZEVTableRowContext;

#define ZEV_HEAP_TABLES(X)                                                                         \
    X(zevhusum)                                                                                    \
    X(zevwhuse)                                                                                    \
    X(zevhudtl)                                                                                    \
    X(zevobjrf)                                                                                    \
    X(zevwhubm)                                                                                    \
    X(zevhupml)

class ZEVHeapTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }

    // (milliseconds + 500) / 1000, the quotient cut toward zero, for every 64-bit value
    // (no overflow near the limits); the null value -1 gives 0.
    static long long growTime(long long milliseconds);
    // The computed column: growTime of the sample's key 1194.
    static void growTimeColumn(ZEVTableRowContext& context);
    // Writes the sample's texts of the two keys, joined by "," in at most 32 characters
    // (ZEVTableSampling::createWorkloadName), into the context's column.
    static void putJoinedNames(ZEVTableRowContext& context, int firstKey, int secondKey);
};
