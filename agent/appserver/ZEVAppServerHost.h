// What an application server asks of the agent that hosts it, beyond the parameters
// (ZEVConfigSource) and the PMI data collector (ZEVEPMCollectorSource): the host's node
// name and the product identity for its subnode, the profiler restrictions, and the
// reservation of application trace file names.
//
// Seam of the library order: the agent (ZEVAgent, in core) implements it, so the process
// environment answers it from the agent's construction to its deletion; current() is null
// before, after, and for servers hosted on a bare environment (tests), which then use the
// product's own identity, no restrictions and no trace file names.
//
// Thread-safe as the agent's own operations are: identity and restrictions are read-only
// after start-up; obtainAppTraceFileName serialises itself.
#pragma once

#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

class ZEVAppServerHost {
public:
    static ZEVAppServerHost* current();
    // The path of the trace file "zev<id>.trc" in the agent's AppTraceDirectory ("/tmp/"
    // when the directory is empty, or without configuration).
    static RWCString appTraceFilePath(long long id);

    // The host's node name ("$UNKNOWN$" when it cannot be read).
    virtual RWCString getCurrentSystemName() = 0;
    virtual const char* getProductCode() const = 0;
    virtual const char* getVersion() const = 0;
    // The requested profiler letters less those the restrictions forbid for the JVM
    // version; the forbidden ones go to `removed` when given.
    virtual RWCString filterProfilerCollectionTypes(const char* jvmVersion, const char* requested,
                                                    RWCString* removed) const = 0;
    // Reserves a new application trace file and answers its path; rc becomes 102 when no
    // name could be had.
    virtual RWCString obtainAppTraceFileName(ZEVReturnCode& rc) = 0;

protected:
    ~ZEVAppServerHost() = default;
};
