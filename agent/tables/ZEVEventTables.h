// The event and status tables: the servers' log records (ZEVASERR) and the agent's product
// events (ZEVPREV), both pushed row by row as their sources file new events, and every
// server's status (ZEVAPSST). One group (ZEVTableGroup.h), registered by main and tests
// before the framework loads its tables.
//
// Registration also points the two event sources' pushes at the tables' emitEvent: the log
// files' push at once, the product-event collector's (which belongs to the agent's
// environment) when ZEVAgent::LoadAgents makes ZEVPREV. Until a table's init has run its
// push answers 0 and delivers nothing, so events raised during start-up reach requests only
// through the sources' histories.
//
// Locking: installing and removing the pushes takes each source's own lock; a push runs
// under its source's samples lock and then takes the table manager's lock.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#define ZEV_EVENT_TABLES(X)                                                                        \
    X(zevaserr)                                                                                    \
    X(zevprev)                                                                                     \
    X(zevapsst)

class ZEVEventTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables();
    // Points the log files' push and, when the environment exists, its product-event
    // collector's push at the tables (registerTables and LoadAgents do it; tests that make
    // the tables themselves call it).
    static void installPushes();
    // Takes both pushes away again (after the log-file collector has stopped).
    static void removePushes();
};
