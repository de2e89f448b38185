// Arbitrary bytes as one line of the profiler restrictions file: the first half builds the
// entry, the second half is matched against its mask and filtered by its letters.
#include "agent/core/ZEVAgent.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t half = bytes.size() / 2;
    // The reader hands the parser NUL-terminated lines.
    std::string line = bytes.substr(0, half).c_str();
    std::string subject = bytes.substr(half).c_str();
    ZEVAgent::ProfilerRestrictionTableEntry* entry =
        ZEVAgent::ProfilerRestrictionTableEntry::buildProfilerRestrictionTableEntry(line.c_str());
    if (entry) {
        RWCString removed;
        if (*entry == subject.c_str()) entry->filterCollectionType(subject.c_str(), &removed);
        delete entry;
    }
    return 0;
}
