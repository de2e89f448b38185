// One sample class's key placement array: 1400 ints indexed by key id, holding the
// 1-based position of the key in the class's key list (0 when the class does not carry
// the key).
//
// Each concrete sample class keeps one of these as its static member, initialised
// with its key list; the array itself is built on first use, exactly once even when
// several threads ask at the same moment, and lives until the process ends.
//
//     const unsigned ZEVEndSample::EndSampleKeys[] = {13};
//     ZEVKeyPlacementArray ZEVEndSample::pKeyPlacementArray(EndSampleKeys, 1);
//     const int* ZEVEndSample::getKeyPlacementArray() const { return pKeyPlacementArray.get(); }
#pragma once

#include <atomic>
#include <mutex>

class ZEVKeyPlacementArray {
public:
    // Key ids at or above this never index a table.
    static constexpr unsigned MaxKeyId = 1400;

    // Constant initialisation, so a class's array is usable from any static constructor.
    constexpr ZEVKeyPlacementArray(const unsigned* keys, unsigned count)
        : keyList(keys), keyCount(count), array(nullptr) {}
    ZEVKeyPlacementArray(const ZEVKeyPlacementArray&) = delete;
    ZEVKeyPlacementArray& operator=(const ZEVKeyPlacementArray&) = delete;

    // The array, built on the first call; null only when its memory could not be had.
    const int* get() const {
        const int* built = array.load(std::memory_order_acquire);
        return built ? built : build();
    }

private:
    const int* build() const;

    const unsigned* keyList;
    unsigned keyCount;
    mutable std::once_flag once;
    mutable std::atomic<const int*> array;
};
