// Arbitrary collector fields into the rows of the profiler tables (sample types 10, 11, 12
// and 37): the first byte picks the table, the second the sort column and order, the next
// two (big-endian) the length of the first sample's fields; the rest are the fields (after
// the record header) of two samples of the table's type, so values of any size and strings of any length, zero bytes
// included, reach every column. Both samples get their rates, are filled into rows from
// the table's declaration with a guard byte after the row, offered to an open request (the
// framework's filter and insertion), and put in the order a PARMA sort on one of the
// table's keyword rows gives them.
#include "TableFuzzKit.h"
#include "agent/records/ZEVSample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/TAV6.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    if (size < 4) return 0;
    auto [picked, open_request] = open().pick(data[0]);
    if (!picked || !open_request) return 0;
    const ZEVTableDescription& table = *picked;
    vuaxo& request = *open_request;

    const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t split = std::min<std::size_t>(input.size(), (std::size_t{data[2]} << 8) | data[3]);
    const std::string first = input.substr(0, split);
    const std::string second = input.substr(split);
    std::vector<std::unique_ptr<ZEVSample>> samples;
    for (const std::string* fields : {&first, &second}) {
        std::unique_ptr<ZEVSample> sample = decodeCollectorSample(table.identity.sampleType, *fields);
        if (!sample) return 0;
        sample->calculateRates(nullptr);
        samples.push_back(std::move(sample));
    }

    for (const auto& sample : samples) fillAndOffer(table, request, sample.get());
    request.ClearCount();

    sortAsParmaWould(table, data[1], samples);
    return 0;
}
