/*
 * Sends the allocation and release of ZEVCollectableString objects through the agent's memory
 * manager.
 */
#include "agent/runtime/ZEVCollectableString.h"

#include "agent/runtime/ZEVMemoryManager.h"

void* ZEVCollectableString::operator new(std::size_t size) noexcept {
    return ZEVMemoryManager::operator new(size);
}

void ZEVCollectableString::operator delete(void* block, std::size_t size) noexcept {
    ZEVMemoryManager::operator delete(block, size);
}
