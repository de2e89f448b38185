// What the table-row fuzzers share: every table of a group registered with the framework,
// each with one request open on it whose predicates make the framework's filter read the
// filled row, and the filling of a row with a guard byte after it.
#pragma once

#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableGroup.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/rw/RWBinaryTree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FuzzedTables {
    // Two text predicates, each a column name, an operator and a value.
    struct Predicate {
        const char* column;
        _IntfOper op;
        const char* value;
    };
    FuzzedTables(const ZEVTableGroup& group, Predicate first, Predicate second) {
        for (const ZEVTableEntry* entry : group) {
            entry->init();
            RequestDetail detail;
            detail.AddTextPredicate(first.column, first.op, first.value)
                .AddTextPredicate(second.column, second.op, second.value);
            requests.push_back(FrameworkTest::Open(entry->table, detail));
            tables.push_back(entry->description);
        }
    }
    // The table a byte picks and its open request, or nulls where there is none.
    std::pair<const ZEVTableDescription*, vuaxo*> pick(std::uint8_t byte) const {
        if (tables.empty()) return {nullptr, nullptr};
        std::size_t at = byte % tables.size();
        return {tables[at], requests[at] ? requests[at]->get() : nullptr};
    }

    std::vector<std::unique_ptr<FrameworkTest::Request>> requests;
    std::vector<const ZEVTableDescription*> tables;
};

// Fills the sample into a row of the table and offers it to the request; a column written
// beyond the row's size changes the guard byte and stops the run.
inline void fillAndOffer(const ZEVTableDescription& table, vuaxo& request, const ZEVSample* sample) {
    std::vector<char> bytes(table.rowSize + 1, '\x5a');
    ZEVTableSampling::fillRow(table, request, bytes.data(), sample, nullptr, nullptr, 1);
    if (bytes[table.rowSize] != '\x5a') __builtin_trap();
    table.addData(request, bytes.data(), 1);
}

// A collector sample of the type from record fields (after the header); null when the
// decoder builds none.
inline std::unique_ptr<ZEVSample> decodeCollectorSample(int type, const std::string& fields) {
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

// One run over collector samples: the first byte picks the table, the second the sort
// column and order, the next two (big-endian) the length of the first sample's fields; the
// rest are the fields (after the record header) of two samples of the table's type, so
// values of any size and strings of any length, zero bytes included, reach every column.
// Both samples get their rates, are filled into rows with a guard byte after the row,
// offered to the open request, and put in the order a PARMA sort on one of the table's
// keyword rows gives them.
inline int fuzzCollectorSamples(const FuzzedTables& tables, const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    auto [picked, open_request] = tables.pick(data[0]);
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
