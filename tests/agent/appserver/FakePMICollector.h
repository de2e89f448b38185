// A PMI data collector for the server tests: the real collector task of WebSphere 6.1 with
// its thread, queue, timers and shut-down, minus the JVM. Its WebSphere version is the one
// the test chooses. Without a serve function it is the collector without a Java client,
// which completes every request with 34; with one, the function runs on the collector
// thread for each request, queues samples on it and answers its completion code, and the
// loop's own discoveries, pings and refreshes answer 0 without a call.
//
// install() registers the creator for every PMI kind the agent may choose by the installed
// version, before the agent is made;
// current() is the collector the agent made (null before).
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/ZEVEPM61DataCollector.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class FakePMICollector : public ZEVEPM61DataCollector {
public:
    typedef std::function<unsigned(EPMCollectionRequest& request)> ServeFunction;

    // Registers the creator; the collector it makes reports `version` and serves with
    // `serve` (which may be empty), and `hostName` as the host its Java client names.
    static void install(const char* version, ServeFunction serve = ServeFunction(), const char* hostName = "");
    static FakePMICollector* current();

    FakePMICollector(const char* version, ServeFunction serve, const char* hostName = "");
    ~FakePMICollector() override;

    const char* getWASVersion() override { return version.c_str(); }
    unsigned createJavaVM() override { return 0; }
    unsigned destroyJavaVM() override { return 0; }
    unsigned createCollectorObject() override;
    unsigned process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark) override;
    // The loop's own Java calls (the loop runs only once a client exists, with a serve
    // function): there is no JVM, so its discoveries, pings and refreshes find nothing to do.
    void setDelimiter(char) override {}
    unsigned enumerateApplicationServers() override { return 0; }
    unsigned pingApplicationServers(const char*) override { return 0; }
    unsigned refreshNameCache(const char*) override { return 0; }
    unsigned determineAdminServerStatus() override { return 0; }

    // "<type hex> <server> <resource>" of each request served, in order.
    std::vector<std::string> served();

private:
    std::string version;
    ServeFunction serve;
    std::mutex mutex;
    std::vector<std::string> journal;
};
