// The PMI data collector of WebSphere 5.x, and the base of the 6.0 and 6.1 collectors: its
// Java names, class path (WebSphere's part from getWASPMIClassPath) and JVM library, and the
// client calls only this family makes: the current instrumentation levels, the profiler
// set-up and the restart of applications. Those run on the collector thread only.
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
    unsigned getPMIInstrumentationLevels(const char* serverName) override;
    // The server's profiler set-up through the configuration services and the client: their
    // code (34 without services). A Java exception they report (31) or leave pending raises
    // 31 into the caller's frame, so the request ends with 31 and the collector recovers.
    unsigned setupV5Profiler(const char* serverName, int wla, int verboseGC, const char* instrFileName) override;
    // Restarts the server's applications matching the masks: 0 with message 97 per restarted
    // application, 161 with message 131 when none was, 31 or 61 for a Java exception, 32
    // when no local frame can be pushed.
    unsigned restartApps(jstring serverName, const char* appMasks, const char* nodeName) override;
    const char* getJavaLibraryPathName() override { return "/java/jre/lib/sparc/client/libjvm.so"; }
    // WebSphere's entries of the class path for the installation and instance paths,
    // joined by ":".
    virtual RWCString getWASPMIClassPath(const char* wasPath, const char* instancePath) const;

    // The 5.x family's names; the 6.x collectors share all but the client class and factory.
    static const ZEVEPMClientNames Names50;

private:
    // The client's "restartApps", looked up at the first restart and kept.
    jmethodID restartAppsMethodId = nullptr;
};
