#include "agent/records/ZEVKeyPlacementArray.h"

#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVMemoryManager.h"

#include <cstring>

const int* ZEVKeyPlacementArray::build() const {
    std::call_once(once, [this] {
        const std::size_t size = MaxKeyId * sizeof(int);
        // Never freed: the array serves every sample of the class for the life of the process.
        int* fresh = static_cast<int*>(ZEVMemoryManager::operator new(size));
        if (fresh == nullptr) return;
        std::memset(fresh, 0, size);
        ZEVSample::createKeyPlacementArray(fresh, keyList, keyCount);
        array.store(fresh, std::memory_order_release);
    });
    return array.load(std::memory_order_acquire);
}
