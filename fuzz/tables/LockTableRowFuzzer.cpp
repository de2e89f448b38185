// Arbitrary collector fields into the rows of the lock-analysis tables (sample types 76 to
// 79), as CollectorRowFuzz.h describes: counts and times of any size (-1, 0, the smallest
// 64-bit value, multiples of 2^32) through the average lock time, names of any length
// through the display name, and sorts on every keyword row.
#include "CollectorRowFuzz.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVLockTables.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>

namespace {

// A name and a number predicate every lock table knows, so the framework's filter reads
// the filled row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        TAV6_Configure("*=0");
        ZEVProfilerSamples::registerSampleClasses();
        return FuzzedTables(ZEVLockTables::group(), {"SERVER_NAM", INTF_NE, "x"}, {"PID", INTF_GE, "0"});
    }();
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzCollectorRows(open(), data, size);
}
