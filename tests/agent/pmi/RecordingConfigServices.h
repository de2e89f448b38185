// The real configuration services of the installed WebSphere with a recording stand-in for
// their profiler set-up: every other call goes to the real services, while each
// setupWASConfiguration and setupWASCloneConfiguration is journalled with its arguments and
// answered as the test says (a code, a Java exception left pending, or the real set-up).
#pragma once

#include "agent/pmi/ZEVEPMConfigServices.h"

#include <memory>
#include <string>
#include <vector>

class RecordingConfigServices : public ZEVEPMConfigServices {
public:
    enum Answer { AnswerCode, LeaveJavaExceptionPending, RealSetup };
    // Registers the factory (and the real version reader); clears the journal.
    static void install();
    // How the next set-ups answer.
    static void answer(Answer how, unsigned code = 0);
    // "setup|clone env=<set|null> host=<h> server=<s> port=<p> wla=<w> gc=<g> file=<f>".
    static std::vector<std::string> journal();

    explicit RecordingConfigServices(ZEVEPMConfigServices* real);
    ~RecordingConfigServices() override;

    const char* getFullWASVersion() const override { return real->getFullWASVersion(); }
    int getAdminServerBootstrapPort() override { return real->getAdminServerBootstrapPort(); }
    RWCString getJavaVersion(JNIEnv* env) override { return real->getJavaVersion(env); }
    ZEVFile* createPropertiesFile(ZEVReturnCode& rc, int& addConfigURL, ZEVFile::_OpenStatus status,
                                  const char* directory, const char* name, ZEVFile::_Disposition disposition) override {
        return real->createPropertiesFile(rc, addConfigURL, status, directory, name, disposition);
    }
    RWCString findSasServerPropsFileName() const override { return real->findSasServerPropsFileName(); }
    RWCString findSasClientPropsFileName() const override { return real->findSasClientPropsFileName(); }
    void setPMIClassAndObject(jclass clientClass, jobject clientObject) override {
        real->setPMIClassAndObject(clientClass, clientObject);
    }
    unsigned setupWASConfiguration(JNIEnv* env, const char* host, const char* server, int port, int wla,
                                   int verboseGC, const char* controlFile) override;
    unsigned setupWASCloneConfiguration(JNIEnv* env, const char* host, const char* server, int port, int wla,
                                        int verboseGC, const char* controlFile) override;
    ZEVReturnCode startAppServer(const char* server, const char* node) override {
        return real->startAppServer(server, node);
    }
    ZEVReturnCode stopAppServer(const char* server, const char* node) override {
        return real->stopAppServer(server, node);
    }
    ZEVReturnCode stopAppServerWatchingScript(const char* server, const char* node, const ScriptEnded& ended,
                                              const StopRuns& runs) override {
        return real->stopAppServerWatchingScript(server, node, ended, runs);
    }
    ZEVReturnCode restartApplications(const char* masks, const char* server, const char* node,
                                      RWCollection* restarted) override {
        return real->restartApplications(masks, server, node, restarted);
    }

private:
    unsigned record(const char* kind, JNIEnv* env, const char* host, const char* server, int port, int wla,
                    int verboseGC, const char* controlFile);
    std::unique_ptr<ZEVEPMConfigServices> real;
};
