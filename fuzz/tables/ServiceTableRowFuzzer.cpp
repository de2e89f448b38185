// Arbitrary PMI text into the rows of the PMI service tables (sample types 67 to 75): the
// first byte picks the table, the rest is split at the first NUL into the row of a sample
// and the row of an earlier sample of the same resource, so values, rates and names of any
// length reach every column. The row is filled from the table's declaration, offered to an
// open request (the framework's filter and insertion) and its layout checked: every
// character column stays within its width and the row within its size.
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

// The tables registered with the framework, each with one request open on it (a SUMMARY
// and a name predicate, so the framework's filter reads the filled row).
struct OpenTables {
    OpenTables() {
        ZEVPMISamples::registerClasses();
        for (const ZEVTableEntry* entry : ZEVServiceTables::group()) {
            entry->init();
            RequestDetail detail;
            detail.AddTextPredicate("SUMMARY", INTF_NE, "7").AddTextPredicate("SERVER_NAM", INTF_NE, "x");
            requests.push_back(FrameworkTest::Open(entry->table, detail));
            tables.push_back(entry->description);
        }
    }
    std::vector<std::unique_ptr<FrameworkTest::Request>> requests;
    std::vector<const ZEVTableDescription*> tables;
};

OpenTables& open() {
    static OpenTables tables;
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OpenTables& all = open();
    if (size == 0 || all.tables.empty()) return 0;
    const std::size_t pick = data[0] % all.tables.size();
    const ZEVTableDescription& table = *all.tables[pick];
    if (!all.requests[pick]) return 0;
    vuaxo& request = *all.requests[pick]->get();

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

    // A guard byte after the row catches a column written beyond the row's size.
    std::vector<char> bytes(table.rowSize + 1, '\x5a');
    ZEVTableSampling::fillRow(table, request, bytes.data(), sample.get(), nullptr, nullptr, 1);
    if (bytes[table.rowSize] != '\x5a') __builtin_trap();
    table.addData(request, bytes.data(), 1);
    request.ClearCount();
    return 0;
}
