// Arbitrary collector fields into the rows of the heap and garbage-collection tables
// (sample types 13, 14, 53 and 54): the first byte picks the table, the second the sort
// column and order, the next two (big-endian) the length of the first sample's fields; the
// rest are the fields (after the record header) of two samples of the table's type, so any
// value (-1, 0, the 64-bit limits, values beyond 32 bits) and strings of any length reach
// every column, the computed totals and the GC time stamp included. Both samples get their
// rates, are filled into guarded rows from the table's declaration, offered to an open
// request (the framework's filter and insertion), and put in the order a PARMA sort on one
// of the table's keyword rows gives them.
#include "TableFuzzKit.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVGCTables.h"
#include "platform/services/TAV6.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    if (size < 4) return 0;
    auto [picked, openRequest] = open().pick(data[0]);
    if (!picked || !openRequest) return 0;
    const ZEVTableDescription& table = *picked;
    vuaxo& request = *openRequest;

    const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t split = std::min<std::size_t>(input.size(), (std::size_t{data[2]} << 8) | data[3]);
    std::vector<std::unique_ptr<ZEVSample>> samples;
    for (const std::string& fields : {input.substr(0, split), input.substr(split)}) {
        std::unique_ptr<ZEVSample> sample = decodeCollectorSample(table.identity.sampleType, fields);
        if (!sample) return 0;
        sample->calculateRates(samples.empty() ? nullptr : samples.back().get());
        samples.push_back(std::move(sample));
    }

    for (const auto& sample : samples) fillAndOffer(table, request, sample.get());
    request.ClearCount();
    sortAsParmaWould(table, data[1], samples);
    return 0;
}
