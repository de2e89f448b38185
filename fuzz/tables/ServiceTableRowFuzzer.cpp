// Arbitrary PMI text into the rows of the PMI service tables (sample types 67 to 75): the
// first byte picks the table, the rest is split at the first NUL into the row of a sample
// and the row of an earlier sample of the same resource, so values, rates and names of any
// length reach every column. The row is filled from the table's declaration, offered to an
// open request (the framework's filter and insertion) and its layout checked: every
// character column stays within its width and the row within its size.
#include "TableFuzzKit.h"
#include "agent/records/ZEVSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVServiceTables.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A SUMMARY and a name predicate, so the framework's filter reads the filled row.
const FuzzedTables& open() {
    static const FuzzedTables tables = [] {
        ZEVPMISamples::registerClasses();
        return FuzzedTables(ZEVServiceTables::group(), {"SUMMARY", INTF_NE, "7"}, {"SERVER_NAM", INTF_NE, "x"});
    }();
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    auto [picked, open_request] = open().pick(data[0]);
    if (!picked || !open_request) return 0;
    const ZEVTableDescription& table = *picked;
    vuaxo& request = *open_request;

    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = input.find('\0');
    const std::string row = input.substr(0, split);
    const std::string earlierRow = split == std::string::npos ? row : input.substr(split + 1);
    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromSampleString(table.identity.sampleType, row.c_str()));
    std::unique_ptr<ZEVSample> earlier(
        ZEVSample::buildFromSampleString(table.identity.sampleType, earlierRow.c_str()));
    if (!sample || !earlier) return 0;
    sample->saveNumericData(ZEVSample::SampleTimeKey, 1765000060);
    earlier->saveNumericData(ZEVSample::SampleTimeKey, 1765000000);
    sample->calculateRates(earlier.get());

    fillAndOffer(table, request, sample.get());
    request.ClearCount();
    return 0;
}
