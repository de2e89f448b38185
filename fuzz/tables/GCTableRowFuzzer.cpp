// Arbitrary collector fields into the rows of the heap and garbage-collection tables
// (sample types 13, 14, 53 and 54), as CollectorRowFuzz.h describes: any value (-1, 0, the
// 64-bit limits, values beyond 32 bits) and strings of any length reach every column, the
// computed totals and the GC time stamp included.
#include "CollectorRowFuzz.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVGCTables.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>

namespace {

// A number and a text predicate on columns every table has, so the framework's filter reads
// the filled row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        TAV6_Configure("*=0");
        ZEVProfilerSamples::registerSampleClasses();
        return FuzzedTables(ZEVGCTables::group(), {"PID", INTF_GE, "0"}, {"SERVER_NAM", INTF_NE, "x"});
    }();
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzCollectorRows(open(), data, size);
}
