// Shared by the PMI collector tests: an agent environment whose numbered messages are
// recorded, agent-wide parameters the collector reads through its agent link, and a
// temporary folder.
#pragma once

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/runtime/ZEVAgentEnvironment.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PmiTestWorld {
public:
    PmiTestWorld();
    ~PmiTestWorld();

    ZEVAgentConfigParms& parms() { return *agentParms; }
    // Identifiers ("ZEV0101E") and texts of the numbered messages logged so far.
    std::vector<std::string> identifiers();
    std::vector<std::string> texts();
    int count(const std::string& identifier);
    const std::string& folder() const { return dir; }

private:
    static ZEVReturnCode record(const ZEVProductEventSample& event, void* user);

    std::unique_ptr<ZEVAgentEnvironment> environment;
    std::unique_ptr<ZEVAgentConfigParms> agentParms;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> logged;
    std::string dir;
};
