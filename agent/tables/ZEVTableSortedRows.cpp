/*
 * Keeps a sorting pass's rows in a console spool in arrival order, with each row's sort value in a
 * vector at the same index. When the pass ends, forEach sorts the arrival indices by value and
 * reads each row back by its offset. Every add must come before forEach.
 */
#include "agent/tables/ZEVTableSortedRows.h"

#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/runtime/ZEVTrace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>

ZEV_TRACE_UNIT("ZEVTSORT");

// A row size of 0 becomes 1, so offsets and spilledRows never divide by zero. The spool's bound is
// at least one row.
ZEVTableSortedRows::ZEVTableSortedRows(std::size_t rowSize, const ZEVAgent::ExtendedFilter& filter,
                                       std::size_t bound, ConsoleSpool::Opener openFile)
    : rowSize_(rowSize ? rowSize : 1),
      filter_(filter),
      rows_(ConsoleSpool::AnswerFolders(), std::max(bound, rowSize_), std::move(openFile), SortedRowsFile) {}

void ZEVTableSortedRows::add(long long sortValue, const char* row) {
    values_.push_back(sortValue);
    rows_.Tail().append(row, rowSize_);
    rows_.Ended();
}

bool ZEVTableSortedRows::spools(unsigned limit, std::size_t rowSize) {
    // If the bound were 1000000 bytes with 1000-byte rows, a limit of 1001 would spool and a limit
    // of 1000 would keep a tree.
    return limit == 0 || limit > DefaultBound / (rowSize ? rowSize : 1);
}

bool ZEVTableSortedRows::forEach(const std::function<void(const char* row)>& each, unsigned limit) const {
    ZEV_ENTRY("ZEVTableSortedRows::forEach", ZEV_PRIVATE);
    // The arrival numbers in the filter's order; a stable sort keeps equal values as they came.
    std::vector<std::uint32_t> order(values_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return ZEVAgent::SortedSample::compareValues(values_[a], values_[b], filter_) < 0;
    });
    // The cut comes after the sort, so the rows kept are the first in order, not the first to
    // arrive.
    if (limit != 0 && limit < order.size()) order.resize(limit);
    std::string row(rowSize_, '\0');
    for (std::uint32_t at : order) {
        // Arrival index 2 of 100-byte rows is read at byte 200. The cast comes before the
        // multiply, so a large index does not overflow 32 bits.
        if (!rows_.Read(static_cast<std::size_t>(at) * rowSize_, &row[0], rowSize_)) {
            ZEV_TRACE_ERROR("Sorted rows cut: row %u cannot be read back: %s", static_cast<unsigned>(at),
                            std::strerror(errno));
            ZEV_RETURN(false);
        }
        each(row.data());
    }
    ZEV_RETURN(true);
}
