// The server and container tables: the registration function main and tests call before
// the framework loads its tables, so ZEVAgent::LoadAgents finds their inits under their
// names. Registration only stores function pointers; it takes no lock of its own.
#pragma once

class ZEVServerTables {
public:
    static void registerTables();
};
