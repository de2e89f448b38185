// Arbitrary collector fields into the rows of the profiler tables (sample types 10, 11, 12
// and 37): the first byte picks the table, the second the sort column and order, the next
// two (big-endian) the length of the first sample's fields; the rest are the fields (after
// the record header) of two samples of the table's type, so values of any size and strings of any length, zero bytes
// included, reach every column. Both samples get their rates, are filled into rows from
// the table's declaration with a guard byte after the row, offered to an open request (the
// framework's filter and insertion), and put in the order a PARMA sort on one of the
// table's keyword rows gives them.
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/rw/RWBinaryTree.h"
#include "platform/services/TAV6.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tables registered with the framework, each with one request open on it (name and
// number predicates, so the framework's filter reads the filled row).
struct OpenTables {
    OpenTables() {
        TAV6_Configure("*=0");
        ZEVProfilerSamples::registerSampleClasses();
        for (const ZEVTableEntry* entry : ZEVProfilerTables::group()) {
            entry->init();
            RequestDetail detail;
            detail.AddTextPredicate("CLAS_NAME", INTF_NE, "x").AddTextPredicate("PID", INTF_GE, "0");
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

std::unique_ptr<ZEVSample> decode(int type, const std::string& fields) {
    ZEVBuffer buffer;
    buffer.streamShortInt(0);
    buffer.streamShortInt(ZEVTransportableData::Sample);
    buffer.streamInt(static_cast<unsigned long>(type));
    buffer.append(fields.data(), fields.size());
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* sample = dynamic_cast<ZEVSample*>(record.get());
    if (sample) record.release();
    return std::unique_ptr<ZEVSample>(sample);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OpenTables& all = open();
    if (size < 4 || all.tables.empty()) return 0;
    const std::size_t pick = data[0] % all.tables.size();
    const ZEVTableDescription& table = *all.tables[pick];
    if (!all.requests[pick]) return 0;
    vuaxo& request = *all.requests[pick]->get();

    const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t split = std::min<std::size_t>(input.size(), (std::size_t{data[2]} << 8) | data[3]);
    const std::string first = input.substr(0, split);
    const std::string second = input.substr(split);
    std::vector<std::unique_ptr<ZEVSample>> samples;
    for (const std::string* fields : {&first, &second}) {
        std::unique_ptr<ZEVSample> sample = decode(table.identity.sampleType, *fields);
        if (!sample) return 0;
        sample->calculateRates(nullptr);
        samples.push_back(std::move(sample));
    }

    // A guard byte after the row catches a column written beyond the row's size.
    std::vector<char> bytes(table.rowSize + 1, '\x5a');
    for (const auto& sample : samples) {
        ZEVTableSampling::fillRow(table, request, bytes.data(), sample.get(), nullptr, nullptr, 1);
        if (bytes[table.rowSize] != '\x5a') __builtin_trap();
        table.addData(request, bytes.data(), 1);
    }
    request.ClearCount();

    int rows = 0;
    while (table.keywordTable[rows].column) ++rows;
    if (rows == 0) return 0;
    const ZEVAgent::_KeywordTable& sortRow = table.keywordTable[(data[1] >> 1) % rows];
    const ZEVAgent::ExtendedFilter filter(1, (data[1] & 1) ? ZEVAgent::ExtendedFilter::Descending : ZEVAgent::ExtendedFilter::Ascending,
                                          ZEVAgent::GetNewSampleAllowed,
                                          static_cast<unsigned>(sortRow.sortKey),
                                          static_cast<ZEVAgent::ExtendedFilter::_SortValueType>(sortRow.sortValueType));
    RWBinaryTree sorted;
    for (const auto& sample : samples)
        sorted.insert(new ZEVAgent::SortedSample(static_cast<ZEVSample*>(sample->clone()), nullptr, &filter));
    sorted.clearAndDestroy();
    return 0;
}
