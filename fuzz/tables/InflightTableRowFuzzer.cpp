// Arbitrary collector fields into the rows of the in-flight tables and the HTTP session
// table (sample types 64, 65 and 33), as CollectorRowFuzz.h lays the
// input out: run times, CPU times and work ids of any size reach the computed CPU shares
// and the joined thread name, names of any length every text column.
#include "CollectorRowFuzz.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVInflightTables.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>

namespace {

// A text and a number predicate (on the origin node and the interval, columns every table
// has), so the framework's filter reads the filled row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        TAV6_Configure("*=0");
        ZEVWorkloadSamples::registerSampleClasses();
        return FuzzedTables(ZEVInflightTables::group(), {"ORIGINNODE", INTF_NE, "x"}, {"I5", INTF_GE, "0"});
    }();
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzCollectorRows(open(), data, size);
}
