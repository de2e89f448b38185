#pragma once
// Registration and control functions of the agent framework. Every registration and
// setting call is kept in the framework's call journal (FrameworkState::calls) in call order,
// so tests can check what the agent told the framework.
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
// The request running on the calling thread is about to wait on the product side of one
// subnode (a peer that may not answer). A console request then waits on that subnode's share
// of the console (ConsoleServer.h) instead of on the slots every other client needs, until
// AXO_Subnode_EndWait. 0: go ahead and wait (also when the thread serves no console request,
// as for pushes and FrameworkTest requests, where nothing changes); nonzero: that subnode's
// share is full, so the caller does not wait and owes no AXO_Subnode_EndWait. Nested calls
// keep the first subnode. These two come with every request that waits, so they are not kept
// in the call journal.
int AXO_Subnode_BeginWait(const char* subnode);
// Ends the wait the last successful AXO_Subnode_BeginWait of this thread began.
void AXO_Subnode_EndWait();
