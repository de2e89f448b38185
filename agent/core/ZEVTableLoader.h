// The agent's 51 attribute tables, in the order the framework learns them, and the
// registration functions that make them. Each table subsystem registers its
// zev_<table>_init under the table's short name ("ZEVAPPSRV") from its registration
// function; the loader callback (ZEVAgent::LoadAgents) then calls the registered ones in
// table order and skips the others with one detail trace line.
//
// Registration happens before the framework calls the loader (main and tests call the
// subsystems' registration functions first); loading runs on the framework's thread. The
// slots are atomic, so a late registration is never half seen.
#pragma once

#include <cstddef>

class ZEVTableLoader {
public:
    // Makes the table's manager and registers it with the framework; 0 when registered.
    typedef unsigned long (*InitFunction)();

    static const std::size_t TableCount = 51;
    // Short names in loading order: "ZEVAPPSRV" first, "ZEVWLMCL" last.
    static const char* const TableNames[TableCount];

    // Registers the init of a table named by its short name (any case). Answers 1, or 0
    // for a name that is not one of the 51 (traced).
    static int registerTableInit(const char* tableName, InitFunction init);
    // The position of a short name in TableNames, or -1.
    static int tablePosition(const char* tableName);
    // Calls the registered inits in table order, ignoring their results; answers how many
    // were called.
    static int loadTables();
    // Forgets every registration (tests).
    static void reset();
};
