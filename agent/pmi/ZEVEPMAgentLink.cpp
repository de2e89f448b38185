/*
 * Keeps the agent's parameter source for the collector: an atomic pointer to the borrowed
 * parameters and a mutex-guarded copy of the parameter-file path. Built-in defaults apply until
 * setSource runs.
 */
#include "agent/pmi/ZEVEPMAgentLink.h"

#include "platform/services/MOK6.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<const ZEVAgentConfigParms*> sourceParms{nullptr};
std::mutex pathMutex;
RWCString* sourceParmFilePath = nullptr;

const ZEVAgentConfigParms* defaultParms() {
    // Made once, on the first read without a source, and never freed.
    static const ZEVAgentConfigParms* parms = [] {
        ZEVAgentConfigParms* made = new ZEVAgentConfigParms();
        made->applyDefaults();
        return made;
    }();
    return parms;
}
}  // namespace

void ZEVEPMAgentLink::setSource(const ZEVAgentConfigParms* parms, const char* parmFilePath) {
    // The release pairs with the acquire in getConfigParms, so a reader that sees the pointer also
    // sees the object behind it.
    sourceParms.store(parms, std::memory_order_release);
    std::lock_guard<std::mutex> hold(pathMutex);
    delete sourceParmFilePath;
    // The old copy is freed under the lock, and a null path is stored as empty.
    sourceParmFilePath = new RWCString(parmFilePath ? parmFilePath : "");
}

const ZEVAgentConfigParms* ZEVEPMAgentLink::getConfigParms() {
    const ZEVAgentConfigParms* parms = sourceParms.load(std::memory_order_acquire);
    return parms ? parms : defaultParms();
}

RWCString ZEVEPMAgentLink::getBinPath() { return RWCString(MOK6_GetEnv("BinPath", "")); }

RWCString ZEVEPMAgentLink::getAgentParmFilePath() {
    std::lock_guard<std::mutex> hold(pathMutex);
    // Returns a copy made under the lock, so a later setSource cannot free it while the caller
    // still uses it.
    return sourceParmFilePath ? *sourceParmFilePath : RWCString();
}
