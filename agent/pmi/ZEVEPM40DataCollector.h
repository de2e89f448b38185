// The PMI data collector of WebSphere 4.0: its Java names, class path and JVM library.
#pragma once

#include "agent/pmi/ZEVEPMDataCollector.h"

class ZEVEPM40DataCollector : public ZEVEPMDataCollector {
public:
    ZEVEPM40DataCollector();
    ~ZEVEPM40DataCollector() override;

    const ZEVEPMClientNames& getClientNames() const override;
    RWCString createClassPath() override;
    const char* getJavaLibraryPathName() override { return "/java/jre/lib/sparc/client/libjvm.so"; }
};
