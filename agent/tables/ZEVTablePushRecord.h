// What keeps a pushed table's request from getting one event twice when a push and the
// request's TakeSample meet.
//
// The guarantee, for a request of a pushed table (a table whose source pushes each new
// event and also answers TakeSample from its retained history):
// - No event is lost: an event filed while the request is open is pushed to it (unless its
//   dispatch fails, which the push reports with 45), and an event filed before the request
//   opened reaches it through TakeSample for as long as the source retains it.
// - An event pushed to the request while its TakeSample runs reaches it exactly once: when
//   the pass meets a row that a push of this TakeSample already delivered to the request,
//   the pulled copy is left out. Rows are compared byte for byte, which the table's one row
//   builder makes sound (the pushed and the pulled row of one event are the same bytes);
//   equal rows of different events are counted, so each pushed copy cancels one pulled copy.
// - An event pushed after the request opened but before its TakeSample began is retained at
//   that moment, and TakeSample answers the retained history: it reaches the request twice,
//   which is what the history rule gives.
// This holds when the source pushes each event under the same lock under which it hands its
// history to the pass (the log files and the product-event collector do): a push then falls
// wholly before or wholly after the pass's read of that source.
//
// Ownership: a request of a pushed table owns one record; the record copies the rows it
// keeps and forgets them when TakeSample ends, so it holds at most the rows pushed to the
// request during one TakeSample, and nothing while no TakeSample runs.
//
// Locking: one mutex of its own, a leaf lock: pushes call delivered() holding the source's
// lock and the table manager's lock; the pass calls takeIfPushed() holding the source's
// lock. Under the mutex only the request's push buffer is read.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class vuaxo;

class ZEVTablePushRecord {
public:
    ZEVTablePushRecord() = default;
    ZEVTablePushRecord(const ZEVTablePushRecord&) = delete;
    ZEVTablePushRecord& operator=(const ZEVTablePushRecord&) = delete;

    // TakeSample begins: from now on the rows pushed to the request are kept.
    void open();
    // TakeSample ends: the kept rows are forgotten and no more are kept.
    void close();
    // The push walk, after a dispatch to `request` succeeded and before its count is
    // cleared: keeps the rows the push inserted for the request, while open.
    void delivered(vuaxo& request);
    // The pass, before handing a pulled row on: true when a push of this TakeSample
    // delivered the same bytes (one kept copy is then used up).
    bool takeIfPushed(const char* row, std::size_t size);

private:
    std::mutex mutex_;
    bool open_ = false;
    std::unordered_map<std::string, unsigned> rows_;
};
