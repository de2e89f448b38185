// The server and container tables: one group (ZEVTableGroup.h), registered by main and
// tests before the framework loads its tables, so ZEVAgent::LoadAgents finds their inits
// under their names. Registration only stores function pointers; it takes no lock of its
// own. The loader orders the tables; this list only names them.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_SERVER_TABLES(X)                                                                       \
    X(zevappsrv)                                                                                   \
    X(zevcontnr)                                                                                   \
    X(zevejb)                                                                                      \
    X(zevejbmtd)                                                                                   \
    X(zevdbconp)                                                                                   \
    X(zevapp)                                                                                      \
    X(zevservlt)                                                                                   \
    X(zevtrans)                                                                                    \
    X(zevebop)

class ZEVServerTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
