// The request that carries a server's profiler set-up (WebSphere 5 and later) to the
// collector thread, which writes the data collector's JVM options into the server's
// configuration. The instrumentation control file is "zeviuser.xml" when none is named.
//
// Ownership and locking are the result queue's: the submitter makes it (through the
// collector's makeConfigurationSetupRequest), waits in get() and deletes it. Its fields
// never change after construction.
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"
#include "platform/rw/RWCString.h"

class ZEVEPMDataCollector::EPMConfigurationSetupRequest : public EPMCollectionRequest {
public:
    // The control file a set-up uses when it names none.
    static const char* const DefaultInstrFileName;

    EPMConfigurationSetupRequest(const char* serverName, int wla, int verboseGC, const char* instrFileName);
    ~EPMConfigurationSetupRequest() override;

    const char* getInstrFileName() const { return instrFileName.data(); }
    int getWLA() const { return wla; }
    int getVerboseGC() const { return verboseGC; }

private:
    RWCString instrFileName;
    int wla;
    int verboseGC;
};
