// The PMI service tables (servlet sessions, dynamic caches and their templates, J2C and
// thread pools, WLM servers and clients, the ORB and its interceptors): one group
// (ZEVTableGroup.h), registered by main and tests before the framework loads its tables, so
// ZEVAgent::LoadAgents finds their inits under their names. Registration only stores
// function pointers; it takes no lock of its own. The loader orders the tables (the
// dynamic caches before their templates); this list only names them.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_SERVICE_TABLES(X)                                                                      \
    X(zevservs)                                                                                    \
    X(zevcache)                                                                                    \
    X(zevcacht)                                                                                    \
    X(zevj2c)                                                                                      \
    X(zevthrdp)                                                                                    \
    X(zevwlmsr)                                                                                    \
    X(zevorbr)                                                                                     \
    X(zevorbin)                                                                                    \
    X(zevwlmcl)

class ZEVServiceTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
