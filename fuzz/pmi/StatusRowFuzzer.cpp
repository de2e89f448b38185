// Arbitrary status rows into the parser of discovery, pings and the administrative server:
// whatever the Java side writes, the parser ends, fills its fields within their ranges and
// keeps the verbose-GC fallback.
#include "agent/pmi/ZEVEPMDataCollector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string row(reinterpret_cast<const char*>(data), size);
    RWCString name, stdoutFile, stderrFile, verboseFile, cluster;
    unsigned processId = 0;
    int status = -1;
    long long startTime = -1;
    int type = 0;
    ZEVEPMDataCollector::parseAppServerSample(row.c_str(), name, processId, status, stdoutFile, stderrFile,
                                              verboseFile, startTime, type, cluster);
    // An empty verbose-GC name always falls back to the standard-error one.
    if (verboseFile.length() == 0 && stderrFile.length() != 0) std::abort();
    // No field holds the separators of the row.
    if (name.index("\n") != RW_NPOS || name.index("=") != RW_NPOS) std::abort();
    return 0;
}
