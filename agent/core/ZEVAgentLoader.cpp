// The framework's loader callback and the agent's names: the managed-system name and the
// host's node name.
#include "agent/core/ZEVAgent.h"

#include "agent/config/ZEVConfigParms.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/host/Host.h"

#include <algorithm>
#include <atomic>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCALDR");

namespace {
// Read only when the system name is first filled. setNodeNameSource may swap it from any thread,
// and a null source falls back to HOST_NodeName.
std::atomic<ZEVAgent::NodeNameSource> nodeNameSource{&HOST_NodeName};

// The longest managed-system name, counting the suffix.
const std::size_t ManagedSystemNameMax = 32;
const char ManagedSystemSuffix[] = ":ZEVA";
}  // namespace

// Loads the tables before pending samples are released; without an environment only the tables are
// loaded. Always returns 0.
long ZEVAgent::LoadAgents() {
    ZEV_ENTRY("ZEVAgent::LoadAgents", ZEV_PUBLIC);
    ZEVTableLoader::loadTables();
    if (ZEVAgentEnvironment* environment = getEnvironment())
        environment->getProductEventCollector()->releasePendingSamples();
    ZEV_RETURN(0L);
}

ZEVAgent::NodeNameSource ZEVAgent::setNodeNameSource(NodeNameSource source) {
    // Returns the source in use before, so a caller can put it back.
    return nodeNameSource.exchange(source ? source : &HOST_NodeName);
}

RWCString ZEVAgent::getCurrentSystemName() {
    ZEV_ENTRY("ZEVAgent::getCurrentSystemName", ZEV_PUBLIC);
    // Filled during start-up, before any other agent thread exists; read-only afterwards.
    if (systemName.isNull()) {
        std::string node;
        if (nodeNameSource.load()(node))
            systemName.append(node.data(), node.size());
        else
            systemName.append("$UNKNOWN$");
    }
    ZEV_RETURN(RWCString(systemName));
}

// With agentId A1 and system host the name is A1:host:ZEVA. A node name that would overrun is cut
// to 27 less the prefix: with prefix A1: (3) it keeps 24 characters, 32 in all. A prefix of 27 or
// more drops the node, and the final resize then cuts into the suffix.
RWCString ZEVAgent::buildManagedSystemName(const char* agentId, const char* system) {
    RWCString prefix;
    if (agentId && agentId[0]) {
        prefix.append(agentId);
        prefix.append(":");
    }
    const std::size_t suffixLength = sizeof(ManagedSystemSuffix) - 1;
    RWCString node(system ? system : "");
    if (prefix.length() + node.length() + suffixLength > ManagedSystemNameMax) {
        // A prefix too long to leave room cuts the node name away entirely.
        std::size_t room = ManagedSystemNameMax - suffixLength;
        node.resize(prefix.length() < room ? room - prefix.length() : 0);
    }
    RWCString name(prefix);
    name.append(node);
    name.append(ManagedSystemSuffix);
    if (name.length() > ManagedSystemNameMax) name.resize(ManagedSystemNameMax);
    return name;
}

// The argument is not used. Without config parms the name has no agent-id prefix.
RWCString ZEVAgent::getHostName(const RWCString&) {
    ZEV_ENTRY("ZEVAgent::getHostName", ZEV_PUBLIC);
    ZEVAgentConfigParms* parms = getConfigParms();
    const char* agentId = parms ? parms->getAgentId() : "";
    RWCString name = buildManagedSystemName(agentId, getCurrentSystemName().data());
    ZEV_TRACE_FLOW("Managed system name is %s", name.data());
    ZEV_RETURN(name);
}
