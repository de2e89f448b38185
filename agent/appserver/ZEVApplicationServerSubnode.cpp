// The server as a framework subnode: its name, its affinity field, its registration and
// the Take Action check of its users.
#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/appserver/ZEVAppServerHost.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/framework/AXO.h"

#include <cstring>

// Builds the server's subnode name and its fixed-width affinity field, registers the subnode with
// the framework, and checks a user against the configuration before a command. The name has the
// form first:middle:suffix. The first part is the configured alias, or else the resource name. The
// middle part is the agent id, or else the host's system name, and is empty without agent
// parameters. buildSubnodeName returns at once when a name exists, and registerSubNode builds it
// only when it is still null, so one name and affinity serve every registration.
ZEV_TRACE_UNIT("ZEVSASSN");

namespace {
const std::size_t SubnodeNameMax = 32;
const std::size_t MiddlePartCut = 8;
const std::size_t AffinityLength = 43;
}  // namespace

void ZEVApplicationServerBase::buildSubnodeName() {
    ZEV_ENTRY("ZEVApplicationServerBase::buildSubnodeName", ZEV_PUBLIC);
    if (!subnodeName.isNull()) return;
    ZEVConfigSource* source = ZEVConfigSource::current();
    ZEVAgentConfigParms* agentParms = source ? source->getConfigParms() : nullptr;
    RWCString middle;
    if (agentParms) {
        const char* agentId = agentParms->getAgentId();
        ZEVAppServerHost* host = ZEVAppServerHost::current();
        middle = agentId && agentId[0] ? RWCString(agentId) : host ? host->getCurrentSystemName() : RWCString();
    }
    RWCString suffix(getSubnodeNameSuffix());
    const char* alias = configParms ? configParms->getSubnodeAliasName() : "";
    RWCString first(alias && alias[0] ? alias : getResourceName());
    // Over 32 characters with both colons, the middle part is cut to 8 and the first part gets
    // what is left. For example, first 30, middle 12 and suffix 4 give 48; the middle becomes 8,
    // room is 32-2-12=18, the first part is cut to 18, and the result is exactly 32. The suffix is
    // never cut, and room stays 0 rather than wrapping.
    if (first.length() + middle.length() + suffix.length() + 2 > SubnodeNameMax) {
        if (middle.length() > MiddlePartCut) middle.resize(MiddlePartCut);
        std::size_t used = middle.length() + suffix.length();
        std::size_t room = used < SubnodeNameMax - 2 ? SubnodeNameMax - 2 - used : 0;
        if (first.length() > room) first.resize(room);
    }
    subnodeName = first;
    subnodeName.append(":");
    subnodeName.append(middle);
    subnodeName.append(":");
    subnodeName.append(suffix);
    // Spaces and ampersands become underscores after the length cut, so the length is unchanged.
    for (std::size_t i = 0; i < subnodeName.length(); ++i)
        if (subnodeName[i] == ' ' || subnodeName[i] == '&') subnodeName[i] = '_';
    // The field always holds 43 characters and a terminator: the affinity is blank-padded, cut to
    // 43 when longer, and all blanks when null.
    std::memset(subnodeAffinity, ' ', AffinityLength);
    subnodeAffinity[AffinityLength] = '\0';
    const char* affinity = getSubnodeAffinity();
    std::size_t length = affinity ? std::strlen(affinity) : 0;
    if (length > AffinityLength) length = AffinityLength;
    if (length) std::memcpy(subnodeAffinity, affinity, length);
    ZEV_TRACE_FLOW("Subnode name of %s is %s", getResourceName(), subnodeName.data());
}

// Returns 0 and sets subnodeRegistered only when both the register call and the send return 0.
// Without a host, fixed product and version values are used.
unsigned ZEVApplicationServerBase::registerSubNode() {
    ZEV_ENTRY("ZEVApplicationServerBase::registerSubNode", ZEV_PUBLIC);
    if (subnodeName.isNull()) buildSubnodeName();
    ZEVAppServerHost* host = ZEVAppServerHost::current();
    const char* product = host ? host->getProductCode() : "ZV";
    const char* version = host ? host->getVersion() : "01.30.00";
    if (AXO_Subnode_Register(subnodeName.data(), subnodeAffinity, product, version) != 0 ||
        AXO_Subnode_SendRequest() != 0) {
        ZEV_TRACE_ERROR("Subnode %s could not be registered", subnodeName.data());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::FailureOccurredRegisteringApplicationServerSubnodeHLV));
    }
    subnodeRegistered = 1;
    ZEV_RETURN(0u);
}

// A missing configuration and a refused user give different codes; 0 means the user is allowed.
unsigned ZEVApplicationServerBase::authorizedForCommand(const char* user) const {
    if (!configParms) return static_cast<unsigned>(ZEVReturnCode::ConfigurationParametersMissing);
    if (!configParms->isAuthorized(user)) return static_cast<unsigned>(ZEVReturnCode::UserNotAuthorizedPerformCommand);
    return 0;
}
