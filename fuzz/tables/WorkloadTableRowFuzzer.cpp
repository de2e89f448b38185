// Arbitrary collector fields into the rows of the workload tables (sample types 31, 32, 34,
// 35, 36 and 66), as CollectorRowFuzz.h lays them out: values of any size (-1, 0, the
// least 64-bit value, beyond 32 bits) reach the computed columns' sums and divisions, and
// strings of any length, zero bytes included, the joined names and the delay texts; every
// row is filled with a guard byte after it, offered to an open request and sorted on one of
// the table's keyword rows.
#include "CollectorRowFuzz.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVWorkloadTables.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>

namespace {

// A name and a number predicate every table has, so the framework's filter reads the row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        TAV6_Configure("*=0");
        ZEVWorkloadSamples::registerSampleClasses();
        return FuzzedTables(ZEVWorkloadTables::group(), {"SERVER_NAM", INTF_NE, "x"}, {"PID", INTF_GE, "0"});
    }();
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzCollectorRows(open(), data, size);
}
