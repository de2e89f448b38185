/*
 * Sets up the message path, the lock table, an agent environment whose product events are pushed
 * into this object, default agent parameters and a /tmp folder whose zev.xml is named as the agent
 * link's source. The destructor takes these down again and then removes the folder.
 */
#include "PmiTestWorld.h"

#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/runtime/ZEVLock.h"

#include <cstdlib>
#include <filesystem>

PmiTestWorld::PmiTestWorld() {
    setenv("ZEV_MSG_PATH", ZEV_PMI_MESSAGES_DIR, 1);
    ZEVLock::init();
    environment.reset(new ZEVAgentEnvironment());
    environment->getProductEventCollector()->setPushHook(&PmiTestWorld::record, this);
    agentParms.reset(new ZEVAgentConfigParms());
    agentParms->applyDefaults();
    char pattern[] = "/tmp/zevpmiXXXXXX";
    // If mkdtemp fails, dir stays empty and the destructor skips the removal.
    if (mkdtemp(pattern)) dir = pattern;
    ZEVEPMAgentLink::setSource(agentParms.get(), (dir + "/zev.xml").c_str());
}

PmiTestWorld::~PmiTestWorld() {
    ZEVEPMAgentLink::setSource(nullptr, nullptr);
    // The hook and the link source are cleared before the environment is destroyed, so no later
    // event calls record on this object as it is torn down.
    environment->getProductEventCollector()->setPushHook(nullptr, nullptr);
    environment.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
}

ZEVReturnCode PmiTestWorld::record(const ZEVProductEventSample& event, void* user) {
    auto* self = static_cast<PmiTestWorld*>(user);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->logged.emplace_back(event.getMsgId().data(), event.getMsgDesc().data());
    return ZEVReturnCode();
}

std::vector<std::string> PmiTestWorld::identifiers() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> out;
    for (const auto& m : logged) out.push_back(m.first);
    return out;
}

std::vector<std::string> PmiTestWorld::texts() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> out;
    for (const auto& m : logged) out.push_back(m.second);
    return out;
}

int PmiTestWorld::count(const std::string& identifier) {
    int n = 0;
    for (const std::string& id : identifiers()) n += id == identifier;
    return n;
}
