// The PMI service tables (servlet sessions, dynamic caches and their templates, J2C and
// thread pools, WLM servers and clients, the ORB and its interceptors): the registration
// function main and tests call before the framework loads its tables, so
// ZEVAgent::LoadAgents finds their inits under their names. Registration only stores
// function pointers; it takes no lock of its own.
#pragma once

class ZEVServiceTables {
public:
    static void registerTables();
};
