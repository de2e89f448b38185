#pragma once
// Registration and control functions of the agent framework. Every call is kept in the
// framework's call journal (FrameworkState::calls) in call order, so tests can check what
// the agent told the framework.
#include "platform/framework/FrameworkState.h"

class VuaxoAutomationCapsule;

// Product affinity (43 characters); kept, otherwise unused.
int AXO_SetAffinity(const char* affinity);
// The framework's own host name.
const char* AXO_GetHostname();
// The managed-system name under which the agent is reported.
int AXO_SetHostname(const char* name);
// The loader that registers the product's tables; dovmain calls it once.
int AXO_RegisterAgentLoader(AXO_AgentLoader loader);
int AXO_SetCurrency(int kind, int value);
int AXO_SetProduct(const char* code, const char* version);
// Take Action commands whose text starts with prefix go to callback.
int AXO_RegisterCommandCallback(const char* prefix, AXO_CommandCallback callback);
// Registers a subnode of the agent; AXO_Subnode_SendRequest then sends the registration.
// 0 means done.
int AXO_Subnode_Register(const char* name, const char* affinity, const char* product,
                         const char* version);
int AXO_Subnode_SendRequest();
// Makes dovmain return. Async-signal-safe: it only sets an atomic flag and writes one byte
// to dovmain's wake-up pipe.
void AXO_Shutdown(int reason);
