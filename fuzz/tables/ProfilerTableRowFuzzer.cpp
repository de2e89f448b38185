// Arbitrary collector fields into the rows of the profiler tables (sample types 10, 11, 12
// and 37): the first byte picks the table, the second the sort column and order, the next
// two (big-endian) the length of the first sample's fields; the rest are the fields (after
// the record header) of two samples of the table's type, so values of any size and strings of any length, zero bytes
// included, reach every column. Both samples get their rates, are filled into rows from
// the table's declaration with a guard byte after the row, offered to an open request (the
// framework's filter and insertion), and put in the order a PARMA sort on one of the
// table's keyword rows gives them.
#include "TableFuzzKit.h"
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
    return fuzzCollectorSamples(open(), data, size);
}
