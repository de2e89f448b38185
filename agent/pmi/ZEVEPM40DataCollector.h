// The PMI data collector of WebSphere 4.0: its Java names, class path and JVM library.
#pragma once

#include "agent/pmi/ZEVEPMDataCollector.h"

// The 4.0 collector has no state of its own, only the family's data and its request type.
class ZEVEPM40DataCollector : public ZEVEPMDataCollector {
public:
    // Defined in its own header; makeSetInstrumentationLevelRequest creates it.
    class EPM40SetInstrumentationLevelRequest;

    ZEVEPM40DataCollector();
    ~ZEVEPM40DataCollector() override;

    const ZEVEPMClientNames& getClientNames() const override;
    RWCString createClassPath() override;
    EPMSetInstrumentationLevelRequest* makeSetInstrumentationLevelRequest(const char* serverName, int level,
                                                                          int resourceType, ZEVReturnCode& rc) override;
    int getMaxSetInstrumentationLevelParms(int resourceType) override;
    // Takes the JVM library from the client subdirectory, the same as the 5.x collector.
    const char* getJavaLibraryPathName() override { return "/java/jre/lib/sparc/client/libjvm.so"; }
};
