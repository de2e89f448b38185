/*
 * Holds the configuration-services creator and the version reader that another library registers.
 * Until it does, creation answers null and the version comes back empty.
 */
#include "agent/pmi/ZEVEPMConfigServices.h"

#include <atomic>

namespace {
std::atomic<ZEVEPMConfigServices::Creator> registeredCreator{nullptr};
std::atomic<ZEVEPMConfigServices::VersionReader> registeredReader{nullptr};
}  // namespace

ZEVEPMConfigServices::~ZEVEPMConfigServices() = default;

void ZEVEPMConfigServices::registerServices(Creator creator, VersionReader reader) {
    // Release pairs with the acquires below, and a second call replaces both pointers.
    registeredCreator.store(creator, std::memory_order_release);
    registeredReader.store(reader, std::memory_order_release);
}

ZEVEPMConfigServices* ZEVEPMConfigServices::createWASConfigServices(const char* wasPath,
                                                                    const char* home,
                                                                    const char* binPath,
                                                                    const char* parmFilePath,
                                                                    unsigned port) {
    Creator creator = registeredCreator.load(std::memory_order_acquire);
    // The arguments go unchanged to the registered creator; with no creator the answer is null.
    return creator ? creator(wasPath, home, binPath, parmFilePath, port) : nullptr;
}

RWCString ZEVEPMConfigServices::getFullWASVersionStatic(const char* wasPath) {
    VersionReader reader = registeredReader.load(std::memory_order_acquire);
    // An empty string when no reader is registered.
    return reader ? reader(wasPath) : RWCString();
}
