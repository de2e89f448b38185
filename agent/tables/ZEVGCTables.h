// The heap and garbage-collection tables: the classes' heap use, the collections, and the
// allocation failures and cycles of the verbose garbage-collection data; one group
// (ZEVTableGroup.h), registered by main and tests before the framework loads its tables, so
// ZEVAgent::LoadAgents finds their inits under their names. Registration only stores
// function pointers; it takes no lock of its own. The loader orders the tables; this list
// only names them.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_GC_TABLES(X)                                                                           \
    X(zevheap)                                                                                     \
    X(zevgc)                                                                                       \
    X(zevgcafb)                                                                                    \
    X(zevgccyc)

class ZEVGCTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
