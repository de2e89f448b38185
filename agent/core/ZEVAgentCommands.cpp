// The Take Action callback until the command dispatcher is built: every command is
// completed at once as not carried out.
#include "agent/core/ZEVAgent.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/framework/VuaxoAutomationCapsule.h"
#include "platform/framework/vuaxo.h"

ZEV_TRACE_UNIT("ZEVCACMD");

long ZEVAgent::handleVUCommand(VuaxoAutomationCapsule* capsule) {
    ZEV_ENTRY("ZEVAgent::handleVUCommand", ZEV_PUBLIC);
    if (!capsule) ZEV_RETURN(0L);
    ZEV_TRACE_ERROR("Take Action command [%s] not carried out: no command handler is built",
                    capsule->Command());
    capsule->SetResults(1);
    if (vuaxo* request = capsule->Request()) request->FinishedAutomationCommand(capsule);
    ZEV_RETURN(0L);
}
