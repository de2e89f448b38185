// The agent's registry of application servers as the PMI data collector reads and fills
// it: the lock that guards it, finding a server by name, walking every server, defining a
// server that discovery found, and the report of per-server parameter sets no server has.
//
// Seam of the library order: the agent (ZEVAgent, in core) implements it, so the process
// environment answers it from the agent's construction to its deletion; current() is null
// before, after, and in a process whose environment is not an agent. The collector treats
// null as "no agent": it files nothing.
//
// Locking: lock/release are the agent lock (0 granted, 4 not granted without waiting, 1 not
// usable). findEPMServer, forEachEPMServer and defineEPMServer expect the caller to hold it
// (shared to read, exclusive to define). The registry owns its servers; the views it hands
// out stay valid while the agent lives.
#pragma once

#include "agent/pmi/ZEVEPMServer.h"
#include "agent/runtime/ZEVLock.h"

#include <functional>

class ZEVEPMServerRegistry {
public:
    static ZEVEPMServerRegistry* current();

    virtual int lock(_LockRequestType type, _WaitRequestType wait) = 0;
    virtual void release(_LockRequestType type) = 0;
    // The server of exactly this name, or null.
    virtual ZEVEPMServer* findEPMServer(const char* name) const = 0;
    // Each server in definition order.
    virtual void forEachEPMServer(const std::function<void(ZEVEPMServer&)>& visit) = 0;
    // Makes the server a status row describes and appends it to the registry (which then
    // owns it); null when it could not be made. The caller looked for it first.
    virtual ZEVEPMServer* defineEPMServer(const ZEVEPMServer::StatusRow& row) = 0;
    // Logs message 33 for each per-server parameter set whose name no server has.
    virtual void testUndefinedAppServerDefinitions() = 0;

protected:
    ~ZEVEPMServerRegistry() = default;
};
