// The PMI data collector of WebSphere 5.x, and the base of the 6.0 and 6.1 collectors: its
// Java names, class path (WebSphere's part from getWASPMIClassPath) and JVM library.
#pragma once

#include "agent/pmi/ZEVEPMDataCollector.h"

class ZEVEPM50DataCollector : public ZEVEPMDataCollector {
public:
    class EPM50SetInstrumentationLevelRequest;

    ZEVEPM50DataCollector();
    ~ZEVEPM50DataCollector() override;

    const ZEVEPMClientNames& getClientNames() const override;
    RWCString createClassPath() override;
    EPMSetInstrumentationLevelRequest* makeSetInstrumentationLevelRequest(const char* serverName, int level,
                                                                          int resourceType, ZEVReturnCode& rc) override;
    int getMaxSetInstrumentationLevelParms(int resourceType) override;
    const char* getJavaLibraryPathName() override { return "/java/jre/lib/sparc/client/libjvm.so"; }
    // WebSphere's entries of the class path for the installation and instance paths,
    // joined by ":".
    virtual RWCString getWASPMIClassPath(const char* wasPath, const char* instancePath) const;

    // The 5.x family's names; the 6.x collectors share all but the client class and factory.
    static const ZEVEPMClientNames Names50;
};
