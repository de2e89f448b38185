/*
 * Gives the agent a PMI collector whose behaviour the test sets. install() stores a version, serve
 * function and host name in file-scope statics and registers one creator for all five EPM
 * collector kinds. That creator points the agent link at the agent's parameters and builds a
 * FakePMICollector from those statics, and each new collector becomes what current() returns until
 * it is destroyed. process() journals every request under the mutex, then either runs the serve
 * function or passes the request to the base collector.
 */
#include "FakePMICollector.h"

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/pmi/ZEVEPMAgentLink.h"

#include <cstdio>

namespace {
std::string installedVersion;
FakePMICollector::ServeFunction installedServe;
std::string installedHost;
FakePMICollector* made = nullptr;

// As the agent's own creators do: the collector reads the agent's parameters through its link.
ZEVAsynchronousTask* create(int) {
    // With no agent yet, the link source is left as it is and the collector is still made.
    if (ZEVAgent* agent = ZEVAgent::getAgent())
        ZEVEPMAgentLink::setSource(agent->getConfigParms(), agent->getAgentParmFilePath());
    return new FakePMICollector(installedVersion.c_str(), installedServe, installedHost.c_str());
}
}  // namespace

void FakePMICollector::install(const char* version, ServeFunction serve, const char* hostName) {
    installedVersion = version;
    installedServe = std::move(serve);
    installedHost = hostName ? hostName : "";
    // current() returns null again until the agent makes a collector from these settings.
    made = nullptr;
    // Whatever installed version the test sets, the agent makes this collector.
    for (ZEVAgentTasks::Kind kind : {ZEVAgentTasks::EPM35DataCollector, ZEVAgentTasks::EPM40DataCollector,
                                     ZEVAgentTasks::EPM50DataCollector, ZEVAgentTasks::EPM60DataCollector,
                                     ZEVAgentTasks::EPM61DataCollector})
        ZEVAgentTasks::registerCreator(kind, &create);
}

FakePMICollector* FakePMICollector::current() { return made; }

FakePMICollector::FakePMICollector(const char* text, ServeFunction function, const char* hostName)
    : version(text), serve(std::move(function)) {
    epmHostName = hostName ? hostName : "";
    made = this;
}

FakePMICollector::~FakePMICollector() {
    shutdown();
    // Cleared only if no later collector has replaced this one.
    if (made == this) made = nullptr;
}

// With a serve function the client exists; without one it never does, as long as no Java
// client is built.
unsigned FakePMICollector::createCollectorObject() { return serve ? 0u : ZEVEPM61DataCollector::createCollectorObject(); }

unsigned FakePMICollector::process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark) {
    {
        char type[24];
        // The type is journaled in hex, for example 1a for type 26.
        std::snprintf(type, sizeof type, "%llx", static_cast<unsigned long long>(request->getType()));
        std::lock_guard<std::mutex> hold(mutex);
        journal.push_back(std::string(type) + " " + request->getApplicationServerName() + " " +
                          request->getResourceName());
    }
    // The serve function runs outside the mutex, so it may call served() itself.
    if (!serve) return ZEVEPM61DataCollector::process(request, mark);
    unsigned rc = serve(*request);
    // The request is marked complete with the serve function's code only when the caller asks for
    // it.
    if (mark == MarkRequestComplete) request->setComplete(rc);
    return rc;
}

std::vector<std::string> FakePMICollector::served() {
    std::lock_guard<std::mutex> hold(mutex);
    return journal;
}
