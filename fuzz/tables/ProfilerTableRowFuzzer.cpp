// Arbitrary collector fields into the rows of the profiler tables (sample types 10, 11, 12
// and 37), as CollectorRowFuzz.h describes.
#include "CollectorRowFuzz.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>

namespace {

// Name and number predicates, so the framework's filter reads the filled row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        TAV6_Configure("*=0");
        ZEVProfilerSamples::registerSampleClasses();
        return FuzzedTables(ZEVProfilerTables::group(), {"CLAS_NAME", INTF_NE, "x"}, {"PID", INTF_GE, "0"});
    }();
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzCollectorRows(open(), data, size);
}
