// Arbitrary collector fields into the rows of the heap-analysis tables (sample types 56, 57,
// 58, 61 and 63), as CollectorRowFuzz.h describes; the heap growth table's second sample is
// a class heap detail.
#include "CollectorRowFuzz.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVHeapTables.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Name and number predicates, so the framework's filter reads the filled row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        TAV6_Configure("*=0");
        ZEVProfilerSamples::registerSampleClasses();
        return FuzzedTables(ZEVHeapTables::group(), {"CLAS_NAME", INTF_NE, "x"}, {"PID", INTF_GE, "0"});
    }();
    return tables;
}

// The heap growth table reads a class heap detail beside its own kind, as its two
// retrievals give it both.
int secondType(const ZEVTableDescription& table) {
    return std::strcmp(table.table, "ZEVHUPML") == 0 ? 58 : table.identity.sampleType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzCollectorRows(open(), data, size, secondType);
}
