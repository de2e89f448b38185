// The PMI data collector of WebSphere 3.5: its Java names, class path and JVM library.
#pragma once

#include "agent/pmi/ZEVEPMDataCollector.h"

// The 3.5 collector has no state of its own, only the family's data and its SETIL checks.
class ZEVEPM35DataCollector : public ZEVEPMDataCollector {
public:
    // Defined in its own header; makeSetInstrumentationLevelRequest is what creates it.
    class EPM35SetInstrumentationLevelRequest;

    ZEVEPM35DataCollector();
    ~ZEVEPM35DataCollector() override;

    const ZEVEPMClientNames& getClientNames() const override;
    RWCString createClassPath() override;
    EPMSetInstrumentationLevelRequest* makeSetInstrumentationLevelRequest(const char* serverName, int level,
                                                                          int resourceType, ZEVReturnCode& rc) override;
    int getMaxSetInstrumentationLevelParms(int resourceType) override;
    // Unlike the 4.0 and 5.x collectors, this takes the JVM library from the sparc directory
    // itself, not its client subdirectory.
    const char* getJavaLibraryPathName() override { return "/java/jre/lib/sparc/libjvm.so"; }
};
