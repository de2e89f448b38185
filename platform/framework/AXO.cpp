/*
 * Implements the framework's AXO entry points by recording most calls by name and arguments in
 * FrameworkState's call journal and handing the settings on to FrameworkState. Null texts are
 * journaled as "(null)". Affinity and currency are only journaled, and both always answer 0.
 * AXO_Shutdown and the two subnode-wait calls are not journaled: shutdown only calls
 * FrameworkState::requestShutdown, and the waits go straight to ConsoleServer. Results are 0,
 * except for a refused null command callback (1) and whatever FrameworkState or ConsoleServer
 * answer for the subnode calls.
 */
#include "platform/framework/AXO.h"

#include "platform/framework/ConsoleServer.h"

#include <mutex>
#include <string>

namespace {

// Journal arguments are always real texts, so a null pointer is written as "(null)" instead.
std::string text(const char* value) { return value ? value : "(null)"; }

}  // namespace

int AXO_SetAffinity(const char* affinity) {
    FrameworkState::instance().record("AXO_SetAffinity", {text(affinity)});
    return 0;
}

// The name is read from FrameworkState only on the first call; later calls return the same pointer
// and text, even if the framework would now answer differently.
const char* AXO_GetHostname() {
    // One stable text for the life of the process; callers keep the pointer.
    static std::once_flag once;
    static std::string name;
    std::call_once(once, [] { name = FrameworkState::instance().frameworkHostname(); });
    FrameworkState::instance().record("AXO_GetHostname", {});
    return name.c_str();
}

int AXO_SetHostname(const char* name) {
    FrameworkState::instance().record("AXO_SetHostname", {text(name)});
    // The journal shows "(null)" for a null name, but setHostname is still given the raw pointer.
    FrameworkState::instance().setHostname(name);
    return 0;
}

int AXO_RegisterAgentLoader(AXO_AgentLoader loader) {
    // A function address is not text, so the journal only shows whether a loader was given.
    FrameworkState::instance().record("AXO_RegisterAgentLoader", {loader ? "loader" : "(null)"});
    FrameworkState::instance().setLoader(loader);
    return 0;
}

int AXO_SetCurrency(int kind, int value) {
    FrameworkState::instance().record("AXO_SetCurrency",
                                      {std::to_string(kind), std::to_string(value)});
    return 0;
}

int AXO_SetProduct(const char* code, const char* version) {
    FrameworkState::instance().record("AXO_SetProduct", {text(code), text(version)});
    FrameworkState::instance().setProduct(code, version);
    return 0;
}

int AXO_RegisterCommandCallback(const char* prefix, AXO_CommandCallback callback) {
    FrameworkState::instance().record("AXO_RegisterCommandCallback", {text(prefix)});
    // A null callback is refused with 1 after it has been journaled, so refused registrations also
    // appear in the journal.
    if (!callback)
        return 1;
    FrameworkState::instance().registerCommandCallback(prefix, callback);
    return 0;
}

int AXO_Subnode_Register(const char* name, const char* affinity, const char* product,
                         const char* version) {
    FrameworkState::instance().record("AXO_Subnode_Register",
                                      {text(name), text(affinity), text(product), text(version)});
    return FrameworkState::instance().subnodeRegister(name, affinity, product, version);
}

int AXO_Subnode_SendRequest() {
    FrameworkState::instance().record("AXO_Subnode_SendRequest", {});
    return FrameworkState::instance().subnodeSendRequest();
}

// The reason is ignored, and no journal entry is made.
void AXO_Shutdown(int) { FrameworkState::requestShutdown(); }

int AXO_Subnode_BeginWait(const char* subnode) { return ConsoleServer::BeginSubnodeWait(subnode); }

void AXO_Subnode_EndWait() { ConsoleServer::EndSubnodeWait(); }
