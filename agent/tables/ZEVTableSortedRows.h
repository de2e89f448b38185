// The rows of one sorting pass that has no row limit, or one so large that the limit's rows
// would not fit the bound: every row of the pass, built as the road hands its sample over,
// with the value it sorts by, handed on in the extended filter's order (up to the limit)
// once the pass is over. Equal values keep the order they came in (as the sorted tree
// gives them), in either direction.
//
// What it holds: the sort value of each row (8 bytes) and the rows themselves in a console
// spool, which keeps up to its bound in memory and writes the rest to a temporary file with no
// name in the console's answer folders (ConsoleSpool::AnswerFolders), so a pass over many
// samples holds about its bound of memory and no clone of any sample. A folder that does not
// take the file hands it to the next one; when none does the rows stay in memory: the answer
// is whole, only not bounded. Either is told to the operator once per folder, as the console's
// own answers tell it, naming the file as a sorted table request's (reportTroubles).
//
// Ownership and threads: one per pass of one request, used by the request's thread only;
// add runs under the locks of the source the row comes from and waits on nothing but the
// local disk. Nothing here locks.
#pragma once

#include "agent/core/ZEVAgent.h"
#include "platform/framework/ConsoleSpool.h"

#include <cstddef>
#include <functional>
#include <vector>

class ZEVTableSortedRows {
public:
    static const std::size_t DefaultBound = ConsoleSpool::DefaultBound;
    // What the operator is told the file is, with a folder that failed it.
    static constexpr const char* SortedRowsFile = "a sorted table request's temporary file";

    // Rows of rowSize bytes ordered by `filter` (borrowed; its order counts). `openFile`
    // makes the file rows past `bound` bytes go to in an answer folder, by default the
    // console spool's unnamed file.
    ZEVTableSortedRows(std::size_t rowSize, const ZEVAgent::ExtendedFilter& filter,
                       std::size_t bound = DefaultBound, ConsoleSpool::Opener openFile = nullptr);
    ZEVTableSortedRows(const ZEVTableSortedRows&) = delete;
    ZEVTableSortedRows& operator=(const ZEVTableSortedRows&) = delete;

    // Keeps a copy of the row (rowSize bytes) with the value it sorts by.
    void add(long long sortValue, const char* row);
    // Hands the rows, in order, to `each` (a copy of rowSize bytes, valid for the call): the
    // first `limit` of them, or all with 0. False when a row could not be read back from the
    // file: the walk ends there, and the rows handed on stay.
    bool forEach(const std::function<void(const char* row)>& each, unsigned limit = 0) const;

    // Tells the operator, once for each folder, of a folder that did not take the rows' file
    // (ConsoleSpool::ReportTroubles). Not from add: call it where no source's lock is held.
    void reportTroubles() const { rows_.ReportTroubles(); }

    // Whether a pass under this row limit (0: none) spools its rows rather than keeping a
    // tree of sample clones: without a limit, or with one whose rows would pass the bound.
    static bool spools(unsigned limit, std::size_t rowSize);

    std::size_t rows() const { return values_.size(); }
    // Rows written to the file so far (0 while all fit in memory).
    std::size_t spilledRows() const { return rows_.Spilled() / rowSize_; }

private:
    const std::size_t rowSize_;
    const ZEVAgent::ExtendedFilter& filter_;
    std::vector<long long> values_;  // by arrival
    ConsoleSpool rows_;              // by arrival
};
