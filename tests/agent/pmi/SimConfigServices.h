// A stand-in of the WebSphere configuration services for the collector's tests: it answers
// the version the test names, writes the client security properties file of a 3.5/4.0
// installation the way the services do (new, owner-only, never through a link), and reads
// the JVM's version property once.
#pragma once

#include "agent/pmi/ZEVEPMConfigServices.h"

#include <string>

class SimConfigServices : public ZEVEPMConfigServices {
public:
    enum Security { SecurityOn, SecurityOff, NoServerFile, CannotWrite };
    // What the next services made answer; registers the factory and version reader.
    static void install(const std::string& version, Security security = SecurityOn);
    static int made();

    explicit SimConfigServices(const char* bootstrapFallbackPort);
    const char* getFullWASVersion() const override;
    int getAdminServerBootstrapPort() override { return port; }
    RWCString getJavaVersion(JNIEnv* env) override;
    ZEVFile* createPropertiesFile(ZEVReturnCode& rc, int& addConfigURL, ZEVFile::_OpenStatus,
                                  const char* directory, const char* name,
                                  ZEVFile::_Disposition) override;
    void setPMIClassAndObject(jclass, jobject) override {}
    unsigned setupWASConfiguration(JNIEnv*, const char*, const char*, int, int, int, const char*) override {
        return 0;
    }
    unsigned setupWASCloneConfiguration(JNIEnv*, const char*, const char*, int, int, int,
                                        const char*) override {
        return 0;
    }
    ZEVReturnCode startAppServer(const char*, const char*) override { return ZEVReturnCode(0u); }
    ZEVReturnCode stopAppServer(const char*, const char*) override { return ZEVReturnCode(0u); }
    ZEVReturnCode restartApplications(const char*, const char*, const char*, RWCollection*) override {
        return ZEVReturnCode(0u);
    }

private:
    int port;
    RWCString version;
    RWCString javaVersion;
    bool javaVersionRead = false;
};
