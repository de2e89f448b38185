// What the collector-sample table fuzzers share: arbitrary collector fields into the rows of
// one group's tables. The first input byte picks the table, the second the sort column and
// order, the next two (big-endian) the length of the first sample's fields; the rest are the
// fields (after the record header) of two samples of the table's type, so values of any size
// and strings of any length, zero bytes included, reach every column. The second sample's
// rates are taken against the first; both are filled into rows from the table's declaration with a guard byte after the row,
// offered to an open request (the framework's filter and insertion), and put in the order a
// PARMA sort on one of the table's keyword rows gives them.
#pragma once

#include "TableFuzzKit.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/tables/ZEVTableDescription.h"
#include "platform/rw/RWBinaryTree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sample the agent's decoder builds from a record of the type with these fields.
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

// The sample type of a table's second sample: its own, unless a table reads two kinds.
using SecondSampleType = int (*)(const ZEVTableDescription& table);

// One fuzz input into the tables (see above).
inline int fuzzCollectorRows(const FuzzedTables& tables, const std::uint8_t* data, std::size_t size,
                             SecondSampleType secondType = nullptr) {
    if (size < 4) return 0;
    auto [picked, open_request] = tables.pick(data[0]);
    if (!picked || !open_request) return 0;
    const ZEVTableDescription& table = *picked;
    vuaxo& request = *open_request;

    const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t split = std::min<std::size_t>(input.size(), (std::size_t{data[2]} << 8) | data[3]);
    const std::string first = input.substr(0, split);
    const std::string second = input.substr(split);
    const int types[] = {table.identity.sampleType, secondType ? secondType(table) : table.identity.sampleType};
    std::vector<std::unique_ptr<ZEVSample>> samples;
    for (const std::string* fields : {&first, &second}) {
        std::unique_ptr<ZEVSample> sample = decodeCollectorSample(types[samples.size()], *fields);
        if (!sample) return 0;
        bool sameKind = !samples.empty() && types[0] == types[1];
        sample->calculateRates(sameKind ? samples.back().get() : nullptr);
        samples.push_back(std::move(sample));
    }

    for (const auto& sample : samples) fillAndOffer(table, request, sample.get());
    request.ClearCount();

    int rows = 0;
    while (table.keywordTable[rows].column) ++rows;
    if (rows == 0) return 0;
    const ZEVAgent::_KeywordTable& sortRow = table.keywordTable[(data[1] >> 1) % rows];
    const ZEVAgent::ExtendedFilter filter(
        1, (data[1] & 1) ? ZEVAgent::ExtendedFilter::Descending : ZEVAgent::ExtendedFilter::Ascending,
        ZEVAgent::GetNewSampleAllowed, static_cast<unsigned>(sortRow.sortKey),
        static_cast<ZEVAgent::ExtendedFilter::_SortValueType>(sortRow.sortValueType));
    RWBinaryTree sorted;
    for (const auto& sample : samples)
        sorted.insert(new ZEVAgent::SortedSample(static_cast<ZEVSample*>(sample->clone()), nullptr, &filter));
    sorted.clearAndDestroy();
    return 0;
}
